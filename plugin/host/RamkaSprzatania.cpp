//===- RamkaSprzatania.cpp - A clean-up exception frame -------------------===//
//
// A structured exception frame that cleans up when an exception unwinds
// through it: this compiler's C++ unwinding runs no destructor for a
// structured exception, so what must not outlive it registers here.
//
//===----------------------------------------------------------------------===//
#include "RamkaSprzatania.h"

#include <windows.h>

#include <cstddef>

struct ObslugaRamki {
    // Runs the clean-up once, when the frame is unwound. An exception raised
    // inside the frame is told once and raised again: the raise comes back
    // here as a nested exception, which goes on to the outer frames as every
    // other does.
    static EXCEPTION_DISPOSITION __cdecl Obsluz(EXCEPTION_RECORD* wyjatek, void* ramka, CONTEXT*, void*) {
        auto* r = static_cast<RamkaSprzatania*>(ramka);
        if (wyjatek->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
            if (r->sprzatanie_) {
                void (*sprzatanie)(void*) = r->sprzatanie_;
                r->sprzatanie_ = nullptr;
                sprzatanie(r->dane_);
            }
            return ExceptionContinueSearch;
        }
        if (RamkaSprzatania::Zgloszenie zgloszenie = r->zgloszenie_) {
            r->zgloszenie_ = nullptr;
            zgloszenie(r->dane_, wyjatek->ExceptionCode, wyjatek->ExceptionFlags);
            RaiseException(wyjatek->ExceptionCode, 0, 0, nullptr);
        }
        return ExceptionContinueSearch;
    }
};

static_assert(sizeof(void*) == 4, "fs:0 frames are those of 32-bit Windows");

RamkaSprzatania::RamkaSprzatania(void (*sprzatanie)(void*), void* dane, Zgloszenie zgloszenie)
    : poprzednia_(nullptr),
      obsluga_(reinterpret_cast<void*>(&ObslugaRamki::Obsluz)),
      sprzatanie_(sprzatanie),
      dane_(dane),
      zgloszenie_(zgloszenie) {
    static_assert(offsetof(RamkaSprzatania, poprzednia_) == 0 && offsetof(RamkaSprzatania, obsluga_) == 4,
                  "the frame begins with the system's registration record");
    asm volatile("movl %%fs:0, %0" : "=r"(poprzednia_) : : "memory");
    asm volatile("movl %0, %%fs:0" : : "r"(this) : "memory");
}

RamkaSprzatania::~RamkaSprzatania() { asm volatile("movl %0, %%fs:0" : : "r"(poprzednia_) : "memory"); }
