//===- StartBiblioteki.cpp - The DLL's own entry point --------------------===//
//
// The DLL's own entry point (the linker's --entry) and the eager pass; the
// entry points the host calls are shell/PunktyWejscia.cpp. Only the DLL has
// these: the unit tests run the hook and the binding themselves.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include "TablicaFunkcjiHosta.h"

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE, DWORD, LPVOID);

// The hook runs first; every event then goes on to the runtime's own entry,
// which runs the static initialisers below on process attach.
extern "C" BOOL WINAPI StartBiblioteki(HINSTANCE modul, DWORD zdarzenie, LPVOID zarezerwowane) {
    ZnajdzModulGlowny(modul, zdarzenie, zarezerwowane);
    return DllMainCRTStartup(modul, zdarzenie, zarezerwowane);
}

namespace {
const int kPowiazano = (WiazanieWstepne(), 0);
}
