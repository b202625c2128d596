//===- trace.cpp - Trace guards and the exception report ------------------===//
//
// trace_guard_create and trace_guard_destroy keep the guards open by their
// storage; exception_hook hands out the host's report function, which shows
// a structured exception that a plug-in function caught. The guard-fault
// setting makes the record buffers read-only while a chosen function's guard
// is open, so that a write of that function faults.
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/core/memory.h"
#include "hostsim/core/memory_access.h"
#include "hostsim/core/registry.h"
#include "hostsim/tables/tables.h"
#include "sdk/host_types.h"

namespace glavro {
namespace {

constexpr std::uint32_t kMark = 0x44524754;  // "TGRD"

struct Guard {
    std::string function;
    int serial;
    bool protects;
};
LiveObjects<const void*, Guard> g_guards([](const void* const&, const Guard& g) {
    return "[host] leak: trace guard " + std::to_string(g.serial) + " of " + g.function + " was never destroyed";
});

// A guard left at the stop protects nothing after it.
OnStart g_forget([] {
    g_guards.Forget();
    ProtectTableRecords(false);
});

OnStop g_report([] {
    int n = g_guards.Report();
    g_guards.Forget();
    ProtectTableRecords(false);
    return n;
});

std::string Hex(unsigned v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08X", v);
    return t;
}

// A text the plug-in hands over, read only as far as it is there.
std::string SafeText(const char* p, std::size_t most = 128) {
    if (!p)
        return "(null)";
    std::size_t n = ReadableBytes(p, most);
    std::size_t len = 0;
    while (len < n && p[len])
        ++len;
    return std::string(p, len);
}

void* trace_guard_create(void* storage, const char* function, void*) {
    if (!storage || !Writable(storage, sdk::kTraceGuardSize)) {
        Show("[host] trace_guard_create: no storage for the guard");
        return nullptr;
    }
    std::string name = SafeText(function);
    if (Guard* in_use = g_guards.Find(storage)) {
        HostFault("trace_guard_create: the storage of guard " + std::to_string(in_use->serial) + " of " +
                  in_use->function + " is in use");
        return nullptr;
    }
    bool protects = HasSetting("guard-fault") && Setting("guard-fault") == name;
    const int serial = g_guards.NextSerial();
    g_guards[storage] = Guard{name, serial, protects};
    std::memset(storage, 0, sdk::kTraceGuardSize);
    std::memcpy(storage, &kMark, sizeof kMark);
    std::memcpy(static_cast<char*>(storage) + 4, &serial, sizeof serial);
    if (protects)
        ProtectTableRecords(true);
    return storage;
}

void trace_guard_destroy(void* guard) {
    auto it = g_guards.find(guard);
    if (it == g_guards.end()) {
        HostFault("trace_guard_destroy: something that is no open trace guard");
        return;
    }
    bool protects = it->second.protects;
    g_guards.Erase(it);
    std::memset(guard, 0, sdk::kTraceGuardSize);
    if (protects)
        ProtectTableRecords(false);
}

// Called by the plug-in from inside its exception handler: it must not fault.
void ReportException(const char* function, unsigned code, unsigned info, void* mode) {
    std::string m = "none";
    if (mode && ReadableBytes(mode, 2) == 2) {
        std::int16_t v;
        std::memcpy(&v, mode, 2);
        m = std::to_string(v);
    }
    Show("[host] exception " + Hex(code) + " in " + SafeText(function) + " (flags " + Hex(info) + ", mode " + m + ")");
}

ExceptionReport exception_hook() { return &ReportException; }

GLAVRO_PROVIDE(trace_guard_create, trace_guard_create);
GLAVRO_PROVIDE(trace_guard_destroy, trace_guard_destroy);
// A destroy cannot fail: an injected failure closes the guard all the same,
// so it leaks nothing a real host would not.
GLAVRO_PROVIDE_FAILURE(trace_guard_destroy, trace_guard_destroy);
GLAVRO_PROVIDE(exception_hook, exception_hook);

}  // namespace
}  // namespace glavro
