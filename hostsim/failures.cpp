//===- failures.cpp - Fault injection -------------------------------------===//
//
// The armed failures, the call counts and the host's own fault points.
//
//===----------------------------------------------------------------------===//
#include "failures.h"

#include <climits>
#include <vector>

#include "host.h"
#include "hostsim/storage/fileio.h"
#include "numbers.h"
#include "registry.h"

namespace glavro {
namespace {

struct Armed {
    int position;
    long long first;  // 1-based call number of the first failing call
    long long after;  // how many calls after it fail too
};

// The host's own points, after the services: position kServiceCount + point.
constexpr const char* kHostPoints[] = {"disk_flush"};
constexpr int kPoints = sdk::kServiceCount + static_cast<int>(sizeof kHostPoints / sizeof kHostPoints[0]);

std::vector<Armed> g_armed;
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

}  // namespace

std::string ArmFailure(const std::string& failure) {
    std::string name = failure, rest;
    bool counted = false;
    if (auto c = failure.find(':'); c != std::string::npos) {
        name = failure.substr(0, c);
        rest = failure.substr(c + 1);
        counted = true;
    }
    int position = PositionOfPoint(name);
    if (position < 0)
        return "unknown service '" + name + "' in --fail " + failure;
    long long k = 1, n = 0;
    if (counted) {
        std::string ks = rest, ns;
        if (auto c = rest.find(':'); c != std::string::npos) {
            ks = rest.substr(0, c);
            ns = rest.substr(c + 1);
            auto count = PlainNumber(ns, 0, INT_MAX);
            if (!count)
                return "the count N in --fail " + failure + " must be a number from 0 to " + std::to_string(INT_MAX);
            n = *count;
        }
        auto call = PlainNumber(ks, 1, INT_MAX);
        if (!call)
            return "the call number K in --fail " + failure + " must be a number from 1 to " + std::to_string(INT_MAX);
        k = *call;
    }
    g_armed.push_back({position, k, n});
    GlavroArmed = 1;
    return {};
}

void ClearFailures() {
    g_armed.clear();
    GlavroArmed = 0;
    for (long long& c : g_calls)
        c = 0;
}

bool PointFails(HostPoint point) { return GlavroArmed && GlavroShouldFail(sdk::kServiceCount + static_cast<int>(point)); }

}  // namespace glavro

int GlavroArmed = 0;

extern "C" int GlavroShouldFail(int position) {
    using namespace glavro;
    if (position < 0 || position >= kPoints)
        return 0;
    long long call = ++g_calls[position];
    for (const Armed& a : g_armed)
        if (a.position == position && call >= a.first && call - a.first <= a.after)
            return 1;
    return 0;
}
