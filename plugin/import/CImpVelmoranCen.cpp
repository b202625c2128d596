//===- CImpVelmoranCen.cpp - The command object ---------------------------===//
//
// The command object of one menu command: the configuration, the host's
// record buffers, the price file being read and its parsed document.
//
//===----------------------------------------------------------------------===//
#include "CImpVelmoranCen.h"

#include <climits>
#include <cstring>
#include <new>

#include "host/TablicaFunkcjiHosta.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kBladPamieci =
    sdk::mazovia("Błąd rezerwowania pamięci w DodajPozycjeDoDokumentu!\nOperacja niekompletna!");

// Capacity beyond which the next growth would not fit the host's 32-bit size.
constexpr std::int32_t kNajwiekszaPojemnosc =
    static_cast<std::int32_t>(UINT_MAX / sizeof(PozycjaDokumentu)) - velmoran::kPrzyrostPozycji;
}  // namespace

// Everything starts empty, so nothing of an earlier object's storage is
// mistaken for a buffer, a stream or a setting before the command fills it.
CImpVelmoranCen::CImpVelmoranCen()
    : RekK9(nullptr),
      RekProm(nullptr),
      RekPromDok(nullptr),
      BufK9(nullptr),
      BufProm(nullptr),
      BufPromDok(nullptr),
      PlikImportu(nullptr),
      NieodczytanaLinia(false) {
    std::memset(&Konfiguracja, 0, sizeof Konfiguracja);
    std::memset(&Dokument, 0, sizeof Dokument);
}

CImpVelmoranCen* CImpVelmoranCen::Zbuduj(void* miejsce) {
    // The host's constructor answers its object whether or not it ran, but
    // one that ran has set up the host's part of the base; the base's
    // virtual table pointer is the plug-in's own by now, so its other bytes
    // tell. A base left as it was put here was not made.
    constexpr unsigned char kWzor = 0xA5;
    auto* bajty = static_cast<unsigned char*>(miejsce);
    std::memset(bajty, kWzor, sizeof(WDialogBase));
    // The compiler takes storage before a construction for dead; the
    // pattern must reach it all the same.
    asm volatile("" : : "r"(bajty) : "memory");
    auto* obiekt = new (miejsce) CImpVelmoranCen;
    for (std::size_t i = sizeof(void*); i < sizeof(WDialogBase); ++i)
        if (bajty[i] != kWzor)
            return obiekt;
    return nullptr;
}

CImpVelmoranCen::~CImpVelmoranCen() {
    if (Dokument.Pozycje)
        mem_free(Dokument.Pozycje);
    std::memset(&Dokument, 0, sizeof Dokument);
}

void CImpVelmoranCen::UsunSkalarnie(unsigned flagi) {
    this->~CImpVelmoranCen();
    if (flagi & 1)
        ::operator delete(static_cast<void*>(this));
}

void CImpVelmoranCen::WyczyscDokument() {
    PlikImportu = nullptr;
    NieodczytanaLinia = false;
    if (Dokument.Pozycje)
        mem_free(Dokument.Pozycje);
    std::memset(&Dokument, 0, sizeof Dokument);
}

void CImpVelmoranCen::DolaczPozycje(const PozycjaDokumentu& pozycja) {
    if (Dokument.IloscPozycji >= Dokument.PojemnoscPozycji) {
        void* blok = Dokument.Pozycje;
        void* nowy = nullptr;
        if (Dokument.PojemnoscPozycji <= kNajwiekszaPojemnosc) {
            unsigned rozmiar = static_cast<unsigned>(Dokument.PojemnoscPozycji + velmoran::kPrzyrostPozycji) *
                               static_cast<unsigned>(sizeof(PozycjaDokumentu));
            nowy = mem_realloc(&blok, rozmiar);
        }
        if (!nowy) {
            // The list stays as it was; the next item tries again.
            Dokument.Niepelny = true;
            PokazKomunikat(kBladPamieci);
            return;
        }
        Dokument.Pozycje = static_cast<PozycjaDokumentu*>(nowy);
        Dokument.PojemnoscPozycji += velmoran::kPrzyrostPozycji;
    }
    std::memcpy(&Dokument.Pozycje[Dokument.IloscPozycji], &pozycja, sizeof pozycja);
    ++Dokument.IloscPozycji;
}
