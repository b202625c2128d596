// Special price lists: a promotion file becomes a list header of the host
// (older lists of its name superseded) and one list item per recognised
// goods. A list the host's failures keep from being whole is withdrawn and
// the older lists get their statuses back, as far as the host lets them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/BuforRekordu.h"
#include "host/OtworzPlik.h"
#include "host/RamkaSprzatania.h"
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
constexpr auto kBladPozycjiHosta =
    sdk::mazovia("Nie udało się utworzyć wszystkich pozycji cennika specjalnego (StworzTowCennSpec)!");
constexpr auto kBladOznaczania =
    sdk::mazovia("Nie udało się oznaczyć poprzednich cenników specjalnych \x02%s\x01: nowy cennik nie został dodany!");
constexpr auto kPominietoCene =
    sdk::mazovia("Towaru o indeksie \x02%s\x01 nie dodano do cennika specjalnego: jego cena nie jest do przyjęcia!");
constexpr auto kNiepelnyDokument =
    sdk::mazovia("Plik nie został wczytany lub rozpoznany w całości: cennik specjalny nie został dodany!");
constexpr auto kWycofano = sdk::mazovia("Niepełny cennik specjalny nr %d został wycofany (status 1).");
constexpr auto kNieWycofano = sdk::mazovia(
    "Nie udało się wycofać niepełnego cennika specjalnego nr %d: zastąpi go ponowny import pliku!");
constexpr auto kNiePrzywrocono = sdk::mazovia(
    "Nie udało się przywrócić statusu poprzednich cenników specjalnych \x02%s\x01: ponowny import pliku je "
    "zastąpi!");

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

// copy_text, or the same bounded copy here when the host's fails: a header
// field is never left empty for a failed copy.
void KopiujTekst(char* cel, const char* zrodlo, int najwiecej) {
    if (copy_text(cel, zrodlo, najwiecej))
        return;
    int n = 0;
    for (; n < najwiecej && zrodlo[n]; ++n)
        cel[n] = zrodlo[n];
    cel[n] = '\0';
}

// The list's name as it is stored: at most 60 characters.
struct NazwaCennika {
    char tekst[sdk::prom::kNameWidth + 1] = {};
    explicit NazwaCennika(const char* nazwa) {
        for (int i = 0; i < sdk::prom::kNameWidth && nazwa[i]; ++i)
            tekst[i] = nazwa[i];
    }
};

// The name of the record in the buffer, terminated within its field.
bool TaSamaNazwa(const std::uint8_t* rekord, const char* nazwa) {
    char zapisana[sdk::prom::kNameWidth + 1] = {};
    std::memcpy(zapisana, rekord + sdk::prom::kName, sdk::prom::kNameWidth);
    return text_compare(zapisana, nazwa) == 0;
}

void ZwolnijOznaczone(void* o) {
    auto* obiekt = static_cast<CImpVelmoranCen*>(o);
    if (obiekt->Oznaczone)
        mem_free(obiekt->Oznaczone);
    obiekt->Oznaczone = nullptr;
    obiekt->IloscOznaczonych = obiekt->PojemnoscOznaczonych = 0;
}

// Keeps one record's former status; false when the host gave no memory.
bool ZapamietajOznaczenie(CImpVelmoranCen& o, std::int32_t rekord, std::int16_t status) {
    if (o.IloscOznaczonych >= o.PojemnoscOznaczonych) {
        constexpr std::int32_t kPrzyrost = 16;
        if (o.PojemnoscOznaczonych > (0x7fffffff / 8) - kPrzyrost)
            return false;
        void* blok = o.Oznaczone;
        void* nowy = mem_realloc(&blok, static_cast<unsigned>(o.PojemnoscOznaczonych + kPrzyrost) * 8u);
        if (!nowy)
            return false;
        o.Oznaczone = static_cast<std::int32_t*>(nowy);
        o.PojemnoscOznaczonych += kPrzyrost;
    }
    o.Oznaczone[2 * o.IloscOznaczonych] = rekord;
    o.Oznaczone[2 * o.IloscOznaczonych + 1] = status;
    ++o.IloscOznaczonych;
    return true;
}

// After a list that was not made whole: list `numer` (0: none was stored)
// gets status 1, so that no part of a list passes for the list, and the
// older lists the marking superseded get their former statuses back. Each
// failure is said; what is left the next import of the file repairs, for
// it supersedes every list of the name and makes the list anew.
void PrzywrocCenniki(CImpVelmoranCen& o, std::int32_t numer) {
    if (numer == 0 && o.IloscOznaczonych == 0)
        return;
    const NazwaCennika nazwa(o.Dokument.NazwaHZC);
    char sciezka[kRozmiarSciezki] = {};
    void* bufor = nullptr;
    std::int32_t liczbaRekordow = 0;
    void* strumien = nullptr;
    if (table_file_path(sdk::kFilePriceLists, &bufor, sciezka, 0) != 0)
        strumien = OtworzStrumienTabeli(sdk::kFilePriceLists, sciezka, bufor, &liczbaRekordow);
    std::uint8_t* rekord = DaneRekordu(bufor);
    bool wycofany = numer == 0, przywrocone = true;
    if (strumien && rekord) {
        // The new header was appended last: sought from the end.
        for (std::int32_t i = liczbaRekordow - 1; !wycofany && i >= 0; --i) {
            if (read_record(0, i, bufor, 0, strumien) == 0)
                break;
            if (Pole<std::int32_t>(rekord, sdk::prom::kListNumber) != numer)
                continue;
            UstawPole<std::int16_t>(rekord, sdk::prom::kStatus, kStatusZastapiony);
            wycofany = write_record(0, i, bufor, 0, strumien) != 0;
            break;
        }
        for (std::int32_t k = 0; k < o.IloscOznaczonych; ++k) {
            const std::int32_t i = o.Oznaczone[2 * k];
            const auto dawny = static_cast<std::int16_t>(o.Oznaczone[2 * k + 1]);
            // Only a record that still is a list of the name: superseded, or
            // still at its former status when its mark was not written.
            bool oddany = read_record(0, i, bufor, 0, strumien) != 0 && TaSamaNazwa(rekord, nazwa.tekst);
            const auto teraz = oddany ? Pole<std::int16_t>(rekord, sdk::prom::kStatus) : 0;
            if (oddany && teraz == kStatusZastapiony) {
                UstawPole<std::int16_t>(rekord, sdk::prom::kStatus, dawny);
                oddany = write_record(0, i, bufor, 0, strumien) != 0;
            } else if (oddany) {
                oddany = teraz == dawny;
            }
            przywrocone = przywrocone && oddany;
        }
    } else {
        przywrocone = o.IloscOznaczonych == 0;
    }
    if (strumien && close_table_file(1, 0, &strumien, 0) == 0) {
        wycofany = numer == 0;
        przywrocone = o.IloscOznaczonych == 0;
    }
    if (numer != 0)
        PokazKomunikatF(wycofany ? kWycofano : kNieWycofano, numer);
    if (!przywrocone)
        PokazKomunikatF(kNiePrzywrocono, nazwa.tekst);
}
}  // namespace

int CImpVelmoranCen::StworzCennik() {
    // The list tables' buffers are had for a promotion command only;
    // without them no header can be built, and older lists marked then
    // would be superseded by nothing.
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
    ZwolnijOznaczone(this);
    // A structured exception that leaves the command (a fault in the
    // bit-set's guard) gives the older lists back, withdraws a list stored
    // without its items and takes the memory, as a failure would.
    struct Stan {
        CImpVelmoranCen* obiekt;
        std::int32_t zapisany;  // the list whose header is stored; 0: none
    } stan{this, 0};
    RamkaSprzatania ramka(
        [](void* s) {
            auto* st = static_cast<Stan*>(s);
            PrzywrocCenniki(*st->obiekt, st->zapisany);
            ZwolnijOznaczone(st->obiekt);
        },
        &stan);
    int wynik = 0;
    if (OznaczPoprzednieCenniki() != 0) {
        PokazKomunikatF(kBladOznaczania, NazwaCennika(Dokument.NazwaHZC).tekst);
        PrzywrocCenniki(*this, 0);
        wynik = 1;
    } else if (StworzCennikSpec() != 0) {
        PrzywrocCenniki(*this, 0);
        wynik = 1;
    } else {
        // RekProm holds the header: its number names the list.
        stan.zapisany = Pole<std::int32_t>(RekProm, sdk::prom::kListNumber);
        if (StworzTowCennSpec() != 0) {
            PrzywrocCenniki(*this, stan.zapisany);
            wynik = 1;
        }
    }
    ZwolnijOznaczone(this);
    return wynik;
}

int CImpVelmoranCen::OznaczPoprzednieCenniki() {
    progress_begin(kWidokCennikow);
    // A shop without lists has none to supersede, and its file 931 is not
    // made for a walk over nothing: a list that then fails leaves no file.
    const std::int32_t nastepny = next_record_number(sdk::kFilePriceLists);
    if (nastepny == 0)
        return -1;
    if (nastepny == 1) {
        progress_end();
        return 0;
    }
    char sciezka[kRozmiarSciezki] = {};
    void* bufor = nullptr;
    table_file_path(sdk::kFilePriceLists, &bufor, sciezka, 0);
    std::int32_t liczbaRekordow = 0;
    void* strumien = OtworzStrumienTabeli(sdk::kFilePriceLists, sciezka, bufor, &liczbaRekordow);
    if (!strumien)
        return -1;
    // The stored name holds at most 60 characters: the file's name is
    // compared as it would be stored, so a long name meets its own lists.
    const NazwaCennika nazwa(Dokument.NazwaHZC);
    std::uint8_t* rekord = DaneRekordu(bufor);
    int status = rekord ? 1 : 0;
    for (std::int32_t i = 0; i < liczbaRekordow && status != 0; ++i) {
        progress_step(i, liczbaRekordow);
        progress_tick(0);
        status = read_record(0, i, bufor, 0, strumien);
        if (status == 0)
            continue;
        const auto dawny = Pole<std::int16_t>(rekord, sdk::prom::kStatus);
        if (TaSamaNazwa(rekord, nazwa.tekst) && dawny != kStatusZastapiony) {
            // A status that could not be given back is not changed.
            if (!ZapamietajOznaczenie(*this, i, dawny)) {
                status = 0;
                continue;
            }
            UstawPole<std::int16_t>(rekord, sdk::prom::kStatus, kStatusZastapiony);
            status = write_record(0, i, bufor, 0, strumien);
        }
    }
    const int zamkniety = close_table_file(status, 0, &strumien, 0);
    progress_end();
    // A walk that ended early left lists of the name unmarked; a failed close
    // may have lost a mark. Either way the older lists are not all superseded.
    if (status == 0 || (zamkniety == 0 && IloscOznaczonych > 0))
        return -1;
    return 0;
}

int CImpVelmoranCen::StworzCennikSpec() {
    std::uint8_t* r = RekProm;
    std::memset(r, 0, sdk::prom::kSize);
    const DokumentCennika& d = Dokument;
    const int dzien = sdk::prom::kDayWidth;
    KopiujTekst(Tekst(r, sdk::prom::kFirstDay), PierwszyNiepusty(d.Data, d.Data3), dzien);
    KopiujTekst(Tekst(r, sdk::prom::kFirstHour), PierwszyNiepusty(d.DataOdCzas, d.Data3OdCzas), dzien);
    KopiujTekst(Tekst(r, sdk::prom::kLastDay), PierwszyNiepusty(d.Data2, d.Data4), dzien);
    KopiujTekst(Tekst(r, sdk::prom::kLastHour), PierwszyNiepusty(d.DataDoCzas, d.Data4DoCzas), dzien);
    KopiujTekst(Tekst(r, sdk::prom::kName), d.NazwaHZC, sdk::prom::kNameWidth);
    KopiujTekst(Tekst(r, sdk::prom::kDocumentType), d.TypDok, sdk::prom::kDocumentTypeWidth);

    UstawPole<std::int16_t>(r, sdk::prom::kStatus, kStatusNowy);
    UstawPole<std::int16_t>(r, sdk::prom::kKind, kRodzajListy);
    UstawPole<std::uint32_t>(r, sdk::prom::kFlags, Pole<std::uint32_t>(r, sdk::prom::kFlags) | kFlagaListy);
    std::uint8_t* bity = r + sdk::prom::kWarehouses;
    std::memset(bity, 0, sdk::prom::kWarehouseBytes);
    for (int n = 0; n < velmoran::kLiczbaMagazynow; ++n)
        modyfikujBityZaznaczen(bity, Konfiguracja.magazyny[n] != 0 ? n : -1);

    // A header without the host's date, shop text, time or stamp would name
    // another creation than this one: such a header is not stored.
    bool zHosta = current_date_text(Tekst(r, sdk::prom::kCreatedDate)) != nullptr;
    // Bounded to its 5 bytes: a longer host text would run into the name.
    if (const char* info = host_info_record()) {
        std::strncpy(Tekst(r, sdk::prom::kShopText), info + sdk::prom::kHostInfoText, sdk::prom::kShopTextWidth - 1);
        r[sdk::prom::kShopText + sdk::prom::kShopTextWidth - 1] = 0;
    } else {
        zHosta = false;
    }

    char czas[256] = {};
    zHosta = current_time_text(czas, 0) != nullptr && zHosta;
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
    // 0 is the service's failure answer.
    const unsigned stempel = host_stamp();
    UstawPole<std::uint32_t>(r, sdk::prom::kStamp, stempel);
    // Without a list number no header can be stored, and items filed under
    // list 0 would belong to no list: a failed header step.
    if (Pole<std::int32_t>(r, sdk::prom::kListNumber) == 0 || stempel == 0 || !zHosta) {
        PokazKomunikat(kBladNaglowka);
        return -1;
    }
    char sciezka[kRozmiarSciezki] = {};
    if (table_file_path(sdk::kFilePriceLists, &BufProm, sciezka, 0) == 0 ||
        Nowy_rekord(nullptr, nullptr, nullptr, nullptr, sciezka, sdk::kFilePriceLists, BufProm, 0, kDopiszNaglowek) ==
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
    const bool sciezkaJest = table_file_path(sdk::kFilePriceListItems, &BufPromDok, sciezka,
                                             Pole<std::int32_t>(RekProm, sdk::prom::kListNumber)) != 0;
    RekPromDok = DaneRekordu(BufPromDok);

    std::int32_t liczbaRekordow = 0;
    if (sciezkaJest)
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
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i) {
        const PozycjaDokumentu& pozycja = Dokument.Pozycje[i];
        if (pozycja.NrTowaru == 0)
            continue;
        // A price of 0 or less, or a clamped one, would list a wrong price:
        // passed by, and said, as the price change says it.
        if (!velmoran::CenaDoPrzyjecia(pozycja.CenaBrutto) || !velmoran::CenaDoPrzyjecia(pozycja.CenaNetto)) {
            char kod[sizeof pozycja.Kod];
            std::memcpy(kod, pozycja.Kod, sizeof kod);
            kod[sizeof kod - 1] = '\0';
            PokazKomunikatF(kPominietoCene, kod);
            continue;
        }
        std::memset(RekPromDok, 0, sdk::prom_dok::kSize);
        *towar = pozycja.NrTowaru;
        *magazyn = pozycja.NrMagazynu;
        if (goods_record(kCzytajTowar, 0) == 0)
            continue;
        // The host answers 0 when it did not fill the item at all; an item
        // it merely does not list it answers 1 and leaves unmarked.
        if (fill_price_list_item(RekPromDok, RekK9, Slowo16(n, 117), Slowo16(n, 119), Slowo32(n, 121),
                                 Pole<unsigned long long>(n, 125), *magazyn, Slowo32(n, 766), Slowo32(n, 770),
                                 Slowo16(n, 774), Slowo32(n, 741), Slowo32(n, 745), n + 720, Slowo32(n, 760),
                                 Slowo16(n, 764), reinterpret_cast<const char*>(n + sdk::prom::kName),
                                 reinterpret_cast<const char*>(n + sdk::prom::kDocumentType), 1, Slowo32(n, 737),
                                 Slowo16(n, 714), Slowo32(n, 716), Slowo32(n, 706), Slowo32(n, 710), 1, n + 636,
                                 n + 367) == 0)
            return przerwij(kBladPozycjiHosta);
        UstawPole<double>(RekPromDok, sdk::prom_dok::kGross, pozycja.CenaBrutto);
        UstawPole<double>(RekPromDok, sdk::prom_dok::kNet, pozycja.CenaNetto);
        if (Pole<std::int16_t>(RekPromDok, sdk::prom_dok::kListed) == 0)
            continue;
        if (Nowy_rekord(dane, indeks, &wartoscIndeksu, &liczbaRekordow, "", sdk::kFilePriceListItems, BufPromDok, 0,
                        kDopiszPozycje) == 0)
            return przerwij(kBladPozycji);
    }
    if (finish_appending(dane, indeks, BufPromDok, &liczbaRekordow, 0, 1) == 0)
        return przerwij(kBladPozycjiHosta);
    // A close that failed may not have kept what was appended.
    if (close_indexed_files(1, &wartoscIndeksu, &dane, &indeks) == 0) {
        PokazKomunikat(kBladPozycjiHosta);
        return 1;
    }
    return 0;
}
