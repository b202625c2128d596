//===- BityZaznaczen.cpp - One bit of a warehouse bit-set -----------------===//
//
// One bit of a warehouse bit-set, under a host trace guard and a structured
// exception frame: a fault is reported through the host's hook and raised
// again to the command's caller.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdint>

#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/host_records.h"

namespace {
constexpr char kNazwaFunkcji[] = "modyfikujBityZaznaczen";
constexpr std::int16_t kTrybUstaw = 1;

// An exception registration record as the system links it at fs:0, with
// what the handler needs after it.
struct RamkaBitow {
    RamkaBitow* poprzednia;
    void* obsluga;
    void* straz;  // the guard the host opened; null: none to close
    std::int16_t* tryb;
    bool zgloszony;
    bool zamknieta;
};

// On a fault: the report through the host's hook, then the code raised
// again (flags 0, no arguments). The raise inside the handler comes back
// here as a nested exception, which is left to the outer frames. The guard
// goes when the frame is unwound on the way out.
extern "C" EXCEPTION_DISPOSITION __cdecl ObsluzWyjatekBitow(EXCEPTION_RECORD* wyjatek, void* ramka, CONTEXT*,
                                                              void*) {
    auto* r = static_cast<RamkaBitow*>(ramka);
    if (wyjatek->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        if (!r->zamknieta) {
            r->zamknieta = true;
            if (r->straz)
                trace_guard_destroy(r->straz);
        }
        return ExceptionContinueSearch;
    }
    if (r->zgloszony)
        return ExceptionContinueSearch;
    r->zgloszony = true;
    if (ExceptionReport raport = exception_hook())
        raport(kNazwaFunkcji, wyjatek->ExceptionCode, wyjatek->ExceptionFlags, r->tryb);
    RaiseException(wyjatek->ExceptionCode, 0, 0, nullptr);
    return ExceptionContinueSearch;
}
}  // namespace

int CImpVelmoranCen::modyfikujBityZaznaczen(std::uint8_t* bity, int n) {
    alignas(8) unsigned char straz[sdk::kTraceGuardSize] = {};
    std::int16_t tryb = kTrybUstaw;
    void* otwarta = trace_guard_create(straz, kNazwaFunkcji, &tryb);
    RamkaBitow ramka{nullptr, reinterpret_cast<void*>(&ObsluzWyjatekBitow), otwarta, &tryb, false, false};
    asm volatile("movl %%fs:0, %0" : "=r"(ramka.poprzednia) : : "memory");
    asm volatile("movl %0, %%fs:0" : : "r"(&ramka) : "memory");
    if (n >= 0 && n / 8 < sdk::prom::kWarehouseBytes) {
        volatile std::uint8_t* bajt = bity + n / 8;
        *bajt = static_cast<std::uint8_t>(*bajt | (1u << (n % 8)));
    }
    asm volatile("movl %0, %%fs:0" : : "r"(ramka.poprzednia) : "memory");
    ramka.zamknieta = true;
    if (otwarta)
        trace_guard_destroy(otwarta);
    return 0;
}
