//===- SzablonyDialogow.h - Dialog templates --------------------*- C++ -*-===//
//
// The template block of the configuration dialog (20081) and the new-goods
// dialog (20082), handed whole to the host's run_dialog, and the ids of the
// controls the call-backs act on.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>

namespace velmoran {

/// Control ids that the call-backs use.
namespace kontrolka {
constexpr int kKatalog = 0x4102;             ///< 20081: the directory field
constexpr int kPrzyciskMagazynow = 0x430E;   ///< 20081: the warehouse button (hot key F3)
constexpr int kPrzyciskMagazynow2 = 0x430F;  ///< a second warehouse control the handler also serves
constexpr int kNoweTowary = 0x4400;          ///< 20081: the F10 button "Nowe towary"
constexpr int kNazwaMagazynu = 0x4102;       ///< 20082: the display field of the warehouse name
constexpr int kNumerMagazynu = 0x4103;       ///< 20082: the number field of the warehouse
}  // namespace kontrolka

/// Where the new-goods dialog's data starts in the configuration record.
constexpr std::size_t kPoczatekNowychTowarow = 101;

}  // namespace velmoran

/// The template block: its 32-bit size, the two dialog records, a 16-bit zero.
extern const unsigned char* const SzablonyDialogow;
/// Bytes of the whole block.
extern const std::size_t RozmiarSzablonowDialogow;
