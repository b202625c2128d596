// Reading and writing the configuration record, and its default directory.
#include <cstring>

#include "host/OtworzPlik.h"
#include "import/KopiowaniePliku.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kBrakOdczytu =
    sdk::mazovia("Nie można otworzyć pliku konfiguracynego do odczytu!\nOperacja niekompletna!");
constexpr auto kBladCzytania = sdk::mazovia("Błąd podczas czytania konfiguracji!\nOperacja niekompletna!");
constexpr auto kBrakZapisu = sdk::mazovia("Nie można otworzyć pliku konfiguracji do zapisu!");
constexpr auto kBladZapisu =
    sdk::mazovia("Błąd zapisu pliku konfiguracji!\nKonfiguracja nie została zapisana!");
constexpr auto kKatalogZaDlugi = sdk::mazovia(
    "Domyślny katalog cenników jest dłuższy niż 100 znaków!\nKatalog nie został ustawiony!");
constexpr auto kKatalogNieznany =
    sdk::mazovia("Nie można ustalić domyślnego katalogu cenników!\nKatalog nie został ustawiony!");

constexpr const char kPodkatalog[] = "VelmoranCenniki\\";
// path_append takes no size, so the default is built where any data
// directory that could still give a valid default fits with room to spare.
constexpr std::size_t kRoboczaSciezka = 1024;
constexpr const char kRozszerzenieTymczasowe[] = ".tmp";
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
        // Texts end within their fields whatever the file holds: a directory
        // must not run on into the new-goods block and every path built on it.
        Konfiguracja.katalog[sizeof Konfiguracja.katalog - 1] = '\0';
        Konfiguracja.nazwaMagNowych[sizeof Konfiguracja.nazwaMagNowych - 1] = '\0';
        file_close(plik);
        return 0;
    }
    PokazKomunikat(kBladCzytania);
    std::memset(&Konfiguracja, 0, sizeof Konfiguracja);
    UstawDomyslnyKatalog();
    file_close(plik);
    return 1;
}

int CImpVelmoranCen::ZapiszKonfiguracje() {
    // Written beside the file, then moved over it in one step: a write that
    // fails part way leaves the old settings whole, never a cut file.
    const char* dane = data_directory();
    char sciezka[kRoboczaSciezka], tymczasowa[kRoboczaSciezka];
    std::size_t dlugosc = dane ? std::strlen(dane) : 0;
    if (!dane || dlugosc + std::strlen(velmoran::kPlikKonfiguracji) + sizeof kRozszerzenieTymczasowe + 1 >
                     kRoboczaSciezka) {
        PokazKomunikat(kBrakZapisu);
        return 0;
    }
    std::memcpy(sciezka, dane, dlugosc);
    if (dlugosc == 0 || sciezka[dlugosc - 1] != '\\')
        sciezka[dlugosc++] = '\\';
    std::strcpy(sciezka + dlugosc, velmoran::kPlikKonfiguracji);
    std::strcpy(tymczasowa, sciezka);
    std::strcat(tymczasowa, kRozszerzenieTymczasowe);
    void* plik = OtworzStrumien(tymczasowa, "wb");
    if (!plik) {
        UsunPlik(tymczasowa);  // made, perhaps, by an open that failed after it
        PokazKomunikat(kBrakZapisu);
        return 0;
    }
    // A short write or a failed close loses the settings: say so.
    bool zapisane = file_write(&Konfiguracja, sizeof Konfiguracja, 1, plik) == 1;
    zapisane = file_close(plik) == 0 && zapisane;
    zapisane = zapisane && ZastapPlik(tymczasowa, sciezka) == 0;
    if (!zapisane) {
        UsunPlik(tymczasowa);
        PokazKomunikat(kBladZapisu);
        return 0;
    }
    return 1;
}

// 0: katalog holds the default and the directory was asked for; 1: refused
// after a message, katalog and every other field untouched.
int CImpVelmoranCen::UstawDomyslnyKatalog() {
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
    if (!path_append(sciezka, kPodkatalog)) {
        PokazKomunikat(kKatalogNieznany);
        return 1;
    }
    sciezka[sizeof sciezka - 1] = '\0';
    if (std::strlen(sciezka) > static_cast<std::size_t>(velmoran::kDlugoscKatalogu)) {
        PokazKomunikat(kKatalogZaDlugi);
        return 1;
    }
    std::strcpy(Konfiguracja.katalog, sciezka);
    make_directory_path(Konfiguracja.katalog);
    return 0;
}
