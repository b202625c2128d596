//===- mazovia.h - Polish letters in the host's code pages ------*- C++ -*-===//
//
// Polish letters in the host's code page (Mazovia) and in Windows-1250, the
// Unicode character of every Mazovia byte, and the compile-time conversion of
// the plug-in's UTF-8 source texts to Mazovia.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <array>
#include <cstddef>

namespace sdk {

struct PolishLetter {
    char32_t unicode;
    unsigned char mazovia;
    unsigned char cp1250;
};

inline constexpr PolishLetter kPolishLetters[18] = {
    {U'ą', 0x86, 0xB9}, {U'ć', 0x8D, 0xE6}, {U'ę', 0x91, 0xEA}, {U'ł', 0x92, 0xB3}, {U'ń', 0xA4, 0xF1},
    {U'ó', 0xA2, 0xF3}, {U'ś', 0x9E, 0x9C}, {U'ź', 0xA6, 0x9F}, {U'ż', 0xA7, 0xBF}, {U'Ą', 0x8F, 0xA5},
    {U'Ć', 0x95, 0xC6}, {U'Ę', 0x90, 0xCA}, {U'Ł', 0x9C, 0xA3}, {U'Ń', 0xA5, 0xD1}, {U'Ó', 0xA3, 0xD3},
    {U'Ś', 0x98, 0x8C}, {U'Ź', 0xA0, 0x8F}, {U'Ż', 0xA1, 0xAF},
};

// The upper half of code page 437 as Unicode; Mazovia is this page with the
// 18 Polish letters above in place of 18 of its characters.
inline constexpr char32_t kCodePage437Upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

/// The Unicode character of one Mazovia byte (every byte has one).
constexpr char32_t MazoviaChar(unsigned char b) {
    if (b < 0x80)
        return b;
    for (const PolishLetter& l : kPolishLetters)
        if (l.mazovia == b)
            return l.unicode;
    return kCodePage437Upper[b - 0x80];
}

// A text converted at compile time; N bounds its size (the UTF-8 length).
template <std::size_t N>
struct TekstMazovia {
    char tekst[N] = {};
    std::size_t dlugosc = 0;
    constexpr operator const char*() const { return tekst; }
    constexpr const char* c_str() const { return tekst; }
};

// Converts a UTF-8 literal (ASCII and Polish letters only) to Mazovia bytes.
// Any other character stops the compilation.
template <std::size_t N>
consteval TekstMazovia<N> mazovia(const char (&utf8)[N]) {
    TekstMazovia<N> wynik;
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            wynik.tekst[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) != 0xC0 || i + 1 >= N - 1)
            throw "only ASCII and Polish letters belong in a plug-in text";
        char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        i += 2;
        bool found = false;
        for (const PolishLetter& l : kPolishLetters)
            if (l.unicode == cp) {
                wynik.tekst[o++] = static_cast<char>(l.mazovia);
                found = true;
            }
        if (!found)
            throw "only ASCII and Polish letters belong in a plug-in text";
    }
    wynik.tekst[o] = '\0';
    wynik.dlugosc = o;
    return wynik;
}

// The converted text in an array of exactly M bytes (the text and its zero
// padding); stops the compilation when the text does not fit.
template <std::size_t M, std::size_t N>
consteval std::array<char, M> tablica(const TekstMazovia<N>& t) {
    if (t.dlugosc + 1 > M)
        throw "the text does not fit its array";
    std::array<char, M> a{};
    for (std::size_t i = 0; i < t.dlugosc; ++i)
        a[i] = t.tekst[i];
    return a;
}

}  // namespace sdk
