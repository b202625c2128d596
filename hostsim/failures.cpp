#include "failures.h"

#include <cstdlib>
#include <vector>

#include "fileio.h"
#include "registry.h"

namespace glavro {
namespace {

struct Armed {
    int position;
    long first;  // 1-based call number of the first failing call
    long last;   // last failing call number
};

// The host's own points, after the services: position kServiceCount + point.
constexpr const char* kHostPoints[] = {"disk_flush"};
constexpr int kPoints = sdk::kServiceCount + static_cast<int>(sizeof kHostPoints / sizeof kHostPoints[0]);

std::vector<Armed> g_armed;
long g_calls[kPoints];

int PositionOfPoint(const std::string& name) {
    int position = PositionOfName(name.c_str());
    for (int i = 0; position < 0 && i < kPoints - sdk::kServiceCount; ++i)
        if (name == kHostPoints[i])
            position = sdk::kServiceCount + i;
    return position;
}

// Every flush of a file the host writes is a call of disk_flush.
const bool g_flush_point = (SetFlushFault([] { return PointFails(HostPoint::kDiskFlush); }), true);

bool ParseCount(const std::string& text, long& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < 0)
        return false;
    out = v;
    return true;
}

}  // namespace

std::string ArmFailure(const std::string& failure) {
    std::string name = failure, rest;
    if (auto c = failure.find(':'); c != std::string::npos) {
        name = failure.substr(0, c);
        rest = failure.substr(c + 1);
    }
    int position = PositionOfPoint(name);
    if (position < 0)
        return "unknown service '" + name + "' in --fail " + failure;
    long k = 1, n = 0;
    if (!rest.empty()) {
        std::string ks = rest, ns;
        if (auto c = rest.find(':'); c != std::string::npos) {
            ks = rest.substr(0, c);
            ns = rest.substr(c + 1);
            if (!ParseCount(ns, n))
                return "bad count N in --fail " + failure;
        }
        if (!ParseCount(ks, k) || k < 1)
            return "bad call number K in --fail " + failure;
    }
    g_armed.push_back({position, k, k + n});
    GlavroArmed = 1;
    return {};
}

void ClearFailures() {
    g_armed.clear();
    GlavroArmed = 0;
    for (long& c : g_calls)
        c = 0;
}

bool PointFails(HostPoint point) { return GlavroArmed && GlavroShouldFail(sdk::kServiceCount + static_cast<int>(point)); }

}  // namespace glavro

int GlavroArmed = 0;

extern "C" int GlavroShouldFail(int position) {
    using namespace glavro;
    if (position < 0 || position >= kPoints)
        return 0;
    long call = ++g_calls[position];
    for (const Armed& a : g_armed)
        if (a.position == position && call >= a.first && call <= a.last)
            return 1;
    return 0;
}
