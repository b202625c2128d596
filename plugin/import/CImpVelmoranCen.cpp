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
    : RekK9(nullptr), RekProm(nullptr), RekPromDok(nullptr), BufK9(nullptr), BufProm(nullptr),
      BufPromDok(nullptr), PlikImportu(nullptr) {
    std::memset(&Konfiguracja, 0, sizeof Konfiguracja);
    std::memset(&Dokument, 0, sizeof Dokument);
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
