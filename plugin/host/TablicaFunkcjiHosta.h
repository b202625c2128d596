//===- TablicaFunkcjiHosta.h - The host service table -----------*- C++ -*-===//
//
// The host service table and the typed entries through which plug-in code
// calls the host. Every service is reached only through this table.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>

#include "../../sdk/failure_answer.h"
#include "../../sdk/host_types.h"

struct WpisFunkcjiHosta {
    std::uint16_t numer;  // compiled-in ordinal
    void* cel;            // lazy entry, bound host function, or empty
};
static_assert(sizeof(WpisFunkcjiHosta) == 8, "the entry stubs index the table by 8");

extern "C" WpisFunkcjiHosta TablicaFunkcjiHosta[sdk::kServiceCount];
// What each empty entry answers instead of jumping to null.
extern "C" void* const ZastepczeFunkcjeHosta[sdk::kServiceCount];

namespace host_detail {

template <int Poz, class Sig, auto Porazka>
struct Usluga;

template <int Poz, class R, class... A, auto Porazka>
struct Usluga<Poz, R(A...), Porazka> {
    using Funkcja = R (*)(A...);
    R operator()(A... a) const {
        auto f = reinterpret_cast<Funkcja>(TablicaFunkcjiHosta[Poz].cel);
        if (!f) [[unlikely]]
            return sdk::FailureValue<R>(Porazka);
        return f(a...);
    }
};

template <int Poz, class R, class... A, auto Porazka>
struct Usluga<Poz, R(A..., ...), Porazka> {
    using Funkcja = R (*)(A..., ...);
    template <class... V>
    R operator()(A... a, V... v) const {
        auto f = reinterpret_cast<Funkcja>(TablicaFunkcjiHosta[Poz].cel);
        if (!f) [[unlikely]]
            return sdk::FailureValue<R>(Porazka);
        return f(a..., v...);
    }
};

}  // namespace host_detail

// One callable object per cdecl service, named as the host names it.
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) HOST_SERVICE_##forma(poz, nazwa, sig, porazka)
#define HOST_SERVICE_C(poz, nazwa, sig, porazka) inline constexpr host_detail::Usluga<poz, sig, porazka> nazwa{};
#define HOST_SERVICE_M(poz, nazwa, sig, porazka)
#define HOST_SERVICE_K(poz, nazwa, sig, porazka)
#define HOST_SERVICE_D(poz, nazwa, sig, porazka)
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
#undef HOST_SERVICE_C
#undef HOST_SERVICE_M
#undef HOST_SERVICE_K
#undef HOST_SERVICE_D

// Positions in the table, by service name.
namespace pozycja {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) constexpr int nazwa = poz;
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
}  // namespace pozycja

// The jump-through entry of a position: a plain jump to its current target
// (or to its failure answer when the entry is empty).
extern "C" void* AdresPrzejscia(int pozycja);
// The lazy entry of a position: binds again, then jumps on.
extern "C" void* AdresLeniwegoWejscia(int pozycja);

// The missing-service record.
struct BrakujaceFunkcjeHosta {
    std::uint32_t LiczbaBrakujacych;
    std::uint16_t NumeryBrakujacych[8];
};
extern BrakujaceFunkcjeHosta BrakujaceFunkcje;

// Module-wide values set by the raw start-up hook.
extern void* UchwytModulu;
extern const char* NazwaModulu;
extern void* ModulGlowny;
using HostCallback = void (*)(int, int);
extern HostCallback host_callback;

// Binds one service, given as an ordinal (a value that fits in 16 bits) or
// the address of a name, into the entry; answers what was found.
void* PobierzFunkcjeHosta(const char* usluga, void** wpis);

// Raw start-up hook and its helper.
extern "C" int __stdcall ZnajdzModulGlowny(void* modul, unsigned long zdarzenie, void* zarezerwowane);
const char* WyluskajNazwePliku(const char* sciezka);

// The eager pass: binds every entry in table order.
void WiazanieWstepne();
