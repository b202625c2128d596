//===- plugin/config/UruchomDialog.cpp - One dialog with its call-back ----===//
#include "UruchomDialog.h"

#include "SzablonyDialogow.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/dialogs.h"

namespace {
struct PrzechowalniaWiazania {
    alignas(8) unsigned char bajty[sdk::kDispatchBindingSize];
};
using WartoscWywolania = void*(__attribute__((thiscall))*)(void*);
}  // namespace

int UruchomDialog(CImpVelmoranCen& obiekt, int idDialogu, void* dane, int pozycjaDyspozytora) {
    PrzechowalniaWiazania wiazanie;
    void* dyspozytor = TablicaFunkcjiHosta[pozycjaDyspozytora].cel;
    // A host that made no binding leaves nothing to ask: the dialog then runs
    // without its call-back instead of calling through empty storage.
    void* wywolanie = nullptr;
    const bool zbudowane = dispatch_binding_create(wiazanie.bajty, &obiekt, dyspozytor) != nullptr;
    if (zbudowane) {
        void* const* tablica = *reinterpret_cast<void* const* const*>(wiazanie.bajty);
        wywolanie = reinterpret_cast<WartoscWywolania>(tablica[sdk::dispatch::kCallbackValueSlot])(wiazanie.bajty);
    }
    int wynik = run_dialog(&obiekt, SzablonyDialogow, idDialogu, dane, wywolanie);
    if (zbudowane)
        dispatch_binding_destroy(wiazanie.bajty);
    return wynik;
}
