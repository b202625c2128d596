//===- KodyTowarow.h - Goods codes in the host's letters --------*- C++ -*-===//
//
// Goods codes of a price file in the host's letters: exactly, for the
// lookup and new goods, or as near as they go, for a message.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>

namespace velmoran {
/// Characters of an item's code, without the NUL.
constexpr std::size_t kDlugoscKodu = 16;
}  // namespace velmoran

/// The code (at most 16 characters of it) in the host's letters into cel:
/// false when the host's conversion failed, changed its length or put '?'
/// for a letter the host has not. Such a code is no host code.
bool KodWLiterachHosta(const char* kod, char (&cel)[velmoran::kDlugoscKodu + 1]);
/// Whether zamieniony is the host's exact conversion of the code: as long,
/// and no '?' where the code has another letter.
bool ZamianaDokladna(const char* kod, const char* zamieniony);
/// The code for a message in the host's letters: exactly when they spell
/// it, otherwise with '?' for each letter they cannot.
void KodDoKomunikatu(const char* kod, char (&cel)[velmoran::kDlugoscKodu + 1]);
