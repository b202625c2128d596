//===- registry.h - How the host provides its services ----------*- C++ -*-===//
//
// How the stand-in host provides its services.
//
// GLAVRO.dll exports one entry per ordinal of the service list; each entry
// jumps through GlavroImpl[position]. Every position starts at a generated
// "not provided yet" answer; a source file that implements a service puts its
// function in place with GLAVRO_PROVIDE, which checks the function's type
// against the signature of the service list.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <type_traits>

#include "sdk/host_types.h"

extern "C" void* GlavroImpl[sdk::kServiceCount];
extern "C" void* GlavroFailAnswer[sdk::kServiceCount];

namespace glavro {

namespace pos {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) constexpr int nazwa = poz;
#include "sdk/host_services.inc"
#undef HOST_SERVICE
}  // namespace pos

namespace sig {
#define HOST_SERVICE(poz, ord, nazwa, forma, sg, porazka) using nazwa = sg;
#include "sdk/host_services.inc"
#undef HOST_SERVICE
}  // namespace sig

int OrdinalAt(int position);
const char* NameAt(int position);
int PositionOfName(const char* name);  // -1 when unknown

struct Provider {
    Provider(int position, void* function) { GlavroImpl[position] = function; }
};
struct FailureProvider {
    FailureProvider(int position, void* function) { GlavroFailAnswer[position] = function; }
};

}  // namespace glavro

#define GLAVRO_CAT2(a, b) a##b
#define GLAVRO_CAT(a, b) GLAVRO_CAT2(a, b)

// Puts a cdecl implementation of a service in place (checked against the list).
#define GLAVRO_PROVIDE(service, function)                                                \
    static_assert(std::is_same_v<decltype(&function), glavro::sig::service*>,            \
                  "implementation of " #service " does not match the service list");     \
    static glavro::Provider GLAVRO_CAT(glavro_provider_, __LINE__)(glavro::pos::service, \
                                                                   reinterpret_cast<void*>(&function))

// Puts in place what an injected failure of a service does instead of only
// answering its failure value: a close that fails still closes, as a real one
// whose last flush failed does, so fault injection leaks nothing a real
// failure would not.
#define GLAVRO_PROVIDE_FAILURE(service, function)                                              \
    static_assert(std::is_same_v<decltype(&function), glavro::sig::service*>,                  \
                  "failing form of " #service " does not match the service list");             \
    static glavro::FailureProvider GLAVRO_CAT(glavro_failure_, __LINE__)(glavro::pos::service, \
                                                                         reinterpret_cast<void*>(&function))

// Puts a thiscall member implementation in place (WDialogBase).
#define GLAVRO_PROVIDE_MEMBER(service, function)                                         \
    static glavro::Provider GLAVRO_CAT(glavro_provider_, __LINE__)(glavro::pos::service, \
                                                                   reinterpret_cast<void*>(&function))

#define GLAVRO_THISCALL __attribute__((thiscall))
