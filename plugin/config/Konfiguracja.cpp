//===- Konfiguracja.cpp - Reading and writing the configuration -----------===//
//
// Reading and writing the configuration record, and its default directory.
//
//===----------------------------------------------------------------------===//
#include <cstring>

#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kBrakOdczytu =
    sdk::mazovia("Nie można otworzyć pliku konfiguracynego do odczytu!\nOperacja niekompletna!");
constexpr auto kBladCzytania = sdk::mazovia("Błąd podczas czytania konfiguracji!\nOperacja niekompletna!");
constexpr auto kBrakZapisu = sdk::mazovia("Nie można otworzyć pliku konfiguracji do zapisu!");
constexpr auto kBladZapisu = sdk::mazovia("Błąd zapisu pliku konfiguracji!\nKonfiguracja nie została zapisana!");
constexpr auto kKatalogZaDlugi =
    sdk::mazovia("Domyślny katalog cenników jest dłuższy niż 100 znaków!\nKatalog nie został ustawiony!");
constexpr auto kKatalogNiepoprawny =
    sdk::mazovia("Katalog cenników w pliku konfiguracji jest nieprawidłowy!\nOperacja niekompletna!");
constexpr auto kKatalogNieznany =
    sdk::mazovia("Nie można ustalić domyślnego katalogu cenników!\nKatalog nie został ustawiony!");

constexpr const char kPodkatalog[] = "VelmoranCenniki\\";
// path_append takes no size, so the default is built where any data
// directory that could still give a valid default fits with room to spare.
constexpr std::size_t kRoboczaSciezka = 1024;
// Characters no directory name may hold; a '?' or '*' would also turn the
// listing's pattern into another one.
constexpr const char kZnakiZabronione[] = "<>\"|?*";

// Whether katalog as the file holds it names a directory: ended within its
// field (a cut text could name another directory), no control byte, none of
// the forbidden characters, and a ':' only after the drive letter (elsewhere
// it would name a stream of a file).
bool KatalogPoprawny(const char (&katalog)[velmoran::kDlugoscKatalogu + 1]) {
    const void* koniec = std::memchr(katalog, '\0', sizeof katalog);
    if (!koniec)
        return false;
    std::size_t dlugosc = static_cast<std::size_t>(static_cast<const char*>(koniec) - katalog);
    for (std::size_t i = 0; i < dlugosc; ++i) {
        auto znak = static_cast<unsigned char>(katalog[i]);
        if (znak < 0x20 || znak == 0x7F || std::strchr(kZnakiZabronione, znak))
            return false;
        if (znak == ':') {
            auto dysk = static_cast<unsigned char>(katalog[0]);
            bool litera = (dysk >= 'A' && dysk <= 'Z') || (dysk >= 'a' && dysk <= 'z');
            if (i != 1 || !litera)
                return false;
        }
    }
    return true;
}

// 0: katalog holds the default directory (not made here); 1: refused after a
// message, katalog and every other field untouched.
int WpiszDomyslnyKatalog(KonfiguracjaCennikow& konfiguracja) {
    const char* dane = data_directory();
    if (!dane)
        dane = "";
    std::size_t dlugosc = std::strlen(dane);
    if (dlugosc + sizeof kPodkatalog + 1 > kRoboczaSciezka) {
        PokazKomunikat(kKatalogZaDlugi);
        return 1;
    }
    char sciezka[kRoboczaSciezka];
    std::memcpy(sciezka, dane, dlugosc + 1);
    // What path_append answers is not promised; the text it leaves is. One
    // that does not end with the subdirectory is no default: refused rather
    // than taking the data directory itself.
    path_append(sciezka, kPodkatalog);
    sciezka[sizeof sciezka - 1] = '\0';
    const std::size_t wynik = std::strlen(sciezka);
    if (wynik < sizeof kPodkatalog - 1 || std::strcmp(sciezka + wynik - (sizeof kPodkatalog - 1), kPodkatalog) != 0) {
        PokazKomunikat(kKatalogNieznany);
        return 1;
    }
    if (std::strlen(sciezka) > static_cast<std::size_t>(velmoran::kDlugoscKatalogu)) {
        PokazKomunikat(kKatalogZaDlugi);
        return 1;
    }
    std::strcpy(konfiguracja.katalog, sciezka);
    return 0;
}
}  // namespace

int CImpVelmoranCen::WczytajKonfiguracje() {
    std::memset(&Konfiguracja, 0, sizeof Konfiguracja);
    void* plik = OtworzStrumien(velmoran::kPlikKonfiguracji, "rb");
    if (!plik) {
        PokazKomunikat(kBrakOdczytu);
        return 1;
    }
    int przeczytane = file_read(&Konfiguracja, 1, sizeof Konfiguracja, plik);
    if (przeczytane == static_cast<int>(sizeof Konfiguracja)) {
        file_close(plik);
        // The name only shows in a dialog: it is ended within its field.
        Konfiguracja.nazwaMagNowych[sizeof Konfiguracja.nazwaMagNowych - 1] = '\0';
        if (KatalogPoprawny(Konfiguracja.katalog))
            return 0;
        // A damaged directory is never listed, nor its files removed: the
        // import stops, and the dialog offers the default in its place (made
        // only when it is saved). The other fields stay as read; the file is
        // not changed.
        PokazKomunikat(kKatalogNiepoprawny);
        std::memset(Konfiguracja.katalog, 0, sizeof Konfiguracja.katalog);
        WpiszDomyslnyKatalog(Konfiguracja);
        return 1;
    }
    PokazKomunikat(kBladCzytania);
    std::memset(&Konfiguracja, 0, sizeof Konfiguracja);
    UstawDomyslnyKatalog();
    file_close(plik);
    return 1;
}

int CImpVelmoranCen::ZapiszKonfiguracje() {
    // By its bare name, so that it is written where the read finds it. What
    // a failed write or close leaves of the file is the host's; it is said.
    void* plik = OtworzStrumien(velmoran::kPlikKonfiguracji, "wb");
    if (!plik) {
        PokazKomunikat(kBrakZapisu);
        return 0;
    }
    bool zapisane = file_write(&Konfiguracja, sizeof Konfiguracja, 1, plik) == 1;
    zapisane = file_close(plik) == 0 && zapisane;
    if (!zapisane) {
        PokazKomunikat(kBladZapisu);
        return 0;
    }
    return 1;
}

int CImpVelmoranCen::UstawDomyslnyKatalog() {
    if (WpiszDomyslnyKatalog(Konfiguracja) != 0)
        return 1;
    make_directory_path(Konfiguracja.katalog);
    return 0;
}
