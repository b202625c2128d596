//===- bench_host.h - What every benchmark shares ---------------*- C++ -*-===//
//
// What every benchmark shares: the stand-in host loaded and the plug-in's
// objects bound, as the unit tests do, and a clock.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <psapi.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/plugin_binding.h"
#include "hostsim/control/control.h"

namespace bench {

using Zegar = std::chrono::steady_clock;

inline double Sekundy(Zegar::duration d) { return std::chrono::duration<double>(d).count(); }

// Loads GLAVRO.dll from beside the program, starts it on katalog, binds the
// plug-in's table; null when something is missing.
inline const GlavroControlApi* ZaladujHosta(const std::filesystem::path& katalog) {
    char sciezka[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, sciezka, sizeof sciezka);
    std::filesystem::path dll = std::filesystem::path(std::string(sciezka, n)).parent_path() / "GLAVRO.dll";
    HMODULE host = LoadLibraryA(dll.string().c_str());
    if (!host) {
        std::fprintf(stderr, "cannot load %s\n", dll.string().c_str());
        return nullptr;
    }
    auto fn = reinterpret_cast<GlavroControlFn>(reinterpret_cast<void*>(GetProcAddress(host, "GlavroControl")));
    if (!fn) {
        std::fprintf(stderr, "GLAVRO.dll has no GlavroControl\n");
        return nullptr;
    }
    const GlavroControlApi* api = fn();
    // The host starts only on a directory that exists.
    std::error_code ec;
    std::filesystem::create_directories(katalog, ec);
    if (const char* r = api->start(katalog.string().c_str())) {
        std::fprintf(stderr, "host start: %s\n", r);
        return nullptr;
    }
    api->set("quiet", "1");
    RebindPlugin();
    return BrakujaceFunkcje.LiczbaBrakujacych == 0 ? api : nullptr;
}

// Prints the process's peak working set and peak committed memory (link
// psapi to use it).
inline void PokazPamiecSzczytowa() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc))
        return;
    std::printf("peak memory of the process: working set %.1f MiB, committed %.1f MiB\n",
                static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0),
                static_cast<double>(pmc.PeakPagefileUsage) / (1024.0 * 1024.0));
}

}  // namespace bench
