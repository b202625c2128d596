//===- KonfiguracjaCennikow.h - The configuration record --------*- C++ -*-===//
//
// The plug-in's lasting settings: one packed record of 828 bytes, which is
// also the whole content of VelmoranCenniki.cnf.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdint>

namespace velmoran {
constexpr const char* kPlikKonfiguracji = "VelmoranCenniki.cnf";
constexpr int kRozmiarKonfiguracji = 828;
constexpr int kDlugoscKatalogu = 100;  // characters, without the NUL
constexpr int kLiczbaMagazynow = 100;
}  // namespace velmoran

#pragma pack(push, 1)
struct KonfiguracjaCennikow {
    char katalog[velmoran::kDlugoscKatalogu + 1];
    // The new-goods settings, edited as one block from offset 101.
    std::int16_t dopiszNowe;
    std::int16_t magNowych;
    char nazwaMagNowych[17];
    std::int16_t grupaNowych;
    std::int16_t kategoriaNowych;
    std::uint8_t rezerwa[500];
    std::int16_t magazyny[velmoran::kLiczbaMagazynow];
    std::uint8_t rezerwaKoncowa[2];
};
#pragma pack(pop)

static_assert(sizeof(KonfiguracjaCennikow) == velmoran::kRozmiarKonfiguracji);
static_assert(offsetof(KonfiguracjaCennikow, katalog) == 0);
static_assert(offsetof(KonfiguracjaCennikow, dopiszNowe) == 101);
static_assert(offsetof(KonfiguracjaCennikow, magNowych) == 103);
static_assert(offsetof(KonfiguracjaCennikow, nazwaMagNowych) == 105);
static_assert(offsetof(KonfiguracjaCennikow, grupaNowych) == 122);
static_assert(offsetof(KonfiguracjaCennikow, kategoriaNowych) == 124);
static_assert(offsetof(KonfiguracjaCennikow, rezerwa) == 126);
static_assert(offsetof(KonfiguracjaCennikow, magazyny) == 626);
static_assert(offsetof(KonfiguracjaCennikow, rezerwaKoncowa) == 826);
