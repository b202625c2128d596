//===- KopiowaniePliku.h - The file copy of archiving -----------*- C++ -*-===//
//
// The file copy of archiving: one file to a new path, in large pieces
// through one buffer of host memory. The removal of a file by its name,
// the platform's part of archiving, comes with it.
//
//===----------------------------------------------------------------------===//
#pragma once
#include "host/PlikiSystemu.h"

namespace velmoran {
constexpr long kNajwiekszyKawalek = 1038336;  // bytes of one piece, at most
constexpr long kKrokKawalka = 512;            // a refused buffer shrinks by this
constexpr int kKopiaGotowa = -6;
constexpr int kKopiaNieudana = -3;
}  // namespace velmoran

/// Copies the file at zrodlo to cel (made, or written over): -6 when the
/// copy is complete, -3 when anything failed. ucietyCel, when given, tells
/// that cel was written with less than the whole file.
int KopiujPlik(const char* zrodlo, const char* cel, bool* ucietyCel = nullptr);
/// Copies dlugosc bytes from the start of zrodlo ("rb") to cel ("wb"): 0 when
/// all were copied, -1 otherwise.
int KopiujStrumien(void* cel, void* zrodlo, long dlugosc);
