//===- paths.h - Paths the tests use ----------------------------*- C++ -*-===//
//
// Paths the tests use: the folder of the test program (where the build puts
// every binary) and fresh scratch folders; whole files and their bytes.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testpaths {

inline std::filesystem::path BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::filesystem::path(std::string(path, n)).parent_path();
}

// A new empty folder under the build's scratch area.
inline std::filesystem::path FreshDir(const std::string& name) {
    static std::atomic<int> counter{0};
    auto dir =
        BinDir() / "scratch" / (name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Bytes from a fixed seed, the same on every run.
inline std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>((seed >> 16) & 0xFF);
    }
    return s;
}

}  // namespace testpaths
