//===- failure_answer.h - What a failed call answers ------------*- C++ -*-===//
//
// What a host service answers when a call fails without running it: the
// failure answer of its row of host_services.inc. The plug-in answers it from
// an empty entry (the host lacks the ordinal); the stand-in host answers it
// for a service it does not provide yet and for an injected failure. Both
// take it from here, so the two sides cannot disagree.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <type_traits>

namespace sdk {

/// A row's failure value as the service's return type (nothing for void).
template <class R>
constexpr R FailureValue(auto value) {
    if constexpr (std::is_void_v<R>)
        return;
    else
        return static_cast<R>(value);
}

/// A cdecl function of a service's signature that answers its failure value.
template <class Sig, auto Fail>
struct FailureAnswer;

template <class R, class... A, auto Fail>
struct FailureAnswer<R(A...), Fail> {
    static R answer(A...) { return FailureValue<R>(Fail); }
};

template <class R, class... A, auto Fail>
struct FailureAnswer<R(A..., ...), Fail> {
    static R answer(A..., ...) { return FailureValue<R>(Fail); }
};

/// The failure answers of the thiscall members of WDialogBase (forms M, K
/// and D of the list), whose only argument is the object in ECX.
struct MemberFailure {
    /// An inherited operation answers 0.
    static int __attribute__((thiscall)) operation(void*) { return 0; }
    /// The constructor answers its object, as a constructor does.
    static void* __attribute__((thiscall)) constructor(void* self) { return self; }
    /// The destructor answers nothing.
    static void __attribute__((thiscall)) destructor(void*) {}
};

}  // namespace sdk

/// The address of a row's failure answer, by the row's form.
#define HOST_FAILURE_ANSWER(forma, sig, porazka) HOST_FAILURE_ANSWER_##forma(sig, porazka)
#define HOST_FAILURE_ANSWER_C(sig, porazka) reinterpret_cast<void*>(&::sdk::FailureAnswer<sig, porazka>::answer)
#define HOST_FAILURE_ANSWER_M(sig, porazka) reinterpret_cast<void*>(&::sdk::MemberFailure::operation)
#define HOST_FAILURE_ANSWER_K(sig, porazka) reinterpret_cast<void*>(&::sdk::MemberFailure::constructor)
#define HOST_FAILURE_ANSWER_D(sig, porazka) reinterpret_cast<void*>(&::sdk::MemberFailure::destructor)
