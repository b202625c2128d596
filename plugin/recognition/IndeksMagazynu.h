//===- IndeksMagazynu.h - The goods index of a warehouse --------*- C++ -*-===//
//
// The goods index of one warehouse: every code of its goods file and of the
// code table, sorted once, answered by binary search.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/KonfiguracjaCennikow.h"

namespace velmoran {
constexpr int kDlugoscTekstuWpisu = 25;  // characters, without the NUL
constexpr int kBladBrakuPamieci = 1175;  // fatal_error code of a missing entry
}  // namespace velmoran

#pragma pack(push, 1)
struct WpisIndeksu {
    char Tekst[velmoran::kDlugoscTekstuWpisu + 1];
    std::int16_t NrTowaru;
    std::uint8_t Zrodlo;  // 0 goods file, 1 code table
};
#pragma pack(pop)
static_assert(sizeof(WpisIndeksu) == 29);

struct IndeksMagazynu {
    std::int32_t IloscWpisow;
    std::int32_t PojemnoscIndeksu;
    WpisIndeksu** Wpisy;
    void* BlokWpisow;
};

// Code-table rows of one warehouse, in the table's order, as entries.
struct KodyMagazynu {
    WpisIndeksu* Wpisy;  // host memory; null when none are held
    std::int32_t Ilosc;
    std::int32_t Pojemnosc;
};

// The one index of the module, and the reserve added to every allocation.
extern IndeksMagazynu IndeksTowarow;
extern std::int32_t ZapasIndeksu;

/// Memory for podpowiedz + ZapasIndeksu + 50 entries, all zeroed.
void PrzydzielIndeks(IndeksMagazynu& indeks, std::int32_t podpowiedz);
/// Memory for pojemnosc entries (at least one), all zeroed.
void PrzydzielWpisy(IndeksMagazynu& indeks, std::int64_t pojemnosc);
void ZwolnijIndeks(IndeksMagazynu& indeks);
void ZwolnijKody(KodyMagazynu& kody);

/// A byte as the index's comparison counts it: A-Z as a-z, all else as it is.
constexpr unsigned char ZlozonyBajt(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
// Byte comparison with only A-Z folded to a-z.
int PorownajTeksty(const char* a, const char* b);
/// Bytes PorownajSlowami may read of each text: an entry's text and the two
/// bytes after it, which its 29 bytes hold.
constexpr std::size_t kCzytanyTekst = 28;
/// PorownajTeksty's answer (its sign) for two texts that each hold their NUL
/// within their first kCzytanyTekst bytes and may be read up to the end of
/// the four bytes holding it: compared four bytes at a time.
int PorownajSlowami(const char* a, const char* b);
// qsort comparison over elements of Wpisy (pointers to entries).
int PorownajWpisy(const void* a, const void* b);

// Nonzero: the index holds warehouse w's codes, sorted. 0: the build failed.
int ZrzucMagazynDoPamieci(int magazyn, IndeksMagazynu& indeks);

/// What ZbierzKody answers.
enum class ZbiorKodow { Zebrane, Nieudane, BezBufora };
/// One walk of the code table: each row with goods and a code of a
/// warehouse w with zbierane[w] set goes into kody[w] (emptied first), in
/// the table's order. Unless Zebrane, those kody are left empty: the table
/// could not be read whole or its rows not held (Nieudane), or the host had
/// no record buffer for it (BezBufora, shown).
ZbiorKodow ZbierzKody(const bool (&zbierane)[velmoran::kLiczbaMagazynow],
                      KodyMagazynu (&kody)[velmoran::kLiczbaMagazynow]);
/// Host memory for the keys a build sorts, kept from one build to the next
/// by whoever builds many; empty (null) at first.
struct PamiecSortu {
    void* Blok;
    std::uint32_t Rozmiar;  // bytes
};
void ZwolnijPamiecSortu(PamiecSortu& pamiec);
/// Nonzero: the index holds the codes of warehouse w's goods file and kody
/// (its rows of the code table), sorted, in room for what they are. 0: the
/// build failed; the index is then empty, or untouched when the goods
/// buffer was missing (shown). The current warehouse number is restored.
/// The sort's keys go into pamiec, grown when too small; without it, into
/// memory of the build's own.
int ZbudujIndeks(int magazyn, const KodyMagazynu& kody, IndeksMagazynu& indeks, PamiecSortu* pamiec = nullptr);
// What ZnajdzTowar answers when the host could not give the goods buffer.
constexpr int kNieSzukano = -2;
// Position in Wpisy of an entry whose text equals kod, -1 when there is
// none, or kNieSzukano.
int ZnajdzTowar(const char* kod, IndeksMagazynu& indeks);
/// ZnajdzTowar's walk alone, without its clearing of the goods buffer: for
/// the lookups after one that cleared it.
int SzukajKodu(const char* kod, const IndeksMagazynu& indeks);
/// SzukajKodu of a code as PorownajSlowami takes it, without the copy.
int SzukajSlowami(const char* kod, const IndeksMagazynu& indeks);

// The binary walk over n sorted positions; porownaj(i) compares the sought
// text with entry i. Within floor(log2 n) + 1 comparisons.
template <class Porownanie>
int PrzeszukajIndeks(int n, Porownanie&& porownaj) {
    if (n <= 0)
        return -1;
    int srodek = n / 2;
    int krok = n / 2;
    for (;;) {
        int wynik = porownaj(srodek);
        if (wynik == 0)
            return srodek;
        // Both turns worked out, one taken: no jump for the processor to
        // guess wrongly half the time.
        int przesuniecie = (krok + 1) / 2;
        int wyzej = srodek + przesuniecie;
        if (wyzej > n - 1)
            wyzej = n - 1;
        int nizej = srodek - przesuniecie;
        if (nizej < 0)
            nizej = 0;
        srodek = wynik > 0 ? wyzej : nizej;
        if (krok == 0)
            return -1;
        krok /= 2;
    }
}
