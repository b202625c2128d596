//===- Konfiguruj.cpp - The configuration command -------------------------===//
//
// Konfiguruj runs the configuration dialog over the record and saves it on
// OK; ObsluzZdarzenie serves that dialog's warehouse button, its refreshes
// and its F10 button, which opens the new-goods dialog.
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "SzablonyDialogow.h"
#include "UruchomDialog.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/dialogs.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
namespace dlg = sdk::dialog;
using namespace velmoran::kontrolka;

constexpr auto kNieWskazano = sdk::mazovia("Nie wskazano katalogu!\n\nProgram będzie odczytywał dane z katalogu:\n");
constexpr std::size_t kRozmiarKomunikatu = 512;
}  // namespace

int CImpVelmoranCen::Konfiguruj() {
    // A record not read whole holds the default directory, or none: the
    // default is offered, and made only when it is saved.
    const bool domyslny = WczytajKonfiguracje() != 0;
    char proponowany[sizeof Konfiguracja.katalog];
    std::memcpy(proponowany, Konfiguracja.katalog, sizeof proponowany);
    int wynik = UruchomDialog(*this, dlg::kConfiguration, &Konfiguracja, pozycja::event_handler_dispatcher);
    if ((wynik & 0xFFFF) != dlg::kOk)
        return 1;
    // A default that could not be set was reported on its own; then there is
    // no directory to announce.
    if (Konfiguracja.katalog[0] == '\0') {
        if (UstawDomyslnyKatalog() == 0) {
            char tekst[kRozmiarKomunikatu];
            std::snprintf(tekst, sizeof tekst, "%s\x02%s\x01", kNieWskazano.c_str(), Konfiguracja.katalog);
            PokazKomunikat(tekst);
        }
    } else if (domyslny && std::memcmp(Konfiguracja.katalog, proponowany, sizeof proponowany) == 0) {
        make_directory_path(Konfiguracja.katalog);
    }
    ZapiszKonfiguracje();
    return 0;
}

int CImpVelmoranCen::ObsluzZdarzenie(int id, int rodzaj) {
    id &= 0xFFFF;
    rodzaj = static_cast<std::int16_t>(rodzaj);
    if ((id == kPrzyciskMagazynow || id == kPrzyciskMagazynow2 || rodzaj == dlg::kEventRefresh) &&
        rodzaj != dlg::kEventFocus) {
        // The selection's answer is not promised, and a cancel is no
        // failure: the flags hold what the user chose.
        const bool interaktywny = id == kPrzyciskMagazynow;
        select_warehouses(kPrzyciskMagazynow, 0, Konfiguracja.magazyny, interaktywny ? 1 : 0, 0, 0, 0, 0);
        dialog_refresh(dlg::kRefreshA, dlg::kRefreshB, dlg::kRefreshC);
        return dlg::kHandled;
    }
    if (rodzaj != dlg::kEventPressed)
        return 0;
    if (id == kNoweTowary) {
        UruchomDialog(*this, dlg::kNewGoods, reinterpret_cast<char*>(&Konfiguracja) + velmoran::kPoczatekNowychTowarow,
                      pozycja::user_function_dispatcher);
        return dlg::kHandled;
    }
    return 0;
}
