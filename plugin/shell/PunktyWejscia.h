//===- PunktyWejscia.h - Entry points and load checks -----------*- C++ -*-===//
//
// The entry points the host calls by ordinal (VelmoranCenniki.def) and the
// load checks. The DLL's own entry is host/StartBiblioteki.cpp.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>

#include "host/TablicaFunkcjiHosta.h"

struct WezelRozmiaru {
    const char* nazwa;
    int tabela;
    std::int32_t oczekiwany;  // the size the plug-in was built for
    std::int32_t zgloszony;   // what the host reports; 0: no such table
    WezelRozmiaru* nastepny;  // link of the NiezgodneRekordy list
};

extern WezelRozmiaru* NiezgodneRekordy;
extern WezelRozmiaru WezlyRozmiarow[3];

// Host features the plug-in needs and the host lacks; see the load report.
extern std::uint32_t BrakujaceCechy;

using ObslugaOpcjiFn = int (*)(int);
extern ObslugaOpcjiFn ObslugaOpcji;

constexpr unsigned kBrakObslugiOpcji = 0xB669FD2E;
constexpr int kRozmiarRaportu = 3072;

extern "C" {
int RejestrujWtyczke(HostCallback callback, char* opis);
int AktywujWtyczke(int flaga);
int PunktBezSkutku();
unsigned OpcjeWtyczki(int argument);
}

int SprawdzZgodnosc();
int SprawdzRozmiaryRekordow();
void RaportujBladLadowania();
int OpiszBrakujaceFunkcje(char* bufor);
int OpiszNiezgodneRekordy(char* bufor);
