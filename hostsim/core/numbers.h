//===- numbers.h - Plain decimal numbers ------------------------*- C++ -*-===//
//
// Numbers as the stand-in host takes them from a person: plain decimal digits
// (no sign, no blank, no other base), checked against a range without
// overflowing on the way. Used by glavro.exe's command line, the settings and
// the fault injection alike.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <optional>
#include <string_view>

namespace glavro {

/// The value of text when it is decimal digits only and within min ... max
/// (0 <= min <= max); nothing otherwise. Leading zeros count for nothing.
inline std::optional<long long> PlainNumber(std::string_view text, long long min, long long max) {
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        int digit = c - '0';
        // Checked before the step, so no number of digits can overflow.
        if (digit > max || value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < min)
        return std::nullopt;
    return value;
}

}  // namespace glavro
