//===- FiltrKodow.cpp - The codes a warehouse index cannot hold -----------===//
//
// Two bits of one hash per text, sixteen bits an entry: fewer than two in a
// hundred of the codes that no entry holds are walked all the same.
//
//===----------------------------------------------------------------------===//
#include "FiltrKodow.h"

#include <cstring>

#include "host/TablicaFunkcjiHosta.h"

namespace {
constexpr std::uint32_t kBitowNaWpis = 16;
constexpr std::uint32_t kNajmniejBitow = 1024;
// A filter of more bits than this is no filter worth its memory.
constexpr std::uint32_t kNajwiecejBitow = 1u << 27;
}  // namespace

std::uint32_t SkrotKodu(const char* tekst, std::size_t najwiecej) {
    // FNV-1a over the bytes as the comparison counts them.
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < najwiecej; ++i) {
        const auto c = static_cast<unsigned char>(tekst[i]);
        if (c == '\0')
            break;
        h = (h ^ ZlozonyBajt(c)) * 16777619u;
    }
    return h;
}

bool ZbudujFiltr(FiltrKodow& filtr, const IndeksMagazynu& indeks) {
    ZwolnijFiltr(filtr);
    if (!indeks.Wpisy || indeks.IloscWpisow < 0 ||
        static_cast<std::uint32_t>(indeks.IloscWpisow) > kNajwiecejBitow / kBitowNaWpis)
        return false;
    std::uint32_t bitow = kNajmniejBitow;
    while (bitow < static_cast<std::uint32_t>(indeks.IloscWpisow) * kBitowNaWpis)
        bitow *= 2;
    auto* bity = static_cast<std::uint32_t*>(mem_alloc(bitow / 8));
    if (!bity)
        return false;
    std::memset(bity, 0, bitow / 8);
    std::uint32_t przesuniecie = 32;
    for (std::uint32_t b = bitow; b > 1; b /= 2)
        --przesuniecie;
    filtr = FiltrKodow{bity, bitow - 1, przesuniecie};
    for (std::int32_t i = 0; i < indeks.IloscWpisow; ++i) {
        const BityFiltru dwa(filtr, SkrotKodu(indeks.Wpisy[i]->Tekst, sizeof(WpisIndeksu::Tekst)));
        bity[dwa.a >> 5] |= 1u << (dwa.a & 31);
        bity[dwa.b >> 5] |= 1u << (dwa.b & 31);
    }
    return true;
}

void ZwolnijFiltr(FiltrKodow& filtr) {
    if (filtr.Bity)
        mem_free(filtr.Bity);
    filtr = kBezFiltru;
}
