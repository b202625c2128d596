//===- FiltrKodow.h - The codes a warehouse index cannot hold ---*- C++ -*-===//
//
// A bit filter over the texts of one warehouse's index: a code whose bits
// are not all set is held by no entry, so the index's walk would find
// nothing and is not made. A code whose bits are set is walked as before,
// so what is found never depends on the filter.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdint>

#include "IndeksMagazynu.h"

struct FiltrKodow {
    std::uint32_t* Bity;         // host memory; null: no filter, every code may be held
    std::uint32_t Maska;         // bits - 1, a power of two less one
    std::uint32_t Przesuniecie;  // 32 - log2(bits): the second bit's shift
};
/// No filter: every code may be held.
constexpr FiltrKodow kBezFiltru{nullptr, 0, 32};

/// The two bits of a hash in a filter (its Bity set).
struct BityFiltru {
    std::uint32_t a, b;
    BityFiltru(const FiltrKodow& filtr, std::uint32_t skrot)
        : a(skrot & filtr.Maska), b((skrot * 0x9E3779B1u) >> filtr.Przesuniecie) {}
};

/// The text's hash as the index compares it: its bytes up to the NUL (at
/// most najwiecej), A-Z as a-z, so texts the comparison finds equal hash
/// alike.
std::uint32_t SkrotKodu(const char* tekst, std::size_t najwiecej);
/// The filter of every entry's text, in host memory; without that memory
/// the filter is none (Bity null) and the answer false.
bool ZbudujFiltr(FiltrKodow& filtr, const IndeksMagazynu& indeks);
/// False only when no entry holds a text of that hash.
inline bool MozeBycW(const FiltrKodow& filtr, std::uint32_t skrot) {
    if (!filtr.Bity)
        return true;
    const BityFiltru bity(filtr, skrot);
    return (filtr.Bity[bity.a >> 5] >> (bity.a & 31) & 1u) != 0 && (filtr.Bity[bity.b >> 5] >> (bity.b & 31) & 1u) != 0;
}
/// Returns the filter's memory; the filter is none after.
void ZwolnijFiltr(FiltrKodow& filtr);
