//===- Menu.h - The menu, the option and the notice -------------*- C++ -*-===//
//
// The plug-in's menu record, its command handlers, the option handler and
// the first-install notice.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <array>
#include <cstdint>

#include "sdk/host_types.h"

namespace velmoran {
constexpr const char* kPlikIni = "VelmoranCenniki.ini";
constexpr const char* kSekcjaIni = "VelmoranCennik1";
constexpr const char* kKluczPytaj = "Pytaj";
}  // namespace velmoran

using ObslugaPozycji = int (*)();

#pragma pack(push, 1)
struct PodmenuRekord {
    std::uint16_t slowo0;
    std::uint16_t liczbaPozycji;
    std::uint8_t zera4[8];
    std::uint16_t slowo12;
    std::uint16_t slowo14;
    std::uint16_t slowo16;
    std::uint16_t slowo18;
    std::uint8_t zera20[6];
    const char* const* teksty;
    const ObslugaPozycji* obslugi;
    std::uint8_t zera34[16];
    const char* klawisze;
    const std::uint16_t* identyfikatory;
    std::uint16_t slowo58;
};
struct MenuRekord {
    std::uint16_t slowo0;
    std::uint16_t slowo2;
    const char* tytul;
    std::uint16_t identyfikator;
    std::uint16_t slowo10;
    std::uint32_t slowo12;
    const PodmenuRekord* podmenu;
};
#pragma pack(pop)
static_assert(sizeof(MenuRekord) == sdk::menu::kRecordSize);
static_assert(sizeof(PodmenuRekord) == sdk::menu::kSubmenuSize);

extern const MenuRekord MenuWtyczki;
extern const PodmenuRekord PodmenuWtyczki;
// The description, 54 characters and the terminating zero, in Mazovia.
extern const std::array<char, 55> OpisWtyczki;

int UruchomKonfiguracje();
int ImportujCenyDoMagazynow();
int ImportujCennikiSpecjalne();

int PokazOpcjeWtyczki(int argument);
int PokazInformacjeOInstalacji();
