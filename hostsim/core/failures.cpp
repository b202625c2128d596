//===- failures.cpp - Fault injection -------------------------------------===//
//
// The armed failures and kill points, the call counts and the host's own
// fault points.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/failures.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/numbers.h"
#include "hostsim/core/registry.h"
#include "hostsim/storage/fileio.h"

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

// Writes a report of the run to file, through the host's own file calls
// but not its fault point; 0, or 1 after a message naming what.
int WriteRunReport(const std::string& file, const std::string& text, const char* what) {
    FILE* f = OpenFile(file, "wb");
    bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    written = CloseShownFile(f) && written;
    if (written)
        return 0;
    Show(std::string("[host] the ") + what + " " + file + " cannot be written");
    return 1;
}

// The counts of the calls made, so that a sweep's count run counts what it
// would fail.
OnStop g_write_counts([] {
    if (g_counts_file.empty())
        return 0;
    std::string text;
    for (int p = 0; p < kPoints; ++p)
        if (g_calls[p] > 0)
            text += std::string(PointName(p)) + " " + std::to_string(g_calls[p]) + "\n";
    return WriteRunReport(g_counts_file, text, "call counts");
});

// The time spent inside each service, from the processor's time stamp
// counter (cheap enough to read twice a call), converted to seconds at the
// stop against the performance counter read when timing began.
struct Timed {
    void* return_address;
    const void* slot;  // where the caller's return address was
    int position;
    unsigned long long start;
};
// Deeper than any chain of services and callbacks; a call past it runs untimed.
constexpr int kTimedDepth = 256;
Timed g_timed[kTimedDepth];
int g_timed_depth;
unsigned long long g_ticks[sdk::kServiceCount], g_timed_calls[sdk::kServiceCount];
// Calls made from outside any service, and their time: the host's share.
unsigned long long g_outer_ticks, g_outer_calls;
bool g_timing;
unsigned long long g_timing_tsc;
LARGE_INTEGER g_timing_qpc;
std::string g_times_file;

void ClearTimes() {
    // Calls on their way keep their entries: they still return through them.
    g_timing = false;
    g_outer_ticks = g_outer_calls = 0;
    for (int p = 0; p < sdk::kServiceCount; ++p)
        g_ticks[p] = g_timed_calls[p] = 0;
}

// The times since timing began, in seconds, to g_times_file: 0, or 1 after
// a message.
int WriteTimes() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    unsigned long long tsc = __builtin_ia32_rdtsc() - g_timing_tsc;
    double elapsed =
        static_cast<double>(now.QuadPart - g_timing_qpc.QuadPart) / static_cast<double>(frequency.QuadPart);
    double per_tick = tsc > 0 ? elapsed / static_cast<double>(tsc) : 0;
    auto line = [per_tick](const char* name, unsigned long long calls, unsigned long long ticks) {
        char t[160];
        std::snprintf(t, sizeof t, "%s %llu %.6f\n", name, calls, static_cast<double>(ticks) * per_tick);
        return std::string(t);
    };
    std::string text;
    for (int p = 0; p < sdk::kServiceCount; ++p)
        if (g_timed_calls[p] > 0)
            text += line(NameAt(p), g_timed_calls[p], g_ticks[p]);
    text += line("all", g_outer_calls, g_outer_ticks);
    char t[64];
    std::snprintf(t, sizeof t, "timed %.6f\n", elapsed);
    return WriteRunReport(g_times_file, text + t, "call times");
}

OnStart g_forget_times_file([] { g_times_file.clear(); });

// Applied again, the setting ends the times so far in the file before and
// times anew, so one run can be timed part by part.
OnSetting g_times_setting("call-times", [](const std::string&, const std::string& value) -> std::string {
    if (g_timing && !g_times_file.empty())
        WriteTimes();
    ClearTimes();
    g_times_file = value.empty() ? std::string() : ResolvePath(value);
    if (value.empty())
        return {};
    g_timing = true;
    GlavroArmed = 1;
    QueryPerformanceCounter(&g_timing_qpc);
    g_timing_tsc = __builtin_ia32_rdtsc();
    return {};
});

OnStop g_write_times([] { return g_times_file.empty() || !g_timing ? 0 : WriteTimes(); });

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
    ClearTimes();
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
    if (fate == kGlavroCallRuns && g_timing && position < sdk::kServiceCount)
        fate = kGlavroCallTimed;
    return fate;
}

extern "C" void* GlavroTimeEnter(void* const* frame) {
    using namespace glavro;
    if (g_timed_depth == kTimedDepth)
        return nullptr;
    int position = static_cast<int>(reinterpret_cast<intptr_t>(frame[0]));
    // A call still on its way was made from higher up the stack: an entry at
    // this depth or below is of a call that a jump out of a command left.
    while (g_timed_depth > 0 && reinterpret_cast<std::uintptr_t>(g_timed[g_timed_depth - 1].slot) <=
                                    reinterpret_cast<std::uintptr_t>(&frame[1]))
        --g_timed_depth;
    g_timed[g_timed_depth++] = {frame[1], &frame[1], position, __builtin_ia32_rdtsc()};
    return GlavroImpl[position];
}

extern "C" void* GlavroTimeLeave(const char* stack) {
    using namespace glavro;
    unsigned long long end = __builtin_ia32_rdtsc();
    // The call returning now is the latest whose return address sat just
    // below the caller's stack as it is now (a callee may have popped its
    // arguments). Entries above it are of calls an exception unwound.
    constexpr std::ptrdiff_t kPoppedAtMost = 64;
    int at = g_timed_depth - 1;
    while (at > 0) {
        std::ptrdiff_t below = stack - static_cast<const char*>(g_timed[at].slot);
        if (below >= 4 && below <= 4 + kPoppedAtMost)
            break;
        --at;
    }
    g_timed_depth = at;
    const Timed& t = g_timed[at];
    unsigned long long ticks = end - t.start;
    g_ticks[t.position] += ticks;
    ++g_timed_calls[t.position];
    if (at == 0) {
        g_outer_ticks += ticks;
        ++g_outer_calls;
    }
    return t.return_address;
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
