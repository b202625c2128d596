//===- Rozpoznawanie.cpp - Recognition of the items -----------------------===//
//
// Recognition of the items of a price file in the selected warehouses, and
// the goods that no warehouse knows added as new goods.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <climits>
#include <cstring>

#include "FiltrKodow.h"
#include "IndeksMagazynu.h"
#include "IndeksyMagazynow.h"
#include "KodyTowarow.h"
#include "host/BuforRekordu.h"
#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kNieZrzucono = sdk::mazovia("Nie da się zrzucić magazynu: %d do pamięci!");
constexpr auto kPodsumowanie = sdk::mazovia("Wczytano plik: %s; rozpoznano: %d z %d towarów");
constexpr auto kBladOtwarcia =
    sdk::mazovia("Błąd _fopensw_check w RozpoznajTowaryNaMag! Nieudane wczytanie nowych towarów!");
constexpr auto kDodano = sdk::mazovia(
    "Wczytano plik: %s; dodano %d nowych towarów.\n\nUWAGA: nowe towary nie zostały umieszczone w cenniku,\n"
    "ponieważ na magazyn zostały już wczytane z cenami z pliku.");
constexpr auto kNiePrzeszukano =
    sdk::mazovia("Wczytano plik: %s; nie wszystkie magazyny zostały przeszukane: nowe towary nie zostały dopisane!");
constexpr auto kNieDopisano = sdk::mazovia("Towaru o indeksie \x02%s\x01 nie udało się dopisać do magazynu nr %d!");
constexpr auto kBezCeny = sdk::mazovia("Towar o indeksie \x02%s\x01 dopisano do magazynu nr %d bez ceny!");
constexpr auto kKodZaDlugi = sdk::mazovia("Kod towaru \x02%s\x01 jest dłuższy niż 16 znaków: towar pominięto!");
constexpr auto kKodBezLiter =
    sdk::mazovia("Kodu towaru \x02%s\x01 nie da się zapisać literami programu: towar pominięto!");
constexpr int kRozmiarSciezki = 512;
static_assert(sizeof(PozycjaDokumentu::Kod) == velmoran::kDlugoscKodu + 1);

// Copies a text of the price file into a host field in the host's letters.
// At most N - 1 characters and the NUL, so an unterminated item field can
// neither run past its array nor past the host field of the same width.
// False when the host did not convert it.
template <std::size_t N>
bool WpiszTekst(std::uint8_t* pole, const char (&zrodlo)[N]) {
    char kopia[N];
    std::memcpy(kopia, zrodlo, N);
    kopia[N - 1] = '\0';
    return convert_letters(reinterpret_cast<char*>(pole), kopia, sdk::kLettersPriceFile, sdk::kLettersHost) != nullptr;
}

// Marks an item whose code is no host code, and says it; once, for it is
// looked at no more.
void OdrzucKod(PozycjaDokumentu& pozycja, std::int16_t powod) {
    pozycja.NrMagazynu = powod;
    char kod[velmoran::kDlugoscKodu + 1];
    KodDoKomunikatu(pozycja.Kod, kod);
    PokazKomunikatF(powod == velmoran::kMagazynKodZaDlugi ? kKodZaDlugi : kKodBezLiter, kod);
}

// The codes of two items under the lookup's comparison (0: the same
// goods). The file's letters compare as the host's do, for only codes the
// host spells exactly are added, one letter to one.
int PorownajKody(const PozycjaDokumentu& a, const PozycjaDokumentu& b) {
    char ka[sizeof a.Kod], kb[sizeof b.Kod];
    std::memcpy(ka, a.Kod, sizeof ka);
    std::memcpy(kb, b.Kod, sizeof kb);
    ka[sizeof ka - 1] = kb[sizeof kb - 1] = '\0';
    return PorownajTeksty(ka, kb);
}

// An item still sought: its place in the item list and its code as the
// host spells it, with room for the word-wise comparison's last word, and
// the code's hash for the indexes' filters.
struct Szukana {
    char Kod[20];
    std::int32_t Pozycja;
    std::uint32_t Skrot;
};
static_assert(sizeof(Szukana::Kod) >= (velmoran::kDlugoscKodu / 4 + 1) * 4);

// The items still sought, in host memory; no list (null) without it.
struct ListaSzukanych {
    Szukana* Wpisy = nullptr;
    std::int32_t Ilosc = 0;
    ListaSzukanych() = default;
    ListaSzukanych(const ListaSzukanych&) = delete;
    ListaSzukanych& operator=(const ListaSzukanych&) = delete;
    ~ListaSzukanych() {
        if (Wpisy)
            mem_free(Wpisy);
    }
    void Przydziel(std::int32_t najwiecej) {
        if (najwiecej > 0 && static_cast<std::uint64_t>(najwiecej) * sizeof(Szukana) <= UINT_MAX)
            Wpisy = static_cast<Szukana*>(mem_alloc(static_cast<unsigned>(najwiecej) * sizeof(Szukana)));
    }
};

// Whether the item is to be sought: with a code, unrecognised, its code one
// of the host's. Its code is then made in s as the host spells it (the
// file's letters are not the host's: a code with Polish letters is sought
// as the host stores it, and as new goods would be written, else it could
// never be found); a code the host cannot spell is said and marked.
bool DoSzukania(PozycjaDokumentu& pozycja, std::int32_t i, Szukana& s) {
    if (pozycja.Kod[0] == '\0' || pozycja.NrTowaru != 0 || !velmoran::KodHosta(pozycja.NrMagazynu))
        return false;
    char kod[velmoran::kDlugoscKodu + 1];
    if (!KodWLiterachHosta(pozycja.Kod, kod)) {
        OdrzucKod(pozycja, velmoran::kMagazynBezKoduHosta);
        return false;
    }
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.Kod, kod, sizeof kod);
    s.Pozycja = i;
    s.Skrot = SkrotKodu(s.Kod, sizeof s.Kod);
    return true;
}

// An item that new goods may be made of: unrecognised, with a host code.
bool DoDopisania(const PozycjaDokumentu& p) { return p.NrTowaru == 0 && velmoran::KodHosta(p.NrMagazynu); }
}  // namespace

int CImpVelmoranCen::RozpoznajTowaryNaMag(const char* nazwaPliku) {
    const char* nazwa = nazwaPliku ? nazwaPliku : "";
    // A code cut to its field, or one the host's letters cannot spell, is
    // no host code: sought nowhere, added as nothing, said once here.
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
        PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
        char kod[velmoran::kDlugoscKodu + 1];
        if (pozycja.NrTowaru != 0)
            continue;
        if (pozycja.NrMagazynu == velmoran::kMagazynKodZaDlugi)
            OdrzucKod(pozycja, velmoran::kMagazynKodZaDlugi);
        else if (velmoran::KodHosta(pozycja.NrMagazynu) && !KodWLiterachHosta(pozycja.Kod, kod))
            OdrzucKod(pozycja, velmoran::kMagazynBezKoduHosta);
    }
    bool przeszukane = true;
    int rozpoznano = RozpoznajWMagazynach(przeszukane);
    Dokument.Niepelny = Dokument.Niepelny || !przeszukane;
    PokazKomunikatF(kPodsumowanie, nazwa, rozpoznano, Dokument.IloscPozycji);
    // An item not found in a warehouse that could not be searched may be
    // its goods: added, it would be there twice.
    if (!przeszukane && Konfiguracja.dopiszNowe != 0) {
        PokazKomunikatF(kNiePrzeszukano, nazwa);
        return 0;
    }
    DopiszNoweTowary(nazwa);
    return 0;
}

int CImpVelmoranCen::RozpoznajWMagazynach(bool& przeszukane) {
    int rozpoznano = 0;
    // New goods change the goods file of magNowych: its code rows are kept
    // for the index built again.
    const int zmienny = Konfiguracja.dopiszNowe != 0 ? Konfiguracja.magNowych : -1;
    // The items still sought, with their codes as the host spells them:
    // made at the first warehouse searched, and what a warehouse finds
    // taken out, so a later one walks neither the whole item list nor
    // converts again. Without memory for it, each warehouse goes through
    // the item list.
    ListaSzukanych szukane;
    bool zebrane = false;
    for (int magazyn = 0; magazyn < velmoran::kLiczbaMagazynow; ++magazyn) {
        if (Konfiguracja.magazyny[magazyn] == 0)
            continue;
        if (rozpoznano >= Dokument.IloscPozycji)
            break;
        IndeksMagazynu* indeks = IndeksyKomendy.Indeks(magazyn, Konfiguracja.magazyny, zmienny);
        if (!indeks) {
            PokazKomunikatF(kNieZrzucono, magazyn);
            przeszukane = false;
            continue;
        }
        if (!zebrane) {
            zebrane = true;
            szukane.Przydziel(Dokument.IloscPozycji);
            if (szukane.Wpisy) {
                for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i)
                    if (DoSzukania(Dokument.Pozycje[i], i, szukane.Wpisy[szukane.Ilosc]))
                        ++szukane.Ilosc;
            }
        }
        // The first lookup clears the goods buffer; nothing fills it before
        // the next, so those need no clear of their own. After it, a code
        // the index's filter rules out is not walked: the walk would find
        // nothing and changes nothing.
        bool wyczyszczony = false;
        const FiltrKodow& filtr = IndeksyKomendy.Filtr(magazyn);
        auto znaleziony = [&](const Szukana& s) {
            if (wyczyszczony && !MozeBycW(filtr, s.Skrot))
                return false;
            int miejsce = wyczyszczony ? SzukajSlowami(s.Kod, *indeks) : ZnajdzTowar(s.Kod, *indeks);
            if (miejsce == kNieSzukano)
                przeszukane = false;
            else
                wyczyszczony = true;
            if (miejsce < 0)
                return false;
            PozycjaDokumentu& pozycja = Dokument.Pozycje[s.Pozycja];
            ++rozpoznano;
            pozycja.NrTowaru = indeks->Wpisy[miejsce]->NrTowaru;
            pozycja.NrMagazynu = static_cast<std::int16_t>(magazyn);
            return true;
        };
        if (szukane.Wpisy) {
            std::int32_t zostaje = 0;
            for (std::int32_t i = 0; i < szukane.Ilosc; ++i)
                if (!znaleziony(szukane.Wpisy[i]))
                    szukane.Wpisy[zostaje++] = szukane.Wpisy[i];
            szukane.Ilosc = zostaje;
            continue;
        }
        for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
            Szukana s;
            if (DoSzukania(Dokument.Pozycje[i], i, s))
                znaleziony(s);
        }
    }
    return rozpoznano;
}

void CImpVelmoranCen::DopiszNoweTowary(const char* nazwaPliku) {
    short* biezacy = current_warehouse();
    if (Konfiguracja.dopiszNowe == 0)
        return;
    // Without the current warehouse or the goods buffer there is nowhere to
    // write: reported as a goods file that cannot be opened.
    if (!biezacy || !RekK9 || !BufK9) {
        PokazKomunikat(kBladOtwarcia);
        Dokument.Niepelny = true;
        return;
    }
    const short zapamietany = *biezacy;
    *biezacy = Konfiguracja.magNowych;
    char sciezka[kRozmiarSciezki] = "";
    warehouse_file_path(*biezacy, sciezka, "MMM", ".MGR", 103);
    sciezka[sizeof sciezka - 1] = '\0';

    // Items whose goods a later line of the file makes: one new goods per
    // code, with the file's last line for it, as a price change would
    // leave it.
    std::uint8_t* powtorzone = OznaczPowtorzoneKody();
    std::int32_t liczbaRekordow = 0;
    void* strumien = powtorzone ? OtworzStrumienTabeli(sdk::kFileGoods, sciezka, BufK9, &liczbaRekordow) : nullptr;
    if (!strumien) {
        if (powtorzone)
            mem_free(powtorzone);
        PokazKomunikat(kBladOtwarcia);
        Dokument.Niepelny = true;
        *biezacy = zapamietany;
        return;
    }
    int status = 1;
    // Goods handed to the host change what the warehouse's index holds,
    // whatever its answer.
    bool doDopisania = false;
    for (std::int32_t i = 0; i < Dokument.IloscPozycji && !doDopisania; ++i)
        doDopisania = DoDopisania(Dokument.Pozycje[i]) && !powtorzone[i];
    int dodano = DopiszPozycje(strumien, liczbaRekordow, status, powtorzone);
    if (doDopisania)
        IndeksyKomendy.Uniewaznij(Konfiguracja.magNowych);
    mem_free(powtorzone);
    // Its answer means nothing the host promises.
    write_record_count(strumien, liczbaRekordow, BufK9);
    close_table_file(status, 0, &strumien, 0);
    if (dodano > 0)
        PokazKomunikatF(kDodano, nazwaPliku, dodano);
    *biezacy = zapamietany;
}

std::uint8_t* CImpVelmoranCen::OznaczPowtorzoneKody() {
    // One byte per item, and the candidates' positions sorted by code.
    const std::int32_t n = Dokument.IloscPozycji;
    const unsigned rozmiar = static_cast<unsigned>(n) + 1u;
    auto* powtorzone = static_cast<std::uint8_t*>(mem_alloc(rozmiar));
    if (!powtorzone)
        return nullptr;
    std::memset(powtorzone, 0, rozmiar);
    // Items without a code are made as they are, each one.
    auto kandydat = [](const PozycjaDokumentu& p) { return DoDopisania(p) && p.Kod[0] != '\0'; };
    std::int32_t kandydatow = 0;
    for (std::int32_t i = 0; i < n; ++i)
        kandydatow += kandydat(Dokument.Pozycje[i]);
    if (kandydatow < 2)
        return powtorzone;
    auto* kolejnosc = static_cast<std::int32_t*>(mem_alloc(static_cast<unsigned>(kandydatow) * sizeof(std::int32_t)));
    if (!kolejnosc) {
        mem_free(powtorzone);
        return nullptr;
    }
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (kandydat(Dokument.Pozycje[i]))
            kolejnosc[k++] = i;
    const PozycjaDokumentu* pozycje = Dokument.Pozycje;
    // By code, then by place in the file: of equal codes the last is kept.
    std::sort(kolejnosc, kolejnosc + kandydatow, [pozycje](std::int32_t a, std::int32_t b) {
        const int wynik = PorownajKody(pozycje[a], pozycje[b]);
        return wynik != 0 ? wynik < 0 : a < b;
    });
    for (std::int32_t j = 0; j + 1 < kandydatow; ++j)
        if (PorownajKody(pozycje[kolejnosc[j]], pozycje[kolejnosc[j + 1]]) == 0)
            powtorzone[kolejnosc[j]] = 1;
    mem_free(kolejnosc);
    return powtorzone;
}

int CImpVelmoranCen::DopiszPozycje(void* strumien, std::int32_t& liczbaRekordow, int& status,
                                   const std::uint8_t* powtorzone) {
    int dodano = 0;
    // A message's code in the host's letters, made only for a message.
    auto powiedz = [&](const char* tekst, const PozycjaDokumentu& pozycja) {
        char kod[velmoran::kDlugoscKodu + 1];
        KodDoKomunikatu(pozycja.Kod, kod);
        PokazKomunikatF(tekst, kod, Konfiguracja.magNowych);
    };
    // What the host failed to take keeps the file for the next import,
    // which finds the goods added now and adds the rest.
    auto nieDopisano = [&](const PozycjaDokumentu& pozycja) {
        powiedz(kNieDopisano, pozycja);
        Dokument.Niepelny = true;
    };
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
        const PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
        // No host code: said already, when it was passed by.
        if (!DoDopisania(pozycja) || powtorzone[i])
            continue;
        const std::int32_t numer = next_record_number(sdk::kFileGoods);
        // Goods numbered 0 are no goods.
        if (numer <= 0) {
            nieDopisano(pozycja);
            continue;
        }
        std::memset(RekK9, 0, sdk::k9::kSize);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kGroup, Konfiguracja.grupaNowych);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kCategory, Konfiguracja.kategoriaNowych);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(numer));
        if (short* biezacy = current_warehouse())
            *biezacy = Konfiguracja.magNowych;
        std::uint8_t przed[sdk::k9::kSize];
        std::memcpy(przed, RekK9, sizeof przed);
        const bool zamienione = WpiszTekst(RekK9 + sdk::k9::kCode, pozycja.Kod) &&
                                WpiszTekst(RekK9 + sdk::k9::kName, pozycja.Nazwa) &&
                                WpiszTekst(RekK9 + sdk::k9::kUnit, pozycja.Jm);
        // A code not written as the host spells it would make goods no code
        // finds, a name or unit lost goods no one knows, a VAT code the host
        // did not give goods taxed at no rate it has.
        if (!zamienione || !ZamianaDokladna(pozycja.Kod, reinterpret_cast<const char*>(RekK9 + sdk::k9::kCode)) ||
            (pozycja.Nazwa[0] != '\0' && RekK9[sdk::k9::kName] == 0) || pozycja.KodVat1 < 0 || pozycja.KodVat2 < 0) {
            nieDopisano(pozycja);
            continue;
        }
        UstawPole<std::int16_t>(RekK9, sdk::k9::kVat2, pozycja.KodVat2);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kVat1, pozycja.KodVat1);
        // Only prices that may be written; new goods go without the others.
        const bool cenaDobra =
            velmoran::CenaDoPrzyjecia(pozycja.CenaBrutto) && velmoran::CenaDoPrzyjecia(pozycja.CenaNetto);
        UstawPole<double>(RekK9, sdk::k9::kGross, cenaDobra ? pozycja.CenaBrutto : 0.0);
        UstawPole<double>(RekK9, sdk::k9::kNet, cenaDobra ? pozycja.CenaNetto : 0.0);
        // Its answer means nothing the host promises.
        register_price_change(RekK9, przed, 0, 1, velmoran::kOpisZmianyCen);
        status = append_record(&liczbaRekordow, BufK9, strumien);
        if (!status) {
            nieDopisano(pozycja);
            continue;
        }
        ++dodano;
        // A price the file gave and that could not be taken is no price
        // left out: said, so that the goods are priced by hand.
        bool cenaPodana = pozycja.CenaSpB[0] != '\0' || pozycja.CenaSpN[0] != '\0';
        if (cenaPodana && !cenaDobra)
            powiedz(kBezCeny, pozycja);
    }
    return dodano;
}
