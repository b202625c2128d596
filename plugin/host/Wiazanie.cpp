//===- Wiazanie.cpp - Binding of the host's services ----------------------===//
//
// Binding of the host's services by ordinal, the raw start-up hook and the
// entry forms (lazy entry, jump-through) of every service.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "TablicaFunkcjiHosta.h"

// Resolves the host's exported services by ordinal and routes calls to them through a table of
// 8-byte rows, the ordinal at offset 0 and the target at offset 4. A call enters through a row's
// jump stub; while the row is unbound its target is the lazy stub, which looks the address up,
// stores it in the row and falls back into the jump. A failed lookup leaves the target null, and
// calls then go to that row's failure answer. The process-attach hook has to find the main module
// before any binding, since a lookup without it stores null. Binding can happen at the first call
// or for the whole table at once.
void* UchwytModulu = nullptr;
const char* NazwaModulu = "";
// Stays null until the attach hook finds the module; a non-null value also stops that hook from
// searching again.
void* ModulGlowny = nullptr;
HostCallback host_callback = nullptr;
// Filled only by failed lookups by ordinal; the count can exceed the number of ordinals stored.
BrakujaceFunkcjeHosta BrakujaceFunkcje = {};

namespace {
// Static storage is required, because NazwaModulu points into this buffer after attach.
char SciezkaModulu[300];
}

// ---------------------------------------------------------------------------
// Entry stubs, generated from the service list. The lazy entry keeps every
// register and the flags, binds its position, then falls into the
// jump-through, which jumps to the entry's target; an empty entry goes to the
// position's failure answer instead of to address zero.

#define STR2(x) #x
#define STR(x) STR2(x)

// clang-format off
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka)                                 \
    asm(".text\n"                                                                            \
        ".globl _HostLazy_" #poz "\n"                                                        \
        "_HostLazy_" #poz ":\n"                                                              \
        "    pushfl\n"                                                                       \
        "    pushal\n"                                                                       \
        "    pushl $" #poz "\n"                                                              \
        "    call _ZwiazPozycje\n"                                                           \
        "    addl $4, %esp\n"                                                                \
        "    popal\n"                                                                        \
        "    popfl\n"                                                                        \
        ".globl _HostJump_" #poz "\n"                                                        \
        "_HostJump_" #poz ":\n"                                                              \
        "    cmpl $0, _TablicaFunkcjiHosta+(8*" #poz "+4)\n"                                 \
        "    je 1f\n"                                                                        \
        "    jmp *_TablicaFunkcjiHosta+(8*" #poz "+4)\n"                                     \
        "1:  jmp *_ZastepczeFunkcjeHosta+(4*" #poz ")\n");                                   \
    HOST_ALIAS_##forma(poz, ord)
#define HOST_ALIAS_C(poz, ord)
// Gives the jump stub the mangled name of a member function, so ordinary C++ calls to it link
// straight to the stub. The 14 in the name is the identifier's length: nine characters of
// "Operacja_" plus the ordinal, which therefore must have exactly five digits.
#define HOST_ALIAS_M(poz, ord) \
    asm(".globl __ZN11WDialogBase14Operacja_" #ord "Ev\n.set __ZN11WDialogBase14Operacja_" #ord "Ev, _HostJump_" #poz "\n");
// The C++ ABI has separate symbols for the complete-object (C1) and base-object (C2) constructors;
// a derived class calls C2. Both lead to the one host service.
#define HOST_ALIAS_K(poz, ord)                                                     \
    asm(".globl __ZN11WDialogBaseC1Ev\n.set __ZN11WDialogBaseC1Ev, _HostJump_" #poz "\n" \
        ".globl __ZN11WDialogBaseC2Ev\n.set __ZN11WDialogBaseC2Ev, _HostJump_" #poz "\n");
// D1 and D2 are the complete-object and base-object destructors, paired in the same way.
#define HOST_ALIAS_D(poz, ord)                                                     \
    asm(".globl __ZN11WDialogBaseD1Ev\n.set __ZN11WDialogBaseD1Ev, _HostJump_" #poz "\n" \
        ".globl __ZN11WDialogBaseD2Ev\n.set __ZN11WDialogBaseD2Ev, _HostJump_" #poz "\n");
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
// clang-format on

extern "C" {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) \
    void HostLazy_##poz();                                 \
    void HostJump_##poz();
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
}

// An empty entry jumps to its row's failure answer.
void* const ZastepczeFunkcjeHosta[sdk::kServiceCount] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) HOST_FAILURE_ANSWER(forma, sig, porazka),
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
};

// Module mapped: every entry targets its lazy entry.
WpisFunkcjiHosta TablicaFunkcjiHosta[sdk::kServiceCount] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) {ord, reinterpret_cast<void*>(&HostLazy_##poz)},
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
};

// Stub addresses do not change when a row is bound, so a pointer taken from here works before and
// after binding.
static void* const AdresyPrzejsc[sdk::kServiceCount] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) reinterpret_cast<void*>(&HostJump_##poz),
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
};

static void* const AdresyLeniwe[sdk::kServiceCount] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) reinterpret_cast<void*>(&HostLazy_##poz),
#include "../../sdk/host_services.inc"
#undef HOST_SERVICE
};

extern "C" void* AdresPrzejscia(int pozycja) {
    return (pozycja >= 0 && pozycja < sdk::kServiceCount) ? AdresyPrzejsc[pozycja] : nullptr;
}

// Calling through this address repeats the lookup even when the row is already bound, since the
// binding step comes before the jump. Out of range gives null.
extern "C" void* AdresLeniwegoWejscia(int pozycja) {
    return (pozycja >= 0 && pozycja < sdk::kServiceCount) ? AdresyLeniwe[pozycja] : nullptr;
}

// ---------------------------------------------------------------------------

const char* WyluskajNazwePliku(const char* sciezka) {
    // The result points into sciezka, so it lives only as long as that text. A path that ends in a
    // separator gives an empty name.
    const char* nazwa = sciezka;
    if (const char* p = std::strrchr(nazwa, '\\'))
        nazwa = p + 1;
    // Searches only what the backslash step left, so mixed separators work: "C:\a/b.dll" becomes
    // "a/b.dll", then "b.dll".
    if (const char* p = std::strrchr(nazwa, '/'))
        nazwa = p + 1;
    return nazwa;
}

extern "C" int __stdcall ZnajdzModulGlowny(void* modul, unsigned long zdarzenie, void*) {
    // Other notifications, such as thread attach, change nothing and still report success.
    if (zdarzenie != DLL_PROCESS_ATTACH)
        return 1;
    UchwytModulu = modul;
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(modul), SciezkaModulu, sizeof SciezkaModulu);
    // A path that does not fit returns the full buffer size, 300, which would put the terminator
    // one past the end; it is lowered to 299. A failed call returns 0 and leaves an empty name.
    if (n >= sizeof SciezkaModulu)
        n = sizeof SciezkaModulu - 1;
    SciezkaModulu[n] = '\0';
    NazwaModulu = WyluskajNazwePliku(SciezkaModulu);
    if (ModulGlowny)
        return 1;
    // Takes no reference on the module, so there is nothing to release later.
    ModulGlowny = GetModuleHandleA(sdk::kMainModuleName);
    if (ModulGlowny)
        host_callback = reinterpret_cast<HostCallback>(reinterpret_cast<void*>(
            GetProcAddress(static_cast<HMODULE>(ModulGlowny), MAKEINTRESOURCEA(sdk::kHostCallbackOrdinal))));
    return 1;
}

// Writes *wpis on failure too: the null replaces the lazy stub as target, so later calls through
// the jump stub take the failure answer without another lookup. usluga is either a name or an
// ordinal carried in the pointer's low 16 bits.
void* PobierzFunkcjeHosta(const char* usluga, void** wpis) {
    // With no main module there is nothing to look in; an empty handle would
    // make the platform search the program itself.
    void* adres =
        ModulGlowny ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(ModulGlowny), usluga)) : nullptr;
    *wpis = adres;
    if (adres)
        return adres;

    char tekst[1024];
    auto wartosc = reinterpret_cast<std::uintptr_t>(usluga);
    // GetProcAddress uses the same split: a value up to 0xFFFF is an ordinal and must not be read
    // as text.
    if (wartosc <= 0xFFFF) {
        std::uint32_t i = BrakujaceFunkcje.LiczbaBrakujacych;
        // Only the first eight misses keep their ordinal, but the count goes on: the tenth miss
        // has i = 9, stores nothing and sets the count to 10. An ordinal missed twice is counted
        // twice.
        if (i < 8)
            BrakujaceFunkcje.NumeryBrakujacych[i] = static_cast<std::uint16_t>(wartosc);
        BrakujaceFunkcje.LiczbaBrakujacych = i + 1;
        std::snprintf(tekst, sizeof tekst, "Brak funkcji o numerze %d\n", static_cast<int>(wartosc));
    } else {
        std::snprintf(tekst, sizeof tekst, "Brak funkcji o nazwie %s\n", usluga);
    }
    if (IsDebuggerPresent())
        OutputDebugStringA(tekst);
    return nullptr;
}

// Called from the lazy stubs by its unmangled C name, with the position on the stack. The position
// is not range-checked, so callers must pass 0 to kServiceCount - 1.
extern "C" void ZwiazPozycje(int pozycja) {
    WpisFunkcjiHosta& w = TablicaFunkcjiHosta[pozycja];
    PobierzFunkcjeHosta(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(w.numer)), &w.cel);
}

// The eager binder of one service reports success whatever the lookup gave.
static int ZwiazWstepnie(int pozycja) {
    ZwiazPozycje(pozycja);
    return 0;
}

// Leaves no row aimed at its lazy stub: each holds an address or null. Rows already bound are
// looked up again, so a service missing earlier is recorded once more.
void WiazanieWstepne() {
    for (int i = 0; i < sdk::kServiceCount; ++i)
        ZwiazWstepnie(i);
}
