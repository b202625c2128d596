//===- ImportKatalogu.cpp - The directory import --------------------------===//
//
// The directory import: every file of the input directory read as a price
// file, recognised, applied and moved into the archive directory.
//
//===----------------------------------------------------------------------===//
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "CImpVelmoranCen.h"
#include "KopiowaniePliku.h"
#include "host/BuforRekordu.h"
#include "host/OtworzPlik.h"
#include "host/RamkaSprzatania.h"
#include "host/TablicaFunkcjiHosta.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kBrakPlikow = sdk::mazovia("Brak plików we wskazanym folderze!");
constexpr auto kBladBuforow = sdk::mazovia("Błąd operacji dyskowej w ImportujDokumentyZKatalogu!");
constexpr auto kBladOtwarcia = sdk::mazovia("Błąd otwarcia pliku:%s");
constexpr auto kBladOdczytu = sdk::mazovia("Nie udało się wczytać całego pliku, pozostaje w katalogu:\n%s");
constexpr auto kBladArchiwum = sdk::mazovia("Nie można przenieść pliku do archiwum!\n%s");
constexpr auto kBladUsuniecia = sdk::mazovia("Nie udało się usunąć pliku z katalogu wejściowego!\n%s");
constexpr auto kNieZastosowano =
    sdk::mazovia("Cennik z pliku nie został zastosowany w całości, plik pozostaje w katalogu:\n%s");
constexpr auto kNiepelny = sdk::mazovia(
    "Plik nie został wczytany lub przeszukany w całości: cennik nie został zastosowany, plik pozostaje w "
    "katalogu:\n%s");
constexpr auto kZniknal =
    sdk::mazovia("Pliku nie ma już w katalogu wejściowym; nie został przeniesiony do archiwum:\n%s");
constexpr auto kZniknalPoKopii =
    sdk::mazovia("Pliku nie ma już w katalogu wejściowym; jego kopia jest w archiwum:\n%s");
constexpr auto kListaPrzerwana =
    sdk::mazovia("Nie udało się przejrzeć wszystkich plików katalogu; pozostałe czekają w nim na następny import:\n%s");

constexpr char kWzorListy[] = "%s\\*.*";
constexpr char kWzorWejscia[] = "%s\\%s";
constexpr char kWzorArchiwum[] = "%s_arch\\%s";
// Working limits in characters; one byte more holds the NUL.
constexpr int kSciezkaWejscia = 259;
constexpr int kSciezkaArchiwum = 511;
constexpr int kZnacznikCalosci = 255;  // table_buffer_clear argument

// Formats a path into cel of N bytes. False when it would pass N - 1
// characters: a cut path could name another file, so it is never used.
template <std::size_t N>
bool ZbudujSciezke(char (&cel)[N], const char* wzor, ...) {
    va_list argumenty;
    va_start(argumenty, wzor);
    int n = std::vsnprintf(cel, N, wzor, argumenty);
    va_end(argumenty);
    return n >= 0 && static_cast<std::size_t>(n) < N;
}

// The names of the listed files that stayed in the input directory, in
// listing order, as a count and an FNV-1a hash.
struct Pozostawione {
    std::int32_t liczba = 0;
    std::uint32_t skrot = 2166136261u;
    void Dodaj(const char* nazwa) {
        ++liczba;
        for (const char* z = nazwa;; ++z) {
            skrot = (skrot ^ static_cast<unsigned char>(*z)) * 16777619u;
            if (*z == '\0')
                break;
        }
    }
};

// The host's find-files object in storage of this function, destroyed on
// every way out, a structured exception's too.
class ObiektSzukania {
public:
    ObiektSzukania()
        : obiekt_(find_object_create(pamiec_)),
          ramka_(
              [](void* o) {
                  if (void* obiekt = static_cast<ObiektSzukania*>(o)->obiekt_)
                      find_object_destroy(obiekt);
              },
              this) {}
    ~ObiektSzukania() {
        if (obiekt_)
            find_object_destroy(obiekt_);
    }
    ObiektSzukania(const ObiektSzukania&) = delete;
    ObiektSzukania& operator=(const ObiektSzukania&) = delete;
    void* obiekt() const { return obiekt_; }
    // The name of the entry found, terminated within the host's field.
    void Nazwa(char (&cel)[sdk::find_object::kNameWidth]) const {
        std::memcpy(cel, static_cast<const char*>(obiekt_) + sdk::find_object::kName, sizeof cel);
        cel[sizeof cel - 1] = '\0';
    }

private:
    alignas(8) unsigned char pamiec_[sdk::find_object::kSize] = {};
    void* obiekt_;
    RamkaSprzatania ramka_;
};
}  // namespace

void CImpVelmoranCen::ImportujDokumentyZKatalogu(const char* typ) {
    ObiektSzukania szukanie;
    // Indexes are kept from file to file of one command, never into another.
    IndeksyKomendy.Zwolnij();
    if (WczytajKonfiguracje() != 0)
        return;
    // An empty directory would list the root of the drive and remove every
    // file found there: the default directory takes its place for this
    // command, and the file stays as it is.
    if (Konfiguracja.katalog[0] == '\0' && UstawDomyslnyKatalog() != 0)
        return;
    if (PrzygotujBuforyTabel(typ) != 0)
        return;
    char wzor[kSciezkaWejscia + 1];
    if (!szukanie.obiekt() || !ZbudujSciezke(wzor, kWzorListy, Konfiguracja.katalog) ||
        find_first(wzor, szukanie.obiekt(), 0) != 0) {
        PokazKomunikat(kBrakPlikow);
        return;
    }
    Pozostawione pozostawione;
    do {
        char nazwa[sdk::find_object::kNameWidth];
        szukanie.Nazwa(nazwa);
        char sciezka[kSciezkaWejscia + 1];
        bool przeniesiony = false;
        if (ZbudujSciezke(sciezka, kWzorWejscia, Konfiguracja.katalog, nazwa))
            przeniesiony = ImportujJedenPlik(sciezka, nazwa, typ);
        else
            PokazKomunikatF(kBladOtwarcia, sciezka);
        if (!przeniesiony)
            pozostawione.Dodaj(nazwa);
    } while (find_next(szukanie.obiekt()) == 0);
    find_close(szukanie.obiekt());
    // The host answers the listing's end as it answers a failed step. The
    // directory then holds only the files left in it, in the same order:
    // one more is a file the listing never gave, one fewer a listing that
    // cannot be trusted to its end.
    Pozostawione teraz;
    if (find_first(wzor, szukanie.obiekt(), 0) == 0) {
        do {
            char nazwa[sdk::find_object::kNameWidth];
            szukanie.Nazwa(nazwa);
            if (teraz.liczba == pozostawione.liczba) {
                ++teraz.liczba;
                break;
            }
            teraz.Dodaj(nazwa);
        } while (find_next(szukanie.obiekt()) == 0);
        find_close(szukanie.obiekt());
    }
    if (teraz.liczba != pozostawione.liczba || teraz.skrot != pozostawione.skrot)
        PokazKomunikatF(kListaPrzerwana, Konfiguracja.katalog);
}

int CImpVelmoranCen::PrzygotujBuforyTabel(const char* typ) {
    if (std::strcmp(typ, velmoran::kTypPromocja) == 0) {
        BufProm = table_buffer(sdk::kTablePriceLists);
        BufPromDok = table_buffer(sdk::kTablePriceListItems);
        if (!BufProm || !BufPromDok) {
            PokazKomunikat(kBladBuforow);
            return 1;
        }
        table_buffer_clear(BufProm, kZnacznikCalosci);
        table_buffer_clear(BufPromDok, kZnacznikCalosci);
        RekProm = DaneRekordu(BufProm);
        RekPromDok = DaneRekordu(BufPromDok);
    }
    BufK9 = table_buffer(sdk::kTableGoods);
    if (!BufK9) {
        PokazKomunikat(kBladBuforow);
        return 1;
    }
    table_buffer_clear(BufK9, kZnacznikCalosci);
    RekK9 = DaneRekordu(BufK9);
    return 0;
}

int CImpVelmoranCen::ImportujPlik(const char* sciezka, const char* nazwaPliku, const char* typ) {
    ImportujJedenPlik(sciezka, nazwaPliku, typ);
    return 1;
}

bool CImpVelmoranCen::ImportujJedenPlik(const char* sciezka, const char* nazwaPliku, const char* typ) {
    WyczyscDokument();
    PlikImportu = OtworzWspolny(sciezka, "rb");
    if (!PlikImportu) {
        // Nothing of it was read: it stays where it is, for the next import.
        PokazKomunikatF(kBladOtwarcia, sciezka);
        return false;
    }
    bool calosc = WczytajTrescPliku(typ);
    // A read that stopped before the file's end is no end of the file: its
    // items and its type are not all known, so nothing of it is applied.
    bool doKonca = !calosc || std::feof(static_cast<std::FILE*>(PlikImportu)) != 0;
    file_close(PlikImportu);
    PlikImportu = nullptr;
    if (!doKonca || NieodczytanaLinia) {
        PokazKomunikatF(kBladOdczytu, sciezka);
        return false;
    }
    // Another command's file, or one that names no type (a note, a table of
    // the shop): not this command's, left as it is. Its items need not come
    // first: the type it ends with decides.
    if (!calosc || std::strcmp(Dokument.TypDok, typ) != 0)
        return false;
    RozpoznajTowaryNaMag(nazwaPliku);
    // Part of a file applied would pass for all of it once archived: a file
    // not searched whole, or whose new goods the host did not take, is not
    // applied and stays for the next import.
    if (Dokument.Niepelny) {
        PokazKomunikatF(kNiepelny, sciezka);
        return false;
    }
    // A price not written, or a special price list not made whole: the file
    // stays for the next import, which applies it again.
    if (ZastosujCennik(typ) != 0) {
        PokazKomunikatF(kNieZastosowano, sciezka);
        return false;
    }
    return ArchiwizujPlik(sciezka, nazwaPliku);
}

bool CImpVelmoranCen::ArchiwizujPlik(const char* sciezka, const char* nazwaPliku) {
    char archiwum[kSciezkaArchiwum + 1];
    if (!ZbudujSciezke(archiwum, kWzorArchiwum, Konfiguracja.katalog, nazwaPliku)) {
        PokazKomunikatF(kBladArchiwum, sciezka);
        return false;
    }
    make_directory_path(archiwum);
    // The copy is written over an archived file of the same name, never
    // after removing it: the archive keeps the latest file of each name, and
    // an older copy goes only when a new one takes its place. Another import
    // of the same directory may have archived this very file meanwhile: a
    // copy that cannot start (its input gone) leaves that one as it is.
    // A file gone from the input directory has left it all the same.
    bool uciety = false;
    if (KopiujPlik(sciezka, archiwum, &uciety) == velmoran::kKopiaNieudana) {
        // A cut copy would pass for the archived file; this copy cut it, so
        // no older whole one is there any more.
        if (uciety)
            UsunPlik(archiwum);
        const bool jest = PlikIstnieje(sciezka);
        PokazKomunikatF(jest ? kBladArchiwum : kZniknal, sciezka);
        return !jest;
    }
    // Removed only now that its copy is whole.
    if (UsunPlik(sciezka) != 0) {
        const bool jest = PlikIstnieje(sciezka);
        PokazKomunikatF(jest ? kBladUsuniecia : kZniknalPoKopii, sciezka);
        return !jest;
    }
    return true;
}
