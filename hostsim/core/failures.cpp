//===- failures.cpp - Fault injection -------------------------------------===//
//
// The armed failures and kill points, the call counts and the host's own
// fault points.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/failures.h"

#include <windows.h>

#include <climits>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/core/numbers.h"
#include "hostsim/core/registry.h"

namespace glavro {
namespace {

struct Armed {
    int position;
    long long first;  // 1-based call number of the first failing call
    long long after;  // how many calls after it fail too
};

// A kill point: the process ends right after this call has answered.
struct Kill {
    int position;
    long long call;
};

// The host's own points, after the services: position kServiceCount + point.
constexpr const char* kHostPoints[] = {"disk_flush"};
constexpr int kPoints = sdk::kServiceCount + static_cast<int>(sizeof kHostPoints / sizeof kHostPoints[0]);

std::vector<Armed> g_armed;
std::vector<Kill> g_kills;
// 64 bits: no run makes so many calls that a count wraps.
long long g_calls[kPoints];

int PositionOfPoint(const std::string& name) {
    int position = PositionOfName(name.c_str());
    for (int i = 0; position < 0 && i < kPoints - sdk::kServiceCount; ++i)
        if (name == kHostPoints[i])
            position = sdk::kServiceCount + i;
    return position;
}

// Every flush of a file the host writes is a call of disk_flush.
const bool g_flush_point = (SetFlushFault([] { return PointFails(HostPoint::kDiskFlush); }), true);

const char* PointName(int position) {
    return position < sdk::kServiceCount ? NameAt(position) : kHostPoints[position - sdk::kServiceCount];
}

// Where the call counts go at the stop; empty: nowhere. Counting is arming
// with nothing to fail.
std::string g_counts_file;

OnStart g_forget_counts_file([] { g_counts_file.clear(); });

OnSetting g_counts_setting("call-counts", [](const std::string&, const std::string& value) -> std::string {
    g_counts_file = value.empty() ? std::string() : ResolvePath(value);
    if (!value.empty())
        GlavroArmed = 1;
    return {};
});

// The counts of the calls made, written through the host's own file calls
// but not its fault point, so that a sweep's count run counts what it would fail.
OnStop g_write_counts([] {
    if (g_counts_file.empty())
        return 0;
    std::string text;
    for (int p = 0; p < kPoints; ++p)
        if (g_calls[p] > 0)
            text += std::string(PointName(p)) + " " + std::to_string(g_calls[p]) + "\n";
    FILE* f = OpenFile(g_counts_file, "wb");
    bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    written = CloseShownFile(f) && written;
    if (written)
        return 0;
    Show("[host] the call counts " + g_counts_file + " cannot be written");
    return 1;
});

// SERVICE[:K[:N]] of the option named: the position, K and N (0 when not
// given); empty, or the reason it is refused.
std::string ParsePoint(const std::string& text, const std::string& option, bool takes_count, int& position,
                       long long& k, long long& n) {
    std::string name = text, rest;
    bool counted = false;
    if (auto c = text.find(':'); c != std::string::npos) {
        name = text.substr(0, c);
        rest = text.substr(c + 1);
        counted = true;
    }
    position = PositionOfPoint(name);
    if (position < 0)
        return "unknown service '" + name + "' in " + option + " " + text;
    k = 1;
    n = 0;
    if (counted) {
        std::string ks = rest, ns;
        if (auto c = rest.find(':'); c != std::string::npos) {
            ks = rest.substr(0, c);
            ns = rest.substr(c + 1);
            if (!takes_count)
                return option + " " + text + " takes SERVICE or SERVICE:K, no count after K (a process ends once)";
            auto count = PlainNumber(ns, 0, INT_MAX);
            if (!count)
                return "the count N in " + option + " " + text + " must be a number from 0 to " +
                       std::to_string(INT_MAX);
            n = *count;
        }
        auto call = PlainNumber(ks, 1, INT_MAX);
        if (!call)
            return "the call number K in " + option + " " + text + " must be a number from 1 to " +
                   std::to_string(INT_MAX);
        k = *call;
    }
    return {};
}

}  // namespace

std::string ArmFailure(const std::string& failure) {
    int position = 0;
    long long k = 0, n = 0;
    if (std::string why = ParsePoint(failure, "--fail", true, position, k, n); !why.empty())
        return why;
    g_armed.push_back({position, k, n});
    GlavroArmed = 1;
    return {};
}

std::string ArmKill(const std::string& kill) {
    int position = 0;
    long long k = 0, n = 0;
    if (std::string why = ParsePoint(kill, "--kill", false, position, k, n); !why.empty())
        return why;
    g_kills.push_back({position, k});
    GlavroArmed = 1;
    return {};
}

void ClearFailures() {
    g_armed.clear();
    g_kills.clear();
    GlavroArmed = 0;
    for (long long& c : g_calls)
        c = 0;
}

// Before every other start hook, so nothing they call is counted or fails.
OnStart g_clear_at_start(ClearFailures, HookOrder::kFirst);

bool PointFails(HostPoint point) {
    if (!GlavroArmed)
        return false;
    int fate = GlavroShouldFail(sdk::kServiceCount + static_cast<int>(point));
    // The point is asked after its flush: a kill here ends the process with
    // that flush done.
    if (fate & kGlavroCallKills)
        GlavroKillNow();
    return (fate & kGlavroCallFails) != 0;
}

}  // namespace glavro

int GlavroArmed = 0;

extern "C" int GlavroShouldFail(int position) {
    using namespace glavro;
    if (position < 0 || position >= kPoints)
        return kGlavroCallRuns;
    long long call = ++g_calls[position];
    int fate = kGlavroCallRuns;
    for (const Armed& a : g_armed)
        if (a.position == position && call >= a.first && call - a.first <= a.after)
            fate |= kGlavroCallFails;
    for (const Kill& k : g_kills)
        if (k.position == position && call == k.call)
            fate |= kGlavroCallKills;
    return fate;
}

// What a kill is: the operating system ends the process. Nothing of the C
// runtime runs (no buffers flushed, no atexit, no stop report); what reached
// the files through the platform's writes stays, as after a real kill.
extern "C" void GlavroKillNow() {
    // TerminateProcess of the own process does not return; nothing else
    // may run should it.
    for (;;) {
        TerminateProcess(GetCurrentProcess(), glavro::kKillExitStatus);
        Sleep(INFINITE);
    }
}
