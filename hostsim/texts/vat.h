//===- vat.h - The host's VAT table -----------------------------*- C++ -*-===//
//
// The host's VAT table, shared by the amount services and the data commands.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

struct Vat {
    int code;
    const char* text;  // as a price file writes the rate
    int percent;
};
inline constexpr Vat kVatTable[] = {
    {1, "23", 23}, {2, "8", 8}, {3, "5", 5}, {4, "0", 0}, {5, "zw", 0},
};
inline constexpr int kVatUnknown = 99;
inline constexpr int kVatNotGiven = 33;

// The host's VAT code of a rate text ("23", " 8 % ", "23.00", "ZW"), or
// kVatUnknown; what vat_code_from_text answers.
int VatCodeFromText(const char* rate);

}  // namespace glavro
