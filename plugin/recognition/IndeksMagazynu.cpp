//===- IndeksMagazynu.cpp - The goods index of one warehouse --------------===//
//
// The goods index of one warehouse: every code of its goods file and of the
// code table, sorted once, answered by binary search.
//
//===----------------------------------------------------------------------===//
#include "IndeksMagazynu.h"

#include <algorithm>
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

constexpr int kRozmiarSciezki = 512;
// The largest capacity whose entry block still fits the host's 32-bit size.
constexpr std::int64_t kNajwiekszaPojemnosc = UINT_MAX / sizeof(WpisIndeksu);

void PokazBladDysku() { message_box(kTytulBledu, kBladDysku, 1); }

std::int32_t LiczbaRekordow(const unsigned char* kursor) {
    return Pole<std::int32_t>(kursor, sdk::cursor::kRecordCount);
}

// The record data of a table's buffer, cleared; null when the host has none.
std::uint8_t* WyczyszczonyRekord(int tabela, void*& bufor) {
    bufor = table_buffer(tabela);
    std::uint8_t* dane = DaneRekordu(bufor);
    if (dane)
        table_buffer_clear(bufor, 255);
    return dane;
}

// The record data of a table's buffer, cleared; null, after the message,
// when the host has none.
const std::uint8_t* RekordDoCzytania(int tabela, void*& bufor) {
    const std::uint8_t* dane = WyczyszczonyRekord(tabela, bufor);
    if (!dane)
        PokazBladDysku();
    return dane;
}

// The host's cursor object in storage of the caller: zeroed first (the word
// the host checks at 188 among it), destroyed on every way out.
struct Kursor {
    Kursor() { std::memset(pamiec, 0, sizeof pamiec); }
    ~Kursor() { table_cursor_destroy(pamiec); }
    Kursor(const Kursor&) = delete;
    Kursor& operator=(const Kursor&) = delete;
    alignas(8) unsigned char pamiec[sdk::cursor::kSize];
};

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
            bajt[c] = ZlozonyBajt(static_cast<unsigned char>(c));
    }
};
constexpr TablicaZlozen kZlozenia;

// Four bytes of a text as one little-endian word, A-Z folded to a-z and all
// else as it is: the table's folding, byte for byte, without carries.
std::uint32_t Zlozone4(const char* tekst) {
    std::uint32_t w;
    std::memcpy(&w, tekst, sizeof w);
    std::uint32_t siedem = w & 0x7F7F7F7Fu;
    std::uint32_t odA = siedem + 0x3F3F3F3Fu;  // high bit: at least 'A'
    std::uint32_t zaZ = siedem + 0x25252525u;  // high bit: past 'Z'
    std::uint32_t duze = odA & ~zaZ & ~w & 0x80808080u;
    return w | (duze >> 2);
}

// The high bit of each byte that is 0 in w; exact up to the lowest 0 byte,
// which is all the comparison looks at.
std::uint32_t Zera(std::uint32_t w) { return (w - 0x01010101u) & ~w & 0x80808080u; }
// The high bit of each byte that is not 0 in w.
std::uint32_t Niezera(std::uint32_t w) { return (((w & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | w) & 0x80808080u; }

// PorownajSlowami itself, for the walk to have it inline. Four bytes at a
// time while they are equal and hold no NUL; in the word where the texts
// differ or end, the first such byte decides, found without a branch (the
// walk's own turns are what the processor cannot foresee).
inline int PorownajPoSlowach(const char* a, const char* b) {
    for (std::size_t i = 0; i < kCzytanyTekst; i += 4) {
        std::uint32_t x = Zlozone4(a + i);
        std::uint32_t y = Zlozone4(b + i);
        std::uint32_t koniec = Niezera(x ^ y) | Zera(x);
        if (koniec == 0)
            continue;
        unsigned bit = static_cast<unsigned>(__builtin_ctz(koniec)) - 7u;
        return static_cast<int>((x >> bit) & 0xFFu) - static_cast<int>((y >> bit) & 0xFFu);
    }
    return 0;
}

// The goods-file pass: every goods record with a code or a name, in room
// for the file's records and zapas entries more.
bool CzytajPlikTowarow(IndeksMagazynu& indeks, unsigned char* kursor, void* bufor, const std::uint8_t* k9,
                       std::int32_t zapas, int& ostatni) {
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
            if (!indeks.Wpisy) {
                std::int32_t rekordy = LiczbaRekordow(kursor);
                PrzydzielWpisy(indeks, static_cast<std::int64_t>(rekordy > 0 ? rekordy : 0) + zapas);
            }
            // A host whose count is below the records it hands out must not
            // make the pass write past the entries, nor into the codes' room.
            if (!indeks.Wpisy || indeks.IloscWpisow >= indeks.PojemnoscIndeksu - zapas) {
                udany = false;
                break;
            }
            if (MiesciSie(kod))
                DodajWpis(indeks, kod, nr, 0);
        }
    }
    table_cursor_close(kursor);
    return udany && ostatni != 0;
}

// A row appended to a warehouse's codes, their room doubled when full. A
// new block each time: a grown block takes room to grow again, and the
// rows of many warehouses grow side by side.
bool DolaczKod(KodyMagazynu& kody, const char* kod, std::int16_t nrTowaru) {
    if (kody.Ilosc >= kody.Pojemnosc) {
        std::int64_t pojemnosc = kody.Pojemnosc > 0 ? 2 * static_cast<std::int64_t>(kody.Pojemnosc) : 256;
        if (pojemnosc > kNajwiekszaPojemnosc)
            return false;
        auto* nowy = static_cast<WpisIndeksu*>(mem_alloc(static_cast<unsigned>(pojemnosc) * sizeof(WpisIndeksu)));
        if (!nowy)
            return false;
        if (kody.Wpisy) {
            std::memcpy(nowy, kody.Wpisy, static_cast<std::size_t>(kody.Ilosc) * sizeof(WpisIndeksu));
            mem_free(kody.Wpisy);
        }
        kody.Wpisy = nowy;
        kody.Pojemnosc = static_cast<std::int32_t>(pojemnosc);
    }
    WpisIndeksu& wpis = kody.Wpisy[kody.Ilosc++];
    std::memset(&wpis, 0, sizeof wpis);
    std::strcpy(wpis.Tekst, kod);
    wpis.NrTowaru = nrTowaru;
    wpis.Zrodlo = 1;
    return true;
}

// An entry's first twelve bytes as the comparison counts them, in three
// words that compare as the bytes do, zero from the NUL on; beside the
// entry, so that a sort finds most answers without going to it.
struct KluczWpisu {
    std::uint32_t slowa[3];
    WpisIndeksu* wpis;
};

KluczWpisu Klucz(WpisIndeksu* wpis) {
    KluczWpisu k{{0, 0, 0}, wpis};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t w = Zlozone4(wpis->Tekst + 4 * i);
        std::uint32_t zera = Zera(w);
        if (zera) {
            // Only the bytes before the NUL count.
            unsigned bajtow = static_cast<unsigned>(__builtin_ctz(zera)) / 8;
            w &= bajtow ? 0xFFFFFFFFu >> (32 - 8 * bajtow) : 0u;
        }
        k.slowa[i] = __builtin_bswap32(w);
        if (zera)
            break;
    }
    return k;
}

int PorownajKlucze(const KluczWpisu& a, const KluczWpisu& b) {
    for (int i = 0; i < 3; ++i)
        if (a.slowa[i] != b.slowa[i])
            return a.slowa[i] < b.slowa[i] ? -1 : 1;
    return PorownajPoSlowach(a.wpis->Tekst, b.wpis->Tekst);
}

// Sorts the n keys of z, with room for n more after them, by merging the
// runs that are in order already: one pass over the keys at a time, each
// one sequential, and few passes for keys that come in runs, as a goods
// file's and the code table's often do. Answers where the sorted keys are
// (z or z + n).
KluczWpisu* ScalSerie(KluczWpisu* z, std::int32_t n) {
    KluczWpisu* do_ = z + n;
    for (;;) {
        std::int32_t serii = 0;
        for (std::int32_t p = 0; p < n;) {
            // Two runs from p on, [p, s) and [s, k), merged into do_.
            std::int32_t s = p + 1;
            while (s < n && PorownajKlucze(z[s - 1], z[s]) <= 0)
                ++s;
            std::int32_t k = s < n ? s + 1 : s;
            while (k < n && PorownajKlucze(z[k - 1], z[k]) <= 0)
                ++k;
            std::int32_t i = p, j = s, o = p;
            while (i < s && j < k)
                do_[o++] = PorownajKlucze(z[j], z[i]) < 0 ? z[j++] : z[i++];
            while (i < s)
                do_[o++] = z[i++];
            while (j < k)
                do_[o++] = z[j++];
            ++serii;
            p = k;
        }
        std::swap(z, do_);
        if (serii <= 1)
            return z;
    }
}

// The first IloscWpisow entries sorted as qsort with PorownajWpisy sorts
// them. Texts that are all different have one order only, which a sort by
// the keys above finds with few trips to the entries; where two texts are
// equal, their order is qsort's own, so qsort sorts, from the order the
// entries were put in. So it does without memory for the keys.
void PosortujWpisy(IndeksMagazynu& indeks, PamiecSortu* pamiec) {
    const std::int32_t n = indeks.IloscWpisow;
    if (n <= 1)
        return;
    // Keys beyond 32-bit sizes are keys without memory.
    const bool miesci = static_cast<std::uint64_t>(n) <= UINT_MAX / (2 * sizeof(KluczWpisu));
    const unsigned rozmiar = miesci ? 2u * static_cast<unsigned>(n) * sizeof(KluczWpisu) : 0u;
    KluczWpisu* klucze = nullptr;
    if (miesci && pamiec) {
        if (pamiec->Rozmiar < rozmiar) {
            ZwolnijPamiecSortu(*pamiec);
            pamiec->Blok = mem_alloc(rozmiar);
            pamiec->Rozmiar = pamiec->Blok ? rozmiar : 0u;
        }
        klucze = static_cast<KluczWpisu*>(pamiec->Blok);
    } else if (miesci) {
        klucze = static_cast<KluczWpisu*>(mem_alloc(rozmiar));
    }
    bool rowne = true;
    if (klucze) {
        for (std::int32_t i = 0; i < n; ++i)
            klucze[i] = Klucz(indeks.Wpisy[i]);
        const KluczWpisu* posortowane = ScalSerie(klucze, n);
        rowne = false;
        for (std::int32_t i = 1; i < n && !rowne; ++i)
            rowne = PorownajKlucze(posortowane[i - 1], posortowane[i]) == 0;
        if (!rowne)
            for (std::int32_t i = 0; i < n; ++i)
                indeks.Wpisy[i] = posortowane[i].wpis;
        if (!pamiec)
            mem_free(klucze);
    }
    if (rowne)
        std::qsort(indeks.Wpisy, static_cast<std::size_t>(n), sizeof(WpisIndeksu*), PorownajWpisy);
}

}  // namespace

void PrzydzielIndeks(IndeksMagazynu& indeks, std::int32_t podpowiedz) {
    PrzydzielWpisy(indeks, static_cast<std::int64_t>(ZapasIndeksu) + 50 + (podpowiedz > 0 ? podpowiedz : 0));
}

void PrzydzielWpisy(IndeksMagazynu& indeks, std::int64_t pojemnosc) {
    if (indeks.Wpisy)
        ZwolnijIndeks(indeks);
    // An index always holds memory, even for no entry.
    if (pojemnosc < 1)
        pojemnosc = 1;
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

void ZwolnijKody(KodyMagazynu& kody) {
    if (kody.Wpisy)
        mem_free(kody.Wpisy);
    kody = KodyMagazynu{nullptr, 0, 0};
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

int PorownajSlowami(const char* a, const char* b) { return PorownajPoSlowach(a, b); }

int PorownajWpisy(const void* a, const void* b) {
    return PorownajPoSlowach((*static_cast<WpisIndeksu* const*>(a))->Tekst,
                             (*static_cast<WpisIndeksu* const*>(b))->Tekst);
}

int ZrzucMagazynDoPamieci(int magazyn, IndeksMagazynu& indeks) {
    bool zbierane[velmoran::kLiczbaMagazynow] = {};
    KodyMagazynu kody[velmoran::kLiczbaMagazynow] = {};
    if (magazyn >= 0 && magazyn < velmoran::kLiczbaMagazynow)
        zbierane[magazyn] = true;
    int wynik = 0;
    switch (ZbierzKody(zbierane, kody)) {
    case ZbiorKodow::Zebrane:
        wynik = ZbudujIndeks(magazyn, zbierane[magazyn] ? kody[magazyn] : KodyMagazynu{}, indeks);
        break;
    case ZbiorKodow::Nieudane:
        ZwolnijIndeks(indeks);
        break;
    case ZbiorKodow::BezBufora:
        break;
    }
    for (KodyMagazynu& k : kody)
        ZwolnijKody(k);
    return wynik;
}

ZbiorKodow ZbierzKody(const bool (&zbierane)[velmoran::kLiczbaMagazynow],
                      KodyMagazynu (&kody)[velmoran::kLiczbaMagazynow]) {
    auto oproznij = [&] {
        for (int m = 0; m < velmoran::kLiczbaMagazynow; ++m)
            if (zbierane[m])
                ZwolnijKody(kody[m]);
    };
    oproznij();
    Kursor k;
    unsigned char* kursor = k.pamiec;
    void* bufor = nullptr;
    const std::uint8_t* rekord = RekordDoCzytania(sdk::kTableCodes, bufor);
    if (!rekord)
        return ZbiorKodow::BezBufora;
    int ostatni = table_cursor_open(kursor, nullptr, sdk::kFileCodes, nullptr, 0, 0);
    bool udany = ostatni != 0;
    if (udany) {
        while ((ostatni = table_cursor_next(kursor)) == 1) {
            auto nr = Pole<std::int16_t>(rekord, sdk::code_record::kGoodsNumber);
            const char* kod = reinterpret_cast<const char*>(rekord + sdk::code_record::kCode);
            if (nr == 0 || kod[0] == '\0')
                continue;
            int m = Pole<std::int16_t>(rekord, sdk::code_record::kWarehouse);
            if (m < 0 || m >= velmoran::kLiczbaMagazynow || !zbierane[m] || !MiesciSie(kod))
                continue;
            if (!DolaczKod(kody[m], kod, nr)) {
                udany = false;
                break;
            }
        }
    }
    table_cursor_close(kursor);
    if (udany && ostatni != 0)
        return ZbiorKodow::Zebrane;
    oproznij();
    return ZbiorKodow::Nieudane;
}

void ZwolnijPamiecSortu(PamiecSortu& pamiec) {
    if (pamiec.Blok)
        mem_free(pamiec.Blok);
    pamiec = PamiecSortu{nullptr, 0};
}

int ZbudujIndeks(int magazyn, const KodyMagazynu& kody, IndeksMagazynu& indeks, PamiecSortu* pamiec) {
    short* biezacy = current_warehouse();
    // Without the host's current warehouse no goods file can be named.
    if (!biezacy)
        return 0;
    const short zapamietany = *biezacy;
    Kursor k;
    unsigned char* kursor = k.pamiec;
    void* bufor49 = nullptr;
    const std::uint8_t* k9 = RekordDoCzytania(sdk::kTableGoods, bufor49);
    if (!k9)
        return 0;
    ZwolnijIndeks(indeks);
    *biezacy = static_cast<short>(magazyn);
    int ostatni = 0;
    bool udany = CzytajPlikTowarow(indeks, kursor, bufor49, k9, kody.Ilosc, ostatni);
    if (udany && !indeks.Wpisy)
        PrzydzielWpisy(indeks, kody.Ilosc);
    udany = udany && indeks.Wpisy && indeks.PojemnoscIndeksu - indeks.IloscWpisow >= kody.Ilosc;
    if (udany) {
        // After the goods, in the table's order: the order a sort of equal
        // texts starts from is the one a build from both files gives.
        for (std::int32_t i = 0; i < kody.Ilosc; ++i)
            DodajWpis(indeks, kody.Wpisy[i].Tekst, kody.Wpisy[i].NrTowaru, 1);
        PosortujWpisy(indeks, pamiec);
    } else {
        ZwolnijIndeks(indeks);
    }
    *biezacy = zapamietany;
    return udany ? ostatni : 0;
}

int ZnajdzTowar(const char* kod, IndeksMagazynu& indeks) {
    void* bufor = nullptr;
    if (!RekordDoCzytania(sdk::kTableGoods, bufor))
        return kNieSzukano;
    return SzukajKodu(kod, indeks);
}

int SzukajKodu(const char* kod, const IndeksMagazynu& indeks) {
    // No entry holds more than 25 characters: against entries, the first 26
    // of the code compare as the whole code does.
    char szukany[kCzytanyTekst] = {};
    std::size_t n = 0;
    for (; n < sizeof(WpisIndeksu::Tekst) && kod[n] != '\0'; ++n)
        szukany[n] = kod[n];
    return SzukajSlowami(szukany, indeks);
}

int SzukajSlowami(const char* kod, const IndeksMagazynu& indeks) {
    if (!indeks.Wpisy)
        return -1;
    return PrzeszukajIndeks(indeks.IloscWpisow, [&](int i) { return PorownajPoSlowach(kod, indeks.Wpisy[i]->Tekst); });
}
