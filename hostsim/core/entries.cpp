//===- entries.cpp - The exported entries of GLAVRO.dll -------------------===//
//
// The exported entries of GLAVRO.dll and their "not provided yet" answers.
//
//===----------------------------------------------------------------------===//
#include <cstring>

#include "hostsim/core/failures.h"
#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "sdk/failure_answer.h"

namespace {

// A service not provided yet notes the call, then answers as a failed call.
template <int Pos, class Sig, auto Fail>
struct NotProvided;

template <int Pos, class R, class... A, auto Fail>
struct NotProvided<Pos, R(A...), Fail> {
    static R call(A...) {
        glavro::NoteNotProvided(Pos);
        return sdk::FailureValue<R>(Fail);
    }
};

template <int Pos, class R, class... A, auto Fail>
struct NotProvided<Pos, R(A..., ...), Fail> {
    static R call(A..., ...) {
        glavro::NoteNotProvided(Pos);
        return sdk::FailureValue<R>(Fail);
    }
};

// The thiscall members of WDialogBase.
template <int Pos>
struct NotProvidedMember {
    static int GLAVRO_THISCALL operation(void* self) {
        glavro::NoteNotProvided(Pos);
        return sdk::MemberFailure::operation(self);
    }
    static void* GLAVRO_THISCALL constructor(void* self) {
        glavro::NoteNotProvided(Pos);
        return sdk::MemberFailure::constructor(self);
    }
    static void GLAVRO_THISCALL destructor(void* self) {
        glavro::NoteNotProvided(Pos);
        sdk::MemberFailure::destructor(self);
    }
};

}  // namespace

#define NOT_PROVIDED_C(poz, sig, porazka) reinterpret_cast<void*>(&NotProvided<poz, sig, porazka>::call)
#define NOT_PROVIDED_M(poz, sig, porazka) reinterpret_cast<void*>(&NotProvidedMember<poz>::operation)
#define NOT_PROVIDED_D(poz, sig, porazka) reinterpret_cast<void*>(&NotProvidedMember<poz>::destructor)
#define NOT_PROVIDED_K(poz, sig, porazka) reinterpret_cast<void*>(&NotProvidedMember<poz>::constructor)

// The entries below test these bits by value.
static_assert(kGlavroCallFails == 1 && kGlavroCallKills == 2 && kGlavroCallTimed == 4);

void* GlavroImpl[sdk::kServiceCount] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) NOT_PROVIDED_##forma(poz, sig, porazka),
#include "sdk/host_services.inc"
#undef HOST_SERVICE
};

// What an injected failure answers: the service's failure value, silently,
// unless a service puts its own failing form in place (GLAVRO_PROVIDE_FAILURE).
void* GlavroFailAnswer[sdk::kServiceCount] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) HOST_FAILURE_ANSWER(forma, sig, porazka),
#include "sdk/host_services.inc"
#undef HOST_SERVICE
};

// One exported entry per position. While a failure, a kill or timing is
// armed it counts the call and either answers the service's failure, jumps
// on, or jumps on with GlavroTimeReturn as the return address; otherwise it
// jumps on at once. Registers and arguments stay untouched
// either way. A call that is to kill gets GlavroKillReturn as its return
// address, so the process ends right after the call has answered and before
// its caller sees the answer.
// clang-format off
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka)             \
    asm(".text\n"                                                        \
        ".globl _GlavroEntry_" #poz "\n"                                 \
        "_GlavroEntry_" #poz ":\n"                                       \
        "    cmpl $0, _GlavroArmed\n"                                    \
        "    jne 2f\n"                                                   \
        "    jmp *_GlavroImpl+(4*" #poz ")\n"                            \
        "2:  pushl %ecx\n"                                               \
        "    pushl %edx\n"                                               \
        "    pushl $" #poz "\n"                                          \
        "    call _GlavroShouldFail\n"                                   \
        "    addl $4, %esp\n"                                            \
        "    popl %edx\n"                                                \
        "    popl %ecx\n"                                                \
        "    testl %eax, %eax\n"                                         \
        "    jne 1f\n"                                                   \
        "    jmp *_GlavroImpl+(4*" #poz ")\n"                            \
        "1:  testl $2, %eax\n"                                           \
        "    je 3f\n"                                                    \
        "    movl $_GlavroKillReturn, (%esp)\n"                          \
        "3:  testl $1, %eax\n"                                           \
        "    jne 4f\n"                                                   \
        "    testl $4, %eax\n"                                           \
        "    je 5f\n"                                                    \
        "    pushl $" #poz "\n"                                          \
        "    jmp _GlavroTimedCall\n"                                     \
        "5:  jmp *_GlavroImpl+(4*" #poz ")\n"                            \
        "4:  jmp *_GlavroFailAnswer+(4*" #poz ")\n");
#include "sdk/host_services.inc"
#undef HOST_SERVICE

// A timed call: the stack holds the position above the caller's return
// address. The service returns to GlavroTimeReturn, with every register and
// argument as the caller left them.
asm(".text\n"
    "_GlavroTimedCall:\n"
    "    pushl %ecx\n"
    "    pushl %edx\n"
    "    leal 8(%esp), %eax\n"
    "    pushl %eax\n"
    "    call _GlavroTimeEnter\n"
    "    addl $4, %esp\n"
    "    popl %edx\n"
    "    popl %ecx\n"
    "    testl %eax, %eax\n"
    "    je 1f\n"
    "    movl $_GlavroTimeReturn, 4(%esp)\n"
    "    addl $4, %esp\n"
    "    jmp *%eax\n"
    "1:  popl %eax\n"
    "    jmp *_GlavroImpl(,%eax,4)\n");

// Where a timed call returns to: the stack is the caller's as the service
// left it; the answer in eax, edx and st(0) stays as it is.
asm(".text\n"
    "_GlavroTimeReturn:\n"
    "    pushl $0\n"
    "    pushl %eax\n"
    "    pushl %edx\n"
    "    leal 12(%esp), %eax\n"
    "    pushl %eax\n"
    "    call _GlavroTimeLeave\n"
    "    addl $4, %esp\n"
    "    movl %eax, 8(%esp)\n"
    "    popl %edx\n"
    "    popl %eax\n"
    "    ret\n");

// Where a call that is to kill returns to: whatever the stack now holds (a
// thiscall service has taken its arguments off), the process ends here.
asm(".text\n"
    ".globl _GlavroKillReturn\n"
    "_GlavroKillReturn:\n"
    "    andl $-16, %esp\n"
    "    call _GlavroKillNow\n");
// clang-format on

namespace glavro {

namespace {
struct ServiceInfo {
    int ordinal;
    const char* name;
};
constexpr ServiceInfo kServices[] = {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) {ord, #nazwa},
#include "sdk/host_services.inc"
#undef HOST_SERVICE
};
static_assert(sizeof kServices / sizeof kServices[0] == sdk::kServiceCount);
}  // namespace

int OrdinalAt(int position) { return position >= 0 && position < sdk::kServiceCount ? kServices[position].ordinal : 0; }

const char* NameAt(int position) {
    return position >= 0 && position < sdk::kServiceCount ? kServices[position].name : "";
}

int PositionOfName(const char* name) {
    for (int i = 0; i < sdk::kServiceCount; ++i)
        if (std::strcmp(kServices[i].name, name) == 0)
            return i;
    return -1;
}

}  // namespace glavro
