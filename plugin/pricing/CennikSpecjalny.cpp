// Special price lists: a promotion file becomes a list header of the host
// (older lists of its name superseded) and one list item per recognised
// goods.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/BuforRekordu.h"
#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kBladNaglowka = sdk::mazovia("Błąd w Nowy_rekord podczas dodawania cennika specjalnego!");
constexpr auto kBladPlikuPozycji = sdk::mazovia("Błąd w _fopensw_check w StworzTowCennSpec!");
constexpr auto kBladIndeksu = sdk::mazovia("Błąd w fopen_ind w StworzTowCennSpec!");
constexpr auto kBladPozycji =
    sdk::mazovia("Błąd Nowy_rekord przy pobieraniu pozycji do cennika specjalnego (StworzTowCennSpec)!");

constexpr int kRozmiarSciezki = 512;
constexpr int kWidokCennikow = 1635;  // the host's walk display of the lists
constexpr int kStatusNowy = 2;
constexpr int kStatusZastapiony = 1;
constexpr int kRodzajListy = 3;
constexpr unsigned kFlagaListy = 4;
constexpr int kDopiszNaglowek = -1;
constexpr int kDopiszPozycje = -2;
constexpr int kCzytajTowar = -1;
// The first text, or the second when the first is empty.
const char* PierwszyNiepusty(const char* a, const char* b) { return a[0] ? a : b; }

// A text field at an offset of the header.
char* Tekst(std::uint8_t* rekord, int przesuniecie) { return reinterpret_cast<char*>(rekord + przesuniecie); }

unsigned Slowo16(const std::uint8_t* r, int o) { return Pole<std::uint16_t>(r, o); }
unsigned Slowo32(const std::uint8_t* r, int o) { return Pole<std::uint32_t>(r, o); }
}  // namespace

int CImpVelmoranCen::OznaczPoprzednieCenniki() {
    progress_begin(kWidokCennikow);
    char sciezka[kRozmiarSciezki] = {};
    void* bufor = nullptr;
    table_file_path(sdk::kFilePriceLists, &bufor, sciezka, 0);
    std::int32_t liczbaRekordow = 0;
    void* strumien = OtworzStrumienTabeli(sdk::kFilePriceLists, sciezka, bufor, &liczbaRekordow);
    if (!strumien)
        return -1;
    // The stored name holds at most 60 characters: the file's name is
    // compared as it would be stored, so a long name meets its own lists.
    char nazwa[sdk::prom::kNameWidth + 1] = {};
    std::strncpy(nazwa, Dokument.NazwaHZC, sdk::prom::kNameWidth);
    std::uint8_t* rekord = DaneRekordu(bufor);
    int status = 1;
    for (std::int32_t i = 0; i < liczbaRekordow && status != 0; ++i) {
        progress_step(i, liczbaRekordow);
        progress_tick(0);
        status = read_record(0, i, bufor, 0, strumien);
        if (status == 0 || !rekord)
            continue;
        char zapisana[sdk::prom::kNameWidth + 1] = {};
        std::memcpy(zapisana, rekord + sdk::prom::kName, sdk::prom::kNameWidth);
        if (text_compare(zapisana, nazwa) == 0 &&
            Pole<std::int16_t>(rekord, sdk::prom::kStatus) != kStatusZastapiony) {
            UstawPole<std::int16_t>(rekord, sdk::prom::kStatus, kStatusZastapiony);
            status = write_record(0, i, bufor, 0, strumien);
        }
    }
    close_table_file(status, 0, &strumien, 0);
    progress_end();
    return 0;
}

int CImpVelmoranCen::StworzCennikSpec() {
    std::uint8_t* r = RekProm;
    std::memset(r, 0, sdk::prom::kSize);
    const DokumentCennika& d = Dokument;
    const int dzien = sdk::prom::kDayWidth;
    copy_text(Tekst(r, sdk::prom::kFirstDay), PierwszyNiepusty(d.Data, d.Data3), dzien);
    copy_text(Tekst(r, sdk::prom::kFirstHour), PierwszyNiepusty(d.DataOdCzas, d.Data3OdCzas), dzien);
    copy_text(Tekst(r, sdk::prom::kLastDay), PierwszyNiepusty(d.Data2, d.Data4), dzien);
    copy_text(Tekst(r, sdk::prom::kLastHour), PierwszyNiepusty(d.DataDoCzas, d.Data4DoCzas), dzien);
    copy_text(Tekst(r, sdk::prom::kName), d.NazwaHZC, sdk::prom::kNameWidth);
    copy_text(Tekst(r, sdk::prom::kDocumentType), d.TypDok, sdk::prom::kDocumentTypeWidth);

    UstawPole<std::int16_t>(r, sdk::prom::kStatus, kStatusNowy);
    UstawPole<std::int16_t>(r, sdk::prom::kKind, kRodzajListy);
    UstawPole<std::uint32_t>(r, sdk::prom::kFlags, Pole<std::uint32_t>(r, sdk::prom::kFlags) | kFlagaListy);
    std::uint8_t* bity = r + sdk::prom::kWarehouses;
    std::memset(bity, 0, sdk::prom::kWarehouseBytes);
    for (int n = 0; n < velmoran::kLiczbaMagazynow; ++n)
        modyfikujBityZaznaczen(bity, Konfiguracja.magazyny[n] != 0 ? n : -1);

    current_date_text(Tekst(r, sdk::prom::kCreatedDate));
    // Bounded to its 5 bytes: a longer host text would run into the name.
    if (const char* info = host_info_record()) {
        std::strncpy(Tekst(r, sdk::prom::kShopText), info + sdk::prom::kHostInfoText, sdk::prom::kShopTextWidth - 1);
        r[sdk::prom::kShopText + sdk::prom::kShopTextWidth - 1] = 0;
    }

    char czas[256] = {};
    current_time_text(czas, 0);
    czas[2] = '\0';
    czas[5] = '\0';
    auto minuty = static_cast<std::int16_t>(std::atoi(czas) * 60 + std::atoi(czas + 3));
    if (minuty == 0)
        minuty = 1;
    UstawPole<std::int16_t>(r, sdk::prom::kCreatedMinutes, minuty);
    // The date text ends within its 9 bytes before offset 49.
    char data[sdk::prom::kCreatedMinutes - sdk::prom::kCreatedDate + 1] = {};
    std::memcpy(data, r + sdk::prom::kCreatedDate, sizeof data - 1);
    std::snprintf(Tekst(r, sdk::prom::kCreated), sdk::prom::kCreatedWidth, "%s %d", data, minuty);

    UstawPole<std::int32_t>(r, sdk::prom::kListNumber, next_record_number(sdk::kFilePriceLists));
    UstawPole<std::uint32_t>(r, sdk::prom::kStamp, host_stamp());
    // Without a list number no header can be stored, and items filed under
    // list 0 would belong to no list: a failed header step.
    if (Pole<std::int32_t>(r, sdk::prom::kListNumber) == 0) {
        PokazKomunikat(kBladNaglowka);
        return -1;
    }
    char sciezka[kRozmiarSciezki] = {};
    table_file_path(sdk::kFilePriceLists, &BufProm, sciezka, 0);
    if (Nowy_rekord(nullptr, nullptr, nullptr, nullptr, sciezka, sdk::kFilePriceLists, BufProm, 0, kDopiszNaglowek) ==
        0) {
        PokazKomunikat(kBladNaglowka);
        return -1;
    }
    return 0;
}

int CImpVelmoranCen::StworzTowCennSpec() {
    std::int32_t wartoscIndeksu = 0;
    void* dane = nullptr;
    void* indeks = nullptr;
    char sciezka[kRozmiarSciezki] = {};
    table_file_path(sdk::kFilePriceListItems, &BufPromDok, sciezka, Pole<std::int32_t>(RekProm, sdk::prom::kListNumber));
    RekPromDok = DaneRekordu(BufPromDok);

    std::int32_t liczbaRekordow = 0;
    dane = OtworzStrumienTabeli(sdk::kFilePriceListItems, sciezka, BufPromDok, &liczbaRekordow);
    if (!dane) {
        PokazKomunikat(kBladPlikuPozycji);
        return 1;
    }
    indeks = OtworzStrumienIndeksu(sciezka, liczbaRekordow, &wartoscIndeksu);
    if (!indeks) {
        PokazKomunikat(kBladIndeksu);
        close_indexed_files(1, &wartoscIndeksu, &dane, &indeks);
        return 1;
    }

    const std::uint8_t* n = RekProm;
    int* towar = current_goods_number();
    short* magazyn = current_warehouse();
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
        const PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
        // A price of 0 or less, or a clamped one, would list a wrong price.
        if (pozycja.NrTowaru == 0 || !velmoran::CenaDoPrzyjecia(pozycja.CenaBrutto) || !velmoran::CenaDoPrzyjecia(pozycja.CenaNetto))
            continue;
        if (!towar || !magazyn || !RekPromDok)
            break;
        std::memset(RekPromDok, 0, sdk::prom_dok::kSize);
        *towar = pozycja.NrTowaru;
        *magazyn = pozycja.NrMagazynu;
        if (goods_record(kCzytajTowar, 0) == 0)
            continue;
        fill_price_list_item(RekPromDok, RekK9, Slowo16(n, 117), Slowo16(n, 119), Slowo32(n, 121),
                             Pole<unsigned long long>(n, 125), *magazyn, Slowo32(n, 766), Slowo32(n, 770),
                             Slowo16(n, 774), Slowo32(n, 741), Slowo32(n, 745), n + 720, Slowo32(n, 760),
                             Slowo16(n, 764), reinterpret_cast<const char*>(n + sdk::prom::kName),
                             reinterpret_cast<const char*>(n + sdk::prom::kDocumentType), 1, Slowo32(n, 737),
                             Slowo16(n, 714), Slowo32(n, 716), Slowo32(n, 706), Slowo32(n, 710), 1, n + 636, n + 367);
        UstawPole<double>(RekPromDok, sdk::prom_dok::kGross, pozycja.CenaBrutto);
        UstawPole<double>(RekPromDok, sdk::prom_dok::kNet, pozycja.CenaNetto);
        if (Pole<std::int16_t>(RekPromDok, sdk::prom_dok::kListed) == 0)
            continue;
        if (Nowy_rekord(dane, indeks, &wartoscIndeksu, &liczbaRekordow, "", sdk::kFilePriceListItems, BufPromDok, 0,
                        kDopiszPozycje) == 0) {
            PokazKomunikat(kBladPozycji);
            close_indexed_files(1, &wartoscIndeksu, &dane, &indeks);
            return 0;
        }
    }
    finish_appending(dane, indeks, BufPromDok, &liczbaRekordow, 0, 1);
    close_indexed_files(1, &wartoscIndeksu, &dane, &indeks);
    return 0;
}
