//===- plugin_binding.h - Binding the table afresh --------------*- C++ -*-===//
//
// Binds the plug-in's service table from scratch, as the DLL does at load:
// every entry back to its lazy entry, the missing-service record cleared,
// then the raw start-up hook and the eager pass. For programs that link the
// plug-in's objects directly (tests, benchmarks).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <windows.h>

#include "host/TablicaFunkcjiHosta.h"

inline void RebindPlugin() {
    for (int i = 0; i < sdk::kServiceCount; ++i)
        TablicaFunkcjiHosta[i].cel = AdresLeniwegoWejscia(i);
    BrakujaceFunkcje = {};
    ModulGlowny = nullptr;
    host_callback = nullptr;
    ZnajdzModulGlowny(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    WiazanieWstepne();
}
