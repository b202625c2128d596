//===- byte_search.h - Bytes sought a word at a time ------------*- C++ -*-===//
//
// The search of the summary's and the check's readings for line ends,
// braces and quotes: a price file or a journal of a million lines is read
// four bytes at a step, with no call per line.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>
#include <cstring>

namespace glavro {

/// The first byte of [p, end) that is a or b, or end.
inline const char* FindByte(const char* p, const char* end, char a, char b) {
    constexpr std::uint32_t kOnes = 0x01010101u, kHighs = 0x80808080u;
    const std::uint32_t as = kOnes * static_cast<unsigned char>(a), bs = kOnes * static_cast<unsigned char>(b);
    // Nonzero when a byte of w is zero.
    auto zero_in = [](std::uint32_t w) { return (w - kOnes) & ~w & kHighs; };
    for (; end - p >= 4; p += 4) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        if (zero_in(w ^ as) | zero_in(w ^ bs))
            break;
    }
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
}

/// The first byte of [p, end) that is c, or end.
inline const char* FindByte(const char* p, const char* end, char c) { return FindByte(p, end, c, c); }

}  // namespace glavro
