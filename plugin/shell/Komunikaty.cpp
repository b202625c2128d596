//===- Komunikaty.cpp - Messages and the ini file -------------------------===//
//
// The one message function and the plug-in's access to its ini file.
//
//===----------------------------------------------------------------------===//
#include "Komunikaty.h"

#include <cstdarg>
#include <cstdio>

#include "host/TablicaFunkcjiHosta.h"
#include "sdk/mazovia.h"

namespace {
constexpr auto kTytul = sdk::mazovia("Uwaga");
}

void PokazKomunikat(const char* tekst) {
    // A host without the flag service cannot run unattended.
    int* bez_obslugi = batch_mode_flag();
    if (!bez_obslugi || *bez_obslugi == 0) {
        message_box(kTytul, tekst, 1);
        return;
    }
    char czas[256] = "";
    char data[256] = "";
    current_time_text(czas, 0);
    current_date_text(data);
    czas[sizeof czas - 1] = '\0';
    data[sizeof data - 1] = '\0';
    // A line that does not fit is cut; snprintf never writes past the buffer.
    char linia[velmoran::kRozmiarLinii];
    std::snprintf(linia, sizeof linia, "%s-%s %s", data, czas, tekst);
    convert_letters(linia, linia, sdk::kLettersHost, sdk::kLettersLog);
    log_append(velmoran::kPlikLogu, linia);
}

void PokazKomunikatF(const char* format, ...) {
    char tekst[velmoran::kRozmiarKomunikatu];
    va_list argumenty;
    va_start(argumenty, format);
    std::vsnprintf(tekst, sizeof tekst, format, argumenty);
    va_end(argumenty);
    PokazKomunikat(tekst);
}

int OperacjaIni(const char* plik, int operacja, const char* sekcja, const char* klucz, const char* format, ...) {
    va_list wartosci;
    va_start(wartosci, format);
    int wynik = ini_access(plik, operacja, sekcja, klucz, format, wartosci);
    va_end(wartosci);
    return wynik;
}
