//===- UruchomDialog.cpp - One dialog with its call-back ------------------===//
//
// One dialog of the template block, its events routed through the host's
// dispatcher.
//
//===----------------------------------------------------------------------===//
#include "UruchomDialog.h"

#include "SzablonyDialogow.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/dialogs.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
struct PrzechowalniaWiazania {
    alignas(8) unsigned char bajty[sdk::kDispatchBindingSize];
};
using WartoscWywolania = void*(__attribute__((thiscall)) *)(void*);

constexpr auto kNiePokazano = sdk::mazovia("Nie udało się wyświetlić okna \x02%s\x01: nic nie zostało zmienione!");
constexpr auto kKonfiguracja = sdk::mazovia("Konfiguracja");
constexpr auto kNoweTowary = sdk::mazovia("Nowe towary");
}  // namespace

int UruchomDialog(CImpVelmoranCen& obiekt, int idDialogu, void* dane, int pozycjaDyspozytora) {
    const char* tytul = idDialogu == sdk::dialog::kNewGoods ? kNoweTowary.c_str() : kKonfiguracja.c_str();
    PrzechowalniaWiazania wiazanie = {};
    void* dyspozytor = TablicaFunkcjiHosta[pozycjaDyspozytora].cel;
    // What the host answers for the binding is not promised; the binding it
    // builds in the storage is. Without one (no table, or no operation in
    // its slot) the dialog would run without its call-backs: the warehouses
    // could not be chosen nor the names shown, so it is not run.
    dispatch_binding_create(wiazanie.bajty, &obiekt, dyspozytor);
    void* const* tablica = *reinterpret_cast<void* const* const*>(wiazanie.bajty);
    if (!tablica || !tablica[sdk::dispatch::kCallbackValueSlot]) {
        if (tablica)
            dispatch_binding_destroy(wiazanie.bajty);
        PokazKomunikatF(kNiePokazano, tytul);
        return kDialogNieUruchomiony;
    }
    void* wywolanie = reinterpret_cast<WartoscWywolania>(tablica[sdk::dispatch::kCallbackValueSlot])(wiazanie.bajty);
    int wynik = run_dialog(&obiekt, SzablonyDialogow, idDialogu, dane, wywolanie);
    dispatch_binding_destroy(wiazanie.bajty);
    // A dialog that ran was closed by one of its controls, and no control
    // has the id 0: that is the host's answer of a dialog it did not show.
    if ((wynik & 0xFFFF) == kDialogNieUruchomiony)
        PokazKomunikatF(kNiePokazano, tytul);
    return wynik;
}
