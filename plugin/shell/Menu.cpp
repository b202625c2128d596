//===- Menu.cpp - The menu, the option and the notice ---------------------===//
//
// The plug-in's menu record, its command handlers, the option handler and
// the first-install notice.
//
//===----------------------------------------------------------------------===//
#include "Menu.h"

#include <cstdio>
#include <cstring>

#include "Komunikaty.h"
#include "host/RamkaSprzatania.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/mazovia.h"

namespace {

constexpr auto kOpis = sdk::mazovia("VELMORAN\n- Zmiana cen w magazynie\n- Wczytanie cenników");
static_assert(kOpis.dlugosc == 54, "the description is 54 characters long");

constexpr auto kZainstalowano = sdk::mazovia("Zainstalowano wtyczkę do programu:\n%s");
constexpr auto kBrakObiektu =
    sdk::mazovia("Program nie przygotował polecenia wtyczki: polecenie nie zostało wykonane!");

// The menu texts are plain 8-bit texts; the two with "ó" hold it as 0xF3.
const char kTytulMenu[] = " Velmoran ";
const char kPozycja1[] = "~1~ Konfiguracja";
const char kPozycja2[] = "~2~ Import cen do magazyn\xF3w";
const char kPozycja3[] = "~3~ Import cennik\xF3w specjalnych";

const char* const kTekstyPozycji[sdk::menu::kItemSlots] = {kPozycja1, kPozycja2, kPozycja3};
const ObslugaPozycji kObslugiPozycji[sdk::menu::kItemSlots] = {UruchomKonfiguracje, ImportujCenyDoMagazynow,
                                                               ImportujCennikiSpecjalne};
const char kKlawiszePozycji[sdk::menu::kItemSlots] = {'1', '2', '3'};
const std::uint16_t kIdentyfikatoryPozycji[sdk::menu::kItemSlots] = {31044, 31045, 31046};

// Reads "Pytaj"; answers the host's result (0 in the low 16 bits: read).
int CzytajPytaj(std::int32_t& wartosc) {
    return OperacjaIni(velmoran::kPlikIni, sdk::kIniRead, velmoran::kSekcjaIni, velmoran::kKluczPytaj, "%d", &wartosc);
}

void ZapiszPytaj(int wartosc) {
    OperacjaIni(velmoran::kPlikIni, sdk::kIniWrite, velmoran::kSekcjaIni, velmoran::kKluczPytaj, "%d", wartosc);
}

// The import of the documents of one type; the two import commands differ
// in the type alone.
template <const char* Typ>
int ImportujDokumenty(CImpVelmoranCen& obiekt) {
    obiekt.ImportujDokumentyZKatalogu(Typ);
    return 0;
}

// One command on a fresh command object, with the host's command bit held
// for its time unless it was already set. An exception leaves with the bit
// as it is.
int UruchomPolecenie(int (*polecenie)(CImpVelmoranCen&)) {
    alignas(CImpVelmoranCen) unsigned char miejsce[sizeof(CImpVelmoranCen)];
    CImpVelmoranCen* obiekt = CImpVelmoranCen::Zbuduj(miejsce);
    if (!obiekt) {
        PokazKomunikat(kBrakObiektu);
        return 0;
    }
    {
        RamkaSprzatania ramka([](void* o) { static_cast<CImpVelmoranCen*>(o)->~CImpVelmoranCen(); }, obiekt);
        bool ustawiony = false;
        if ((host_state_flags() & sdk::kStateCommandRunning) == 0) {
            set_host_state_flags(sdk::kStateCommandRunning, 1);
            ustawiony = true;
        }
        polecenie(*obiekt);
        if (ustawiony)
            set_host_state_flags(sdk::kStateCommandRunning, 0);
    }
    obiekt->~CImpVelmoranCen();
    return 0;
}

}  // namespace

extern const std::array<char, 55> OpisWtyczki = sdk::tablica<55>(kOpis);

const PodmenuRekord PodmenuWtyczki = {
    0, 3, {}, 0, 7, 0, 7, {}, kTekstyPozycji, kObslugiPozycji, {}, kKlawiszePozycji, kIdentyfikatoryPozycji, 0,
};

const MenuRekord MenuWtyczki = {
    0, 0x40AB, kTytulMenu, static_cast<std::uint16_t>(sdk::kMenuId), 0, 0xFFFFFFFFu, &PodmenuWtyczki,
};

int UruchomKonfiguracje() {
    return UruchomPolecenie([](CImpVelmoranCen& obiekt) { return obiekt.Konfiguruj(); });
}
int ImportujCenyDoMagazynow() { return UruchomPolecenie(ImportujDokumenty<velmoran::kTypZmiana>); }
int ImportujCennikiSpecjalne() { return UruchomPolecenie(ImportujDokumenty<velmoran::kTypPromocja>); }

int PokazOpcjeWtyczki(int) {
    std::int32_t wartosc = 0;
    if ((CzytajPytaj(wartosc) & 0xFFFF) != 0)
        wartosc = 0;
    std::int16_t robocza = static_cast<std::int16_t>(wartosc);
    char tekst[256];
    std::snprintf(tekst, sizeof tekst, "%s", OpisWtyczki.data());
    host_dialog(sdk::kDialogPytaj, &robocza, 0, tekst);
    if (robocza != static_cast<std::int16_t>(wartosc))
        ZapiszPytaj(robocza);
    return 0;
}

int PokazInformacjeOInstalacji() {
    std::int32_t wartosc = 0;
    if ((CzytajPytaj(wartosc) & 0xFFFF) != 0)
        wartosc = 0;
    else if ((wartosc & 0xFFFF) != 0)
        return 0;
    char tekst[512];
    std::snprintf(tekst, sizeof tekst, kZainstalowano, OpisWtyczki.data());
    host_dialog(sdk::kDialogPytaj, &wartosc, 0, tekst);
    ZapiszPytaj(static_cast<std::int16_t>(wartosc));
    return 0;
}
