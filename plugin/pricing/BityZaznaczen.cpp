//===- BityZaznaczen.cpp - One bit of a warehouse bit-set -----------------===//
//
// One bit of a warehouse bit-set, under a host trace guard and a structured
// exception frame: a fault is reported through the host's hook and raised
// again to the command's caller.
//
//===----------------------------------------------------------------------===//
#include <cstdint>

#include "host/RamkaSprzatania.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/host_records.h"

namespace {
constexpr char kNazwaFunkcji[] = "modyfikujBityZaznaczen";
constexpr std::int16_t kTrybUstaw = 1;

// What the frame's handler needs: the guard the host opened (null: none to
// close) and the mode word the report names.
struct StanBitow {
    void* straz;
    std::int16_t* tryb;
};

// The guard goes when the frame is unwound on the way out.
void ZamknijStraz(void* dane) {
    if (void* straz = static_cast<StanBitow*>(dane)->straz)
        trace_guard_destroy(straz);
}

// On a fault, the report through the host's hook; the frame raises the code
// again afterwards.
void ZglosWyjatek(void* dane, unsigned kod, unsigned flagi) {
    if (ExceptionReport raport = exception_hook())
        raport(kNazwaFunkcji, kod, flagi, static_cast<StanBitow*>(dane)->tryb);
}
}  // namespace

int CImpVelmoranCen::modyfikujBityZaznaczen(std::uint8_t* bity, int n) {
    alignas(8) unsigned char straz[sdk::kTraceGuardSize] = {};
    std::int16_t tryb = kTrybUstaw;
    StanBitow stan{trace_guard_create(straz, kNazwaFunkcji, &tryb), &tryb};
    {
        RamkaSprzatania ramka(ZamknijStraz, &stan, ZglosWyjatek);
        if (n >= 0 && n / 8 < sdk::prom::kWarehouseBytes) {
            volatile std::uint8_t* bajt = bity + n / 8;
            *bajt = static_cast<std::uint8_t>(*bajt | (1u << (n % 8)));
        }
    }
    ZamknijStraz(&stan);
    return 0;
}
