//===- config_file.h - A test's configuration file --------------*- C++ -*-===//
//
// The plug-in's configuration file, written by a test as the configuration
// command would leave it.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "common/paths.h"
#include "plugin/config/KonfiguracjaCennikow.h"

namespace testconfig {

struct Ustawienia {
    std::string katalog;                  // its bytes as given, up to all 101
    std::initializer_list<int> magazyny;  // the warehouses selected
    int magNowych = 0;                    // nonzero: new goods go into this warehouse
};

inline std::string Bajty(const Ustawienia& u) {
    KonfiguracjaCennikow k;
    std::memset(&k, 0, sizeof k);
    std::memcpy(k.katalog, u.katalog.data(), std::min(u.katalog.size(), sizeof k.katalog));
    for (int m : u.magazyny)
        k.magazyny[m] = 1;
    if (u.magNowych) {
        k.dopiszNowe = 1;
        k.magNowych = static_cast<std::int16_t>(u.magNowych);
    }
    return std::string(reinterpret_cast<const char*>(&k), sizeof k);
}

inline void Zapisz(const std::filesystem::path& dane, const Ustawienia& u) {
    testpaths::WriteFile(dane / velmoran::kPlikKonfiguracji, Bajty(u));
}

}  // namespace testconfig
