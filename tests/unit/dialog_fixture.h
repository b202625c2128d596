//===- dialog_fixture.h - Dialogs under test --------------------*- C++ -*-===//
//
// What the dialog tests share: a keys file for the host's dialogs, and a probe
// object derived from the host's WDialogBase that records every event the
// engine raises and answers as a test tells it.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "config/SzablonyDialogow.h"
#include "host/TablicaFunkcjiHosta.h"
#include "sdk/dialogs.h"
#include "sdk/wdialogbase.h"
#include "unit/host_fixture.h"

/// One event as a call-back saw it.
struct SeenEvent {
    int slot;  ///< 1 event handler, 3 user function
    int id;    ///< control id (the dialog's id for -2)
    int kind;  ///< event kind
    bool operator==(const SeenEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const SeenEvent& e) {
    return o << "{slot " << e.slot << ", 0x" << std::hex << e.id << std::dec << ", kind " << e.kind << "}";
}

/// A dialog object of the host's base class that records its events.
class Probe final : public WDialogBase {
public:
    Probe() = default;
    ~Probe() = default;
    void UsunSkalarnie(unsigned) override {}
    int ObsluzZdarzenie(int id, int kind) override { return Seen(1, id, kind); }
    int ufun2(int id, int kind) override { return Seen(3, id, kind); }

    std::vector<SeenEvent> events;
    /// The answer to each event; 0 (the engine goes on) when not set.
    std::function<int(int slot, int id, int kind)> answer;

private:
    int Seen(int slot, int id, int kind) {
        events.push_back({slot, id, kind});
        return answer ? answer(slot, id, kind) : 0;
    }
};

/// Runs a dialog of the plug-in's block over data with a binding of the
/// dispatcher at table position `dispatcher` on `object`; the run's answer.
inline int RunWithBinding(WDialogBase& object, int dialog, void* data, int dispatcher) {
    alignas(8) unsigned char binding[sdk::kDispatchBindingSize];
    void* made = dispatch_binding_create(binding, &object, TablicaFunkcjiHosta[dispatcher].cel);
    EXPECT_EQ(made, static_cast<void*>(binding));
    using Value = void*(__attribute__((thiscall))*)(void*);
    void* value =
        made ? reinterpret_cast<Value>(
                   (*reinterpret_cast<void* const* const*>(binding))[sdk::dispatch::kCallbackValueSlot])(binding)
             : nullptr;
    int answer = run_dialog(&object, SzablonyDialogow, dialog, data, value);
    if (made)
        dispatch_binding_destroy(binding);
    return answer;
}

class DialogTest : public HostTest {
protected:
    /// Gives the host's dialogs these keys (the keys file's tokens).
    void Keys(const std::string& tokens) {
        auto path = data_dir / "keys.txt";
        testpaths::WriteFile(path, tokens);
        Set("keys", path.string());
    }
    /// Counts the faults the host saw, then starts it again so that the test ends clean.
    int FaultsThenRestart() {
        int n = testhost::Api().heap_faults();
        EXPECT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        testhost::Api().set("quiet", "1");
        blocks_before = testhost::Api().live_blocks();
        return n;
    }
};
