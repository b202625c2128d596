// Recognition of the items of a price file in the selected warehouses, and
// the goods that no warehouse knows added as new goods.
#include <cstring>

#include "IndeksMagazynu.h"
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
constexpr auto kNiePrzeszukano = sdk::mazovia(
    "Wczytano plik: %s; nie wszystkie magazyny zostały przeszukane: nowe towary nie zostały dopisane!");
constexpr auto kNieDopisano = sdk::mazovia("Towaru o indeksie \x02%s\x01 nie udało się dopisać do magazynu nr %d!");
constexpr auto kBezCeny = sdk::mazovia("Towar o indeksie \x02%s\x01 dopisano do magazynu nr %d bez ceny!");
constexpr auto kNieZapisano =
    sdk::mazovia("Wczytano plik: %s; nowych towarów nie udało się zapisać w magazynie nr %d!");
constexpr auto kNieRozpoznano =
    sdk::mazovia("Kodu towaru \x02%s\x01 nie udało się zamienić na litery programu: towar nie został rozpoznany!");
constexpr int kRozmiarSciezki = 512;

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

// The code as the host stores it: its letters converted from the file's to
// the host's when every one of them has a host letter; otherwise as the file
// has it, for a letter put as '?' in its place would find other goods. False
// when the host did not convert it: the file's letters are no host code.
bool KodWLiterachHosta(char* kod) {
    std::size_t dlugosc = std::strlen(kod);
    bool polskie = false;
    for (std::size_t i = 0; i < dlugosc; ++i)
        polskie = polskie || static_cast<unsigned char>(kod[i]) >= 0x80;
    if (!polskie)
        return true;
    char zamieniony[4 * sizeof(PozycjaDokumentu::Kod)];
    std::memcpy(zamieniony, kod, dlugosc + 1);
    if (!convert_letters(zamieniony, kod, sdk::kLettersPriceFile, sdk::kLettersHost))
        return false;
    zamieniony[sizeof zamieniony - 1] = '\0';
    if (std::strlen(zamieniony) != dlugosc)
        return true;
    for (std::size_t i = 0; i < dlugosc; ++i)
        if (zamieniony[i] == '?' && kod[i] != '?')
            return true;
    std::memcpy(kod, zamieniony, dlugosc + 1);
    return true;
}

// An item whose code the host could not convert: sought no further, added
// as no new goods.
bool BezKoduHosta(const PozycjaDokumentu& pozycja) {
    return pozycja.NrTowaru == 0 && pozycja.NrMagazynu == velmoran::kMagazynBezKoduHosta;
}
}  // namespace

int CImpVelmoranCen::RozpoznajTowaryNaMag(const char* nazwaPliku) {
    const char* nazwa = nazwaPliku ? nazwaPliku : "";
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
    for (int magazyn = 0; magazyn < velmoran::kLiczbaMagazynow; ++magazyn) {
        if (Konfiguracja.magazyny[magazyn] == 0)
            continue;
        if (rozpoznano >= Dokument.IloscPozycji)
            break;
        if (!ZrzucMagazynDoPamieci(magazyn, IndeksTowarow)) {
            PokazKomunikatF(kNieZrzucono, magazyn);
            przeszukane = false;
            continue;
        }
        for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
            PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
            if (pozycja.Kod[0] == '\0' || pozycja.NrTowaru != 0 || BezKoduHosta(pozycja))
                continue;
            // The file's letters are not the host's: a code with Polish
            // letters is sought as the host stores it (and as new goods
            // would be written), else it could never be found.
            char kod[sizeof pozycja.Kod];
            std::memcpy(kod, pozycja.Kod, sizeof kod);
            kod[sizeof kod - 1] = '\0';
            if (!KodWLiterachHosta(kod)) {
                pozycja.NrMagazynu = velmoran::kMagazynBezKoduHosta;
                PokazKomunikatF(kNieRozpoznano, kod);
                continue;
            }
            int miejsce = ZnajdzTowar(kod, IndeksTowarow);
            if (miejsce == kNieSzukano)
                przeszukane = false;
            if (miejsce >= 0) {
                ++rozpoznano;
                pozycja.NrTowaru = IndeksTowarow.Wpisy[miejsce]->NrTowaru;
                pozycja.NrMagazynu = static_cast<std::int16_t>(magazyn);
            }
        }
        if (IndeksTowarow.Wpisy)
            ZwolnijIndeks(IndeksTowarow);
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
        return;
    }
    const short zapamietany = *biezacy;
    *biezacy = Konfiguracja.magNowych;
    char sciezka[kRozmiarSciezki] = "";
    warehouse_file_path(*biezacy, sciezka, "MMM", ".MGR", 103);
    sciezka[sizeof sciezka - 1] = '\0';

    std::int32_t liczbaRekordow = 0;
    void* strumien = OtworzStrumienTabeli(sdk::kFileGoods, sciezka, BufK9, &liczbaRekordow);
    if (!strumien) {
        PokazKomunikat(kBladOtwarcia);
        *biezacy = zapamietany;
        return;
    }
    int status = 1;
    int dodano = DopiszPozycje(strumien, liczbaRekordow, status);
    // Records the count does not hold are not in the table: none was added.
    const bool policzone = dodano == 0 || write_record_count(strumien, liczbaRekordow, BufK9) != 0;
    close_table_file(status, 0, &strumien, 0);
    if (!policzone)
        PokazKomunikatF(kNieZapisano, nazwaPliku, Konfiguracja.magNowych);
    else if (dodano > 0)
        PokazKomunikatF(kDodano, nazwaPliku, dodano);
    *biezacy = zapamietany;
}

int CImpVelmoranCen::DopiszPozycje(void* strumien, std::int32_t& liczbaRekordow, int& status) {
    int dodano = 0;
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
        const PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
        if (pozycja.NrTowaru != 0)
            continue;
        if (BezKoduHosta(pozycja)) {
            PokazKomunikatF(kNieDopisano, pozycja.Kod, Konfiguracja.magNowych);
            continue;
        }
        std::memset(RekK9, 0, sdk::k9::kSize);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kGroup, Konfiguracja.grupaNowych);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kCategory, Konfiguracja.kategoriaNowych);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(next_record_number(sdk::kFileGoods)));
        if (short* biezacy = current_warehouse())
            *biezacy = Konfiguracja.magNowych;
        std::uint8_t przed[sdk::k9::kSize];
        std::memcpy(przed, RekK9, sizeof przed);
        const bool zamienione = WpiszTekst(RekK9 + sdk::k9::kCode, pozycja.Kod) &&
                                WpiszTekst(RekK9 + sdk::k9::kName, pozycja.Nazwa) &&
                                WpiszTekst(RekK9 + sdk::k9::kUnit, pozycja.Jm);
        // A code lost in the conversion would make goods no code finds, a
        // name or unit lost goods no one knows, a VAT code the host did not
        // give goods taxed at no rate it has.
        if (!zamienione || (pozycja.Kod[0] != '\0' && RekK9[sdk::k9::kCode] == 0) ||
            (pozycja.Nazwa[0] != '\0' && RekK9[sdk::k9::kName] == 0) || pozycja.KodVat1 < 0 || pozycja.KodVat2 < 0) {
            PokazKomunikatF(kNieDopisano, pozycja.Kod, Konfiguracja.magNowych);
            continue;
        }
        UstawPole<std::int16_t>(RekK9, sdk::k9::kVat2, pozycja.KodVat2);
        UstawPole<std::int16_t>(RekK9, sdk::k9::kVat1, pozycja.KodVat1);
        // Only prices that may be written; new goods go without the others.
        const bool cenaDobra = velmoran::CenaDoPrzyjecia(pozycja.CenaBrutto) && velmoran::CenaDoPrzyjecia(pozycja.CenaNetto);
        UstawPole<double>(RekK9, sdk::k9::kGross, cenaDobra ? pozycja.CenaBrutto : 0.0);
        UstawPole<double>(RekK9, sdk::k9::kNet, cenaDobra ? pozycja.CenaNetto : 0.0);
        // Goods the host did not register would be missing from its journal.
        if (register_price_change(RekK9, przed, 0, 1, velmoran::kOpisZmianyCen) == 0) {
            PokazKomunikatF(kNieDopisano, reinterpret_cast<const char*>(RekK9 + sdk::k9::kCode), Konfiguracja.magNowych);
            continue;
        }
        status = append_record(&liczbaRekordow, BufK9, strumien);
        // A price the file gave and that could not be taken is no price
        // left out: said, so that the goods are priced by hand.
        bool cenaPodana = pozycja.CenaSpB[0] != '\0' || pozycja.CenaSpN[0] != '\0';
        if (status && cenaPodana && !cenaDobra)
            PokazKomunikatF(kBezCeny, reinterpret_cast<const char*>(RekK9 + sdk::k9::kCode), Konfiguracja.magNowych);
        if (status)
            ++dodano;
        else
            PokazKomunikatF(kNieDopisano, reinterpret_cast<const char*>(RekK9 + sdk::k9::kCode), Konfiguracja.magNowych);
    }
    return dodano;
}
