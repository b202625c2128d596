// Polish letters in the host's code page (Mazovia) and in Windows-1250, and
// the compile-time conversion of the plug-in's UTF-8 source texts to Mazovia.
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
    {U'ą', 0x86, 0xB9}, {U'ć', 0x8D, 0xE6}, {U'ę', 0x91, 0xEA}, {U'ł', 0x92, 0xB3},
    {U'ń', 0xA4, 0xF1}, {U'ó', 0xA2, 0xF3}, {U'ś', 0x9E, 0x9C}, {U'ź', 0xA6, 0x9F},
    {U'ż', 0xA7, 0xBF}, {U'Ą', 0x8F, 0xA5}, {U'Ć', 0x95, 0xC6}, {U'Ę', 0x90, 0xCA},
    {U'Ł', 0x9C, 0xA3}, {U'Ń', 0xA5, 0xD1}, {U'Ó', 0xA3, 0xD3}, {U'Ś', 0x98, 0x8C},
    {U'Ź', 0xA0, 0x8F}, {U'Ż', 0xA1, 0xAF},
};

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
        char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) |
                      (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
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
