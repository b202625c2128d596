//===- unpromised_answer.h - Answers a service does not promise -*- C++ -*-===//
//
// A bound host service that still does its work but answers a value that the
// service does not promise, as a real host may: what the plug-in must not act on.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <gtest/gtest.h>

#include <type_traits>

#include "host/TablicaFunkcjiHosta.h"

template <class S>
struct ServiceOf;
template <int P, class R, class... A, auto F>
struct ServiceOf<host_detail::Usluga<P, R(A...), F>> {
    static constexpr int position = P;
    using Result = R;
    static R Call(void* real, A... a);
};

/// While it lives, calls of Service run the host's service and answer `answer`.
template <const auto& Service>
class UnpromisedAnswer {
    using Of = ServiceOf<std::remove_cvref_t<decltype(Service)>>;

public:
    explicit UnpromisedAnswer(typename Of::Result answer) : saved_(TablicaFunkcjiHosta[Of::position].cel) {
        EXPECT_NE(saved_, AdresLeniwegoWejscia(Of::position)) << "the service is not bound";
        real_ = saved_;
        answer_ = answer;
        TablicaFunkcjiHosta[Of::position].cel = Wrapper(static_cast<decltype(&Of::Call)>(nullptr));
    }
    ~UnpromisedAnswer() { TablicaFunkcjiHosta[Of::position].cel = saved_; }
    UnpromisedAnswer(const UnpromisedAnswer&) = delete;
    UnpromisedAnswer& operator=(const UnpromisedAnswer&) = delete;

private:
    template <class R, class... A>
    static void* Wrapper(R (*)(void*, A...)) {
        return reinterpret_cast<void*>(+[](A... a) -> R {
            reinterpret_cast<R (*)(A...)>(real_)(a...);
            return answer_;
        });
    }
    void* saved_;
    static inline void* real_ = nullptr;
    static inline typename Of::Result answer_{};
};
