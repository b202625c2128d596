//===- Komunikaty.h - Messages and the ini file -----------------*- C++ -*-===//
//
// The one message function and the plug-in's access to its ini file.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace velmoran {
constexpr const char* kPlikLogu = "VelmoranCenniki.log";
constexpr int kRozmiarLinii = 4096;
constexpr int kRozmiarKomunikatu = 256;
}  // namespace velmoran

// Shows a finished Mazovia text: a message box, or a log line when the host
// runs unattended.
void PokazKomunikat(const char* tekst);
// The same for a text formatted into a buffer of kRozmiarKomunikatu bytes; a
// longer text is cut.
void PokazKomunikatF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads (operation 8) or writes (operation 9) one ini key through the host.
int OperacjaIni(const char* plik, int operacja, const char* sekcja, const char* klucz, const char* format, ...);
