//===- IndeksMagazynu.cpp - The goods index of one warehouse --------------===//
//
// The goods index of one warehouse: every code of its goods file and of the
// code table, sorted once, answered by binary search.
//
//===----------------------------------------------------------------------===//
#include "IndeksMagazynu.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"

IndeksMagazynu IndeksTowarow = {0, 0, nullptr, nullptr};
std::int32_t ZapasIndeksu = 1000;

namespace {
constexpr auto kTytulBledu = sdk::mazovia("Błąd");
constexpr auto kBladDysku = sdk::mazovia("Błąd operacji dyskowej!");

constexpr int kPodpowiedzKodow = 1000;
constexpr int kRozmiarSciezki = 512;
// The largest capacity whose entry block still fits the host's 32-bit size.
constexpr std::int64_t kNajwiekszaPojemnosc = UINT_MAX / sizeof(WpisIndeksu);

void PokazBladDysku() { message_box(kTytulBledu, kBladDysku, 1); }

std::int32_t LiczbaRekordow(const unsigned char* kursor) { return Pole<std::int32_t>(kursor, sdk::cursor::kRecordCount); }

// The record data of a table's buffer, cleared; null when the host has none.
std::uint8_t* WyczyszczonyRekord(int tabela, void*& bufor) {
    bufor = table_buffer(tabela);
    std::uint8_t* dane = DaneRekordu(bufor);
    if (dane)
        table_buffer_clear(bufor, 255);
    return dane;
}

// A host code that does not fit the entry is left out: cut to 25 characters
// it could equal another, shorter code.
bool MiesciSie(const char* kod) { return std::memchr(kod, '\0', sizeof(WpisIndeksu::Tekst)) != nullptr; }

void DodajWpis(IndeksMagazynu& indeks, const char* kod, std::int16_t nrTowaru, std::uint8_t zrodlo) {
    WpisIndeksu* wpis = indeks.Wpisy[indeks.IloscWpisow];
    std::strcpy(wpis->Tekst, kod);
    wpis->NrTowaru = nrTowaru;
    wpis->Zrodlo = zrodlo;
    ++indeks.IloscWpisow;
}

// Every byte as the comparison counts it: A-Z as a-z, all else as it is.
struct TablicaZlozen {
    unsigned char bajt[256];
    constexpr TablicaZlozen() : bajt() {
        for (int c = 0; c < 256; ++c)
            bajt[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
};
constexpr TablicaZlozen kZlozenia;

enum class Przebieg { Udany, Nieudany, Powtorz };

// The goods-file pass: every goods record with a code or a name.
Przebieg CzytajPlikTowarow(IndeksMagazynu& indeks, unsigned char* kursor, void* bufor, const std::uint8_t* k9,
                           int& ostatni) {
    char sciezka[kRozmiarSciezki] = "";
    table_file_path(sdk::kFileGoods, &bufor, sciezka, 0);
    sciezka[sizeof sciezka - 1] = '\0';
    ostatni = table_cursor_open(kursor, bufor, sdk::kFileGoods, sciezka, 0, 0);
    bool udany = ostatni != 0;
    if (udany) {
        while ((ostatni = table_cursor_next(kursor)) == 1) {
            auto nr = Pole<std::int16_t>(k9, sdk::k9::kGoodsNumber);
            const char* kod = reinterpret_cast<const char*>(k9 + sdk::k9::kCode);
            const char* nazwa = reinterpret_cast<const char*>(k9 + sdk::k9::kName);
            if (nr == 0 || (kod[0] == '\0' && nazwa[0] == '\0'))
                continue;
            if (!indeks.Wpisy)
                PrzydzielIndeks(indeks, LiczbaRekordow(kursor));
            // A host whose count is below the records it hands out must not
            // make the pass write past the entries.
            if (!indeks.Wpisy || indeks.IloscWpisow >= indeks.PojemnoscIndeksu) {
                udany = false;
                break;
            }
            if (MiesciSie(kod))
                DodajWpis(indeks, kod, nr, 0);
        }
    }
    table_cursor_close(kursor);
    return udany && ostatni != 0 ? Przebieg::Udany : Przebieg::Nieudany;
}

// The code-table pass: this warehouse's further codes. Asks for a repeat
// when the capacity runs out, at most once per build.
Przebieg CzytajTabeleKodow(IndeksMagazynu& indeks, unsigned char* kursor, const std::uint8_t* kody,
                           bool moznaPowtorzyc, int& ostatni) {
    ostatni = table_cursor_open(kursor, nullptr, sdk::kFileCodes, nullptr, 0, 0);
    bool udany = ostatni != 0;
    if (udany) {
        while ((ostatni = table_cursor_next(kursor)) == 1) {
            auto nr = Pole<std::int16_t>(kody, sdk::code_record::kGoodsNumber);
            const char* kod = reinterpret_cast<const char*>(kody + sdk::code_record::kCode);
            if (nr == 0 || kod[0] == '\0')
                continue;
            // Read afresh for each record that has goods and a code. Without
            // it the record's warehouse is unknown: an index without the code
            // would pass its goods for unknown ones.
            const short* biezacy = current_warehouse();
            if (!biezacy) {
                udany = false;
                break;
            }
            if (Pole<std::int16_t>(kody, sdk::code_record::kWarehouse) != *biezacy)
                continue;
            if (!indeks.Wpisy)
                PrzydzielIndeks(indeks, kPodpowiedzKodow);
            if (!indeks.Wpisy) {
                udany = false;
                break;
            }
            if (indeks.IloscWpisow >= indeks.PojemnoscIndeksu) {
                std::int64_t zapas = static_cast<std::int64_t>(LiczbaRekordow(kursor)) + 500;
                table_cursor_close(kursor);
                if (!moznaPowtorzyc)
                    return Przebieg::Nieudany;
                // Only ever raised, and kept within 32 bits.
                if (zapas > INT32_MAX)
                    zapas = INT32_MAX;
                if (zapas > ZapasIndeksu)
                    ZapasIndeksu = static_cast<std::int32_t>(zapas);
                return Przebieg::Powtorz;
            }
            if (MiesciSie(kod))
                DodajWpis(indeks, kod, nr, 1);
        }
    }
    table_cursor_close(kursor);
    return udany && ostatni != 0 ? Przebieg::Udany : Przebieg::Nieudany;
}

}  // namespace

void PrzydzielIndeks(IndeksMagazynu& indeks, std::int32_t podpowiedz) {
    if (indeks.Wpisy)
        ZwolnijIndeks(indeks);
    std::int64_t pojemnosc = static_cast<std::int64_t>(ZapasIndeksu) + 50 + (podpowiedz > 0 ? podpowiedz : 0);
    // A capacity beyond 32-bit sizes is a lack of memory.
    if (pojemnosc > kNajwiekszaPojemnosc)
        return;
    indeks.PojemnoscIndeksu = static_cast<std::int32_t>(pojemnosc);
    indeks.Wpisy = static_cast<WpisIndeksu**>(mem_alloc(static_cast<unsigned>(pojemnosc) * sizeof(WpisIndeksu*)));
    if (!indeks.Wpisy) {
        indeks.PojemnoscIndeksu = 0;
        return;
    }
    auto* blok = static_cast<std::uint8_t*>(mem_alloc(static_cast<unsigned>(pojemnosc) * sizeof(WpisIndeksu)));
    indeks.BlokWpisow = blok;
    if (blok) {
        std::memset(blok, 0, static_cast<std::size_t>(pojemnosc) * sizeof(WpisIndeksu));
        for (std::int32_t i = 0; i < indeks.PojemnoscIndeksu; ++i)
            indeks.Wpisy[i] = reinterpret_cast<WpisIndeksu*>(blok + sizeof(WpisIndeksu) * static_cast<std::size_t>(i));
        return;
    }
    // Zeroed first, so that a release after a missing entry frees exactly
    // the entries that were had.
    std::memset(indeks.Wpisy, 0, static_cast<std::size_t>(pojemnosc) * sizeof(WpisIndeksu*));
    for (std::int32_t i = 0; i < indeks.PojemnoscIndeksu; ++i) {
        auto* wpis = static_cast<WpisIndeksu*>(mem_alloc(sizeof(WpisIndeksu)));
        if (!wpis) {
            fatal_error(velmoran::kBladBrakuPamieci);
            // A fatal stop that came back: no index rather than missing entries.
            ZwolnijIndeks(indeks);
            return;
        }
        std::memset(wpis, 0, sizeof(WpisIndeksu));
        indeks.Wpisy[i] = wpis;
    }
}

void ZwolnijIndeks(IndeksMagazynu& indeks) {
    if (indeks.BlokWpisow) {
        mem_free(indeks.BlokWpisow);
    } else if (indeks.Wpisy) {
        for (std::int32_t i = 0; i < indeks.PojemnoscIndeksu; ++i)
            if (indeks.Wpisy[i])
                mem_free(indeks.Wpisy[i]);
    }
    if (indeks.Wpisy)
        mem_free(indeks.Wpisy);
    indeks = IndeksMagazynu{0, 0, nullptr, nullptr};
}

int PorownajTeksty(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        unsigned char p = kZlozenia.bajt[*x];
        unsigned char q = kZlozenia.bajt[*y];
        if (p != q)
            return p < q ? -1 : 1;
        if (p == '\0')
            return 0;
    }
}

int PorownajWpisy(const void* a, const void* b) {
    return PorownajTeksty((*static_cast<WpisIndeksu* const*>(a))->Tekst, (*static_cast<WpisIndeksu* const*>(b))->Tekst);
}

int ZrzucMagazynDoPamieci(int magazyn, IndeksMagazynu& indeks) {
    short* biezacy = current_warehouse();
    // Without the host's current warehouse no goods file can be named.
    if (!biezacy)
        return 0;
    const short zapamietany = *biezacy;
    // The whole storage zeroed, the word the host checks at 188 among it.
    alignas(8) unsigned char kursor[sdk::cursor::kSize];
    std::memset(kursor, 0, sizeof kursor);

    void* bufor49 = nullptr;
    void* bufor117 = nullptr;
    const std::uint8_t* k9 = WyczyszczonyRekord(sdk::kTableGoods, bufor49);
    const std::uint8_t* kody = k9 ? WyczyszczonyRekord(sdk::kTableCodes, bufor117) : nullptr;
    if (!kody) {
        PokazBladDysku();
        table_cursor_destroy(kursor);
        return 0;
    }

    Przebieg wynik = Przebieg::Nieudany;
    int ostatni = 0;
    for (bool moznaPowtorzyc = true;; moznaPowtorzyc = false) {
        ZwolnijIndeks(indeks);
        *biezacy = static_cast<short>(magazyn);
        wynik = CzytajPlikTowarow(indeks, kursor, bufor49, k9, ostatni);
        if (wynik == Przebieg::Udany)
            wynik = CzytajTabeleKodow(indeks, kursor, kody, moznaPowtorzyc, ostatni);
        if (wynik != Przebieg::Powtorz)
            break;
    }
    if (wynik == Przebieg::Udany && !indeks.Wpisy)
        PrzydzielIndeks(indeks, kPodpowiedzKodow);
    bool udany = wynik == Przebieg::Udany && indeks.Wpisy;
    if (!udany)
        ZwolnijIndeks(indeks);
    else if (indeks.IloscWpisow > 1)
        std::qsort(indeks.Wpisy, static_cast<std::size_t>(indeks.IloscWpisow), sizeof(WpisIndeksu*), PorownajWpisy);
    *biezacy = zapamietany;
    table_cursor_destroy(kursor);
    return udany ? ostatni : 0;
}

int ZnajdzTowar(const char* kod, IndeksMagazynu& indeks) {
    void* bufor = nullptr;
    if (!WyczyszczonyRekord(sdk::kTableGoods, bufor)) {
        PokazBladDysku();
        return kNieSzukano;
    }
    if (!indeks.Wpisy)
        return -1;
    return PrzeszukajIndeks(indeks.IloscWpisow,
                            [&](int i) { return PorownajTeksty(kod, indeks.Wpisy[i]->Tekst); });
}
