//===- CennikSpecjalny.cpp - Special price lists --------------------------===//
//
// Special price lists: a promotion file becomes a list header of the host
// and one list item per recognised goods. The header is stored not live,
// made live once its items are stored whole, and only then are the older
// lists of its name superseded: a host that dies at any point leaves the
// older lists live, or the new one live and whole.
//
//===----------------------------------------------------------------------===//
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/BuforRekordu.h"
#include "host/KopiaTekstu.h"
#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "recognition/KodyTowarow.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kBladNaglowka = sdk::mazovia("Błąd w Nowy_rekord podczas dodawania cennika specjalnego!");
constexpr auto kBladPlikuPozycji = sdk::mazovia("Błąd w _fopensw_check w StworzTowCennSpec!");
constexpr auto kBladIndeksu = sdk::mazovia("Błąd w fopen_ind w StworzTowCennSpec!");
constexpr auto kBladPozycji =
    sdk::mazovia("Błąd Nowy_rekord przy pobieraniu pozycji do cennika specjalnego (StworzTowCennSpec)!");
constexpr auto kBladPozycjiHosta =
    sdk::mazovia("Nie udało się utworzyć wszystkich pozycji cennika specjalnego (StworzTowCennSpec)!");
constexpr auto kBladOznaczania = sdk::mazovia(
    "Nie udało się oznaczyć wszystkich poprzednich cenników specjalnych \x02%s\x01: obowiązuje już nowy cennik "
    "nr %d, ponowny import pliku zastąpi pozostałe!");
constexpr auto kPominietoCene =
    sdk::mazovia("Towaru o indeksie \x02%s\x01 nie dodano do cennika specjalnego: jego cena nie jest do przyjęcia!");
constexpr auto kNiepelnyDokument =
    sdk::mazovia("Plik nie został wczytany lub rozpoznany w całości: cennik specjalny nie został dodany!");
constexpr auto kNieaktywny = sdk::mazovia("Niepełny cennik specjalny nr %d pozostaje nieaktywny (status 1).");
constexpr auto kNieUaktywniono =
    sdk::mazovia("Nie udało się uaktywnić cennika specjalnego nr %d: pozostaje nieaktywny (status 1).");

constexpr int kRozmiarSciezki = 512;
constexpr int kWidokCennikow = 1635;  // the host's walk display of the lists
constexpr int kStatusNowy = 2;
constexpr int kStatusZastapiony = 1;
constexpr int kRodzajListy = 3;
constexpr unsigned kFlagaListy = 4;
constexpr int kDopiszNaglowek = -1;
constexpr int kDopiszPozycje = -2;
constexpr int kCzytajTowar = -1;
constexpr int kStatusZapisu = 1;  // a stream closed after reads and writes that all went through
// The first text, or the second when the first is empty.
const char* PierwszyNiepusty(const char* a, const char* b) { return a[0] ? a : b; }

// A text field at an offset of the header.
char* Tekst(std::uint8_t* rekord, int przesuniecie) { return reinterpret_cast<char*>(rekord + przesuniecie); }

unsigned Slowo16(const std::uint8_t* r, int o) { return Pole<std::uint16_t>(r, o); }
unsigned Slowo32(const std::uint8_t* r, int o) { return Pole<std::uint32_t>(r, o); }

bool Cyfra(char c) { return c >= '0' && c <= '9'; }

// The list's name as it is stored: at most 60 characters.
struct NazwaCennika {
    char tekst[sdk::prom::kNameWidth + 1] = {};
    explicit NazwaCennika(const char* nazwa) {
        for (int i = 0; i < sdk::prom::kNameWidth && nazwa[i]; ++i)
            tekst[i] = nazwa[i];
    }
};

// Whether the record in the buffer bears the name (its own terminated
// within its field): 1 yes, 0 no, -1 when the host's comparison failed.
// Names equal byte for byte are equal under any rule of letter case the
// host has: another answer for them is a failed call, and an older list of
// the name left live because of it would stand beside the new one.
int TaSamaNazwa(const std::uint8_t* rekord, const char* nazwa) {
    char zapisana[sdk::prom::kNameWidth + 1] = {};
    std::memcpy(zapisana, rekord + sdk::prom::kName, sdk::prom::kNameWidth);
    if (text_compare(zapisana, nazwa) == 0)
        return 1;
    return std::strcmp(zapisana, nazwa) == 0 ? -1 : 0;
}

// File 931 opened for reads and writes in place: its stream (null when it
// cannot be opened), the record buffer the host gave and its record data.
struct PlikCennikow {
    void* bufor = nullptr;
    std::uint8_t* rekord = nullptr;
    std::int32_t liczbaRekordow = 0;
    void* strumien = nullptr;
    PlikCennikow() {
        char sciezka[kRozmiarSciezki] = {};
        table_file_path(sdk::kFilePriceLists, &bufor, sciezka, 0);
        strumien = OtworzStrumienTabeli(sdk::kFilePriceLists, sciezka, bufor, &liczbaRekordow);
        rekord = DaneRekordu(bufor);
    }
    bool Otwarty() const { return strumien && rekord; }
    // The host's close; what it answers is not defined, and every write
    // before it has answered for itself.
    void Zamknij(int status) {
        if (strumien)
            close_table_file(status, 0, &strumien, 0);
        strumien = nullptr;
    }
    ~PlikCennikow() { Zamknij(0); }
    PlikCennikow(const PlikCennikow&) = delete;
    PlikCennikow& operator=(const PlikCennikow&) = delete;
};

// List numer, stored not live, made live (status 2) where it was appended:
// sought from the end. 0 when its header was written so, -1 otherwise.
int UaktywnijCennik(std::int32_t numer) {
    PlikCennikow plik;
    if (!plik.Otwarty())
        return -1;
    for (std::int32_t i = plik.liczbaRekordow - 1; i >= 0; --i) {
        if (read_record(0, i, plik.bufor, 0, plik.strumien) == 0)
            break;
        if (Pole<std::int32_t>(plik.rekord, sdk::prom::kListNumber) != numer)
            continue;
        UstawPole<std::int16_t>(plik.rekord, sdk::prom::kStatus, kStatusNowy);
        const int zapisany = write_record(0, i, plik.bufor, 0, plik.strumien);
        plik.Zamknij(zapisany);
        return zapisany != 0 ? 0 : -1;
    }
    plik.Zamknij(0);
    return -1;
}
}  // namespace

int CImpVelmoranCen::StworzCennik() {
    // The list tables' buffers are had for a promotion command only;
    // without them no header can be built.
    if (!RekProm || !BufProm || !BufPromDok || !RekK9)
        return 1;
    // Items the document lost, or goods in a warehouse not searched, would
    // be missing from the list: nothing is made, and the next import of the
    // file makes it whole.
    if (Dokument.Niepelny) {
        PokazKomunikat(kNiepelnyDokument);
        return 1;
    }
    // The item step writes the host's current numbers: without them no item
    // could be made, and that is known before anything is stored.
    if (!current_goods_number() || !current_warehouse()) {
        PokazKomunikat(kBladPozycjiHosta);
        return 1;
    }
    // Not live until its items are stored: a list stopped before (a failure,
    // an exception leaving the command, the host dying) is no list of the
    // promotion, and the older lists of its name stay live.
    if (StworzCennikSpec() != 0)
        return 1;
    // RekProm holds the header: its number names the list.
    const std::int32_t numer = Pole<std::int32_t>(RekProm, sdk::prom::kListNumber);
    if (StworzTowCennSpec() != 0) {
        PokazKomunikatF(kNieaktywny, numer);
        return 1;
    }
    if (UaktywnijCennik(numer) != 0) {
        PokazKomunikatF(kNieUaktywniono, numer);
        return 1;
    }
    // The new list is live and whole. An older list of the name left live
    // beside it is said; the file stays, and its next import supersedes
    // every list of the name but the one it makes.
    if (OznaczPoprzednieCenniki(numer) != 0) {
        PokazKomunikatF(kBladOznaczania, NazwaCennika(Dokument.NazwaHZC).tekst, numer);
        return 1;
    }
    return 0;
}

int CImpVelmoranCen::OznaczPoprzednieCenniki(std::int32_t pominiety) {
    progress_begin(kWidokCennikow);
    PlikCennikow plik;
    if (!plik.strumien)
        return -1;
    // The stored name holds at most 60 characters: the file's name is
    // compared as it would be stored, so a long name meets its own lists.
    const NazwaCennika nazwa(Dokument.NazwaHZC);
    int status = plik.rekord ? 1 : 0;
    for (std::int32_t i = 0; i < plik.liczbaRekordow && status != 0; ++i) {
        progress_step(i, plik.liczbaRekordow);
        progress_tick(0);
        status = read_record(0, i, plik.bufor, 0, plik.strumien);
        if (status == 0 || Pole<std::int32_t>(plik.rekord, sdk::prom::kListNumber) == pominiety)
            continue;
        const int ta = TaSamaNazwa(plik.rekord, nazwa.tekst);
        if (ta < 0) {
            status = 0;  // the walk cannot tell this list's name: not all are superseded
            continue;
        }
        if (ta > 0 && Pole<std::int16_t>(plik.rekord, sdk::prom::kStatus) != kStatusZastapiony) {
            UstawPole<std::int16_t>(plik.rekord, sdk::prom::kStatus, kStatusZastapiony);
            status = write_record(0, i, plik.bufor, 0, plik.strumien);
        }
    }
    plik.Zamknij(status);
    progress_end();
    // A walk that ended early left lists of the name unmarked.
    return status == 0 ? -1 : 0;
}

int CImpVelmoranCen::StworzCennikSpec() {
    std::uint8_t* r = RekProm;
    std::memset(r, 0, sdk::prom::kSize);
    const DokumentCennika& d = Dokument;
    const int dzien = sdk::prom::kDayWidth;
    // What copy_text left is checked, its answer means nothing here: a
    // header field is never left empty or other for a copy the host did not do.
    KopiujTekstSprawdzony(Tekst(r, sdk::prom::kFirstDay), PierwszyNiepusty(d.Data, d.Data3), dzien);
    KopiujTekstSprawdzony(Tekst(r, sdk::prom::kFirstHour), PierwszyNiepusty(d.DataOdCzas, d.Data3OdCzas), dzien);
    KopiujTekstSprawdzony(Tekst(r, sdk::prom::kLastDay), PierwszyNiepusty(d.Data2, d.Data4), dzien);
    KopiujTekstSprawdzony(Tekst(r, sdk::prom::kLastHour), PierwszyNiepusty(d.DataDoCzas, d.Data4DoCzas), dzien);
    KopiujTekstSprawdzony(Tekst(r, sdk::prom::kName), d.NazwaHZC, sdk::prom::kNameWidth);
    KopiujTekstSprawdzony(Tekst(r, sdk::prom::kDocumentType), d.TypDok, sdk::prom::kDocumentTypeWidth);

    // Stored not live: StworzCennik makes it live once its items are whole.
    UstawPole<std::int16_t>(r, sdk::prom::kStatus, kStatusZastapiony);
    UstawPole<std::int16_t>(r, sdk::prom::kKind, kRodzajListy);
    UstawPole<std::uint32_t>(r, sdk::prom::kFlags, Pole<std::uint32_t>(r, sdk::prom::kFlags) | kFlagaListy);
    std::uint8_t* bity = r + sdk::prom::kWarehouses;
    std::memset(bity, 0, sdk::prom::kWarehouseBytes);
    for (int n = 0; n < velmoran::kLiczbaMagazynow; ++n)
        modyfikujBityZaznaczen(bity, Konfiguracja.magazyny[n] != 0 ? n : -1);

    // A header without the host's date, shop text or time would name another
    // creation than this one: such a header is not stored. What the host
    // wrote is looked at, not what its text services answer.
    current_date_text(Tekst(r, sdk::prom::kCreatedDate));
    bool zHosta = r[sdk::prom::kCreatedDate] != 0;
    // Bounded to its 5 bytes: a longer host text would run into the name.
    if (const char* info = host_info_record()) {
        std::strncpy(Tekst(r, sdk::prom::kShopText), info + sdk::prom::kHostInfoText, sdk::prom::kShopTextWidth - 1);
        r[sdk::prom::kShopText + sdk::prom::kShopTextWidth - 1] = 0;
    } else {
        zHosta = false;
    }

    // Two digits of hours, a separator, two digits of minutes.
    char czas[256] = {};
    current_time_text(czas, 0);
    zHosta = zHosta && Cyfra(czas[0]) && Cyfra(czas[1]) && czas[2] != 0 && Cyfra(czas[3]) && Cyfra(czas[4]);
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
    // Any value is the host's stamp, 0 too.
    UstawPole<std::uint32_t>(r, sdk::prom::kStamp, host_stamp());
    // Without a list number no header can be stored, and items filed under
    // list 0 would belong to no list: a failed header step.
    if (Pole<std::int32_t>(r, sdk::prom::kListNumber) == 0 || !zHosta) {
        PokazKomunikat(kBladNaglowka);
        return -1;
    }
    // A path the host did not give is refused by the append itself.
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
    // A path the host did not give is refused by the open.
    char sciezka[kRozmiarSciezki] = {};
    table_file_path(sdk::kFilePriceListItems, &BufPromDok, sciezka,
                    Pole<std::int32_t>(RekProm, sdk::prom::kListNumber));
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
    // What the host could not do ends the items: a list without one of them
    // is not the file's list.
    auto przerwij = [&](const char* tekst) {
        PokazKomunikat(tekst);
        close_indexed_files(1, &wartoscIndeksu, &dane, &indeks);
        return 1;
    };
    if (!towar || !magazyn || !RekPromDok)
        return przerwij(kBladPozycjiHosta);
    // The records the file holds once every item appended is in it.
    std::int32_t oczekiwane = liczbaRekordow;
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
        const PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
        if (pozycja.NrTowaru == 0)
            continue;
        // A price of 0 or less, or a clamped one, would list a wrong price:
        // passed by, and said, as the price change says it.
        if (!velmoran::CenaDoPrzyjecia(pozycja.CenaBrutto) || !velmoran::CenaDoPrzyjecia(pozycja.CenaNetto)) {
            char kod[velmoran::kDlugoscKodu + 1];
            KodDoKomunikatu(pozycja.Kod, kod);
            PokazKomunikatF(kPominietoCene, kod);
            continue;
        }
        std::memset(RekPromDok, 0, sdk::prom_dok::kSize);
        *towar = pozycja.NrTowaru;
        *magazyn = pozycja.NrMagazynu;
        if (goods_record(kCzytajTowar, 0) == 0)
            continue;
        // Its answer is not the host's word on the item: the mark at 658 is.
        namespace p = sdk::prom;
        fill_price_list_item(
            RekPromDok, RekK9, Slowo16(n, p::kKind), Slowo16(n, p::kFillValue2), Slowo32(n, p::kFillValue3),
            Pole<unsigned long long>(n, p::kFillValue4), *magazyn, Slowo32(n, p::kFillValue6),
            Slowo32(n, p::kFillValue7), Slowo16(n, p::kFillValue8), Slowo32(n, p::kFillValue9),
            Slowo32(n, p::kFillValue10), n + p::kFillValue11, Slowo32(n, p::kFillValue12), Slowo16(n, p::kFillValue13),
            reinterpret_cast<const char*>(n + p::kName), reinterpret_cast<const char*>(n + p::kDocumentType), 1,
            Slowo32(n, p::kFillValue17), Slowo16(n, p::kFillValue18), Slowo32(n, p::kFillValue19),
            Slowo32(n, p::kFillValue20), Slowo32(n, p::kFillValue21), 1, n + p::kFillValue23, n + p::kFillValue24);
        UstawPole<double>(RekPromDok, sdk::prom_dok::kGross, pozycja.CenaBrutto);
        UstawPole<double>(RekPromDok, sdk::prom_dok::kNet, pozycja.CenaNetto);
        if (Pole<std::int16_t>(RekPromDok, sdk::prom_dok::kListed) == 0)
            continue;
        if (Nowy_rekord(dane, indeks, &wartoscIndeksu, &liczbaRekordow, "", sdk::kFilePriceListItems, BufPromDok, 0,
                        kDopiszPozycje) == 0)
            return przerwij(kBladPozycji);
        ++oczekiwane;
    }
    // What these two answer is not defined: the items file opened again
    // tells what it holds.
    finish_appending(dane, indeks, BufPromDok, &liczbaRekordow, 0, 1);
    close_indexed_files(1, &wartoscIndeksu, &dane, &indeks);
    std::int32_t zapisane = -1;
    void* sprawdzany = OtworzStrumienTabeli(sdk::kFilePriceListItems, sciezka, BufPromDok, &zapisane);
    if (!sprawdzany) {
        PokazKomunikat(kBladPlikuPozycji);
        return 1;
    }
    close_table_file(kStatusZapisu, 0, &sprawdzany, 0);
    if (zapisane != oczekiwane) {
        PokazKomunikat(kBladPozycjiHosta);
        return 1;
    }
    return 0;
}
