// The host's letter kinds: 1 Mazovia (the host's own), 2 Windows-1250 (price
// files), 3 Windows-1250 (the log). The console and the transcript are UTF-8.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace glavro {
std::string MazoviaToUtf8(const std::string& bytes);
std::string Cp1250ToUtf8(const std::string& bytes);
std::string Utf8ToMazovia(const std::string& utf8);
std::string Utf8ToCp1250(const std::string& utf8);
/// The length (1 to 4) of the UTF-8 sequence at text[at] and its code point;
/// 0 when the bytes there are not UTF-8 (overlong forms, surrogates and code
/// points past U+10FFFF are not).
int Utf8Sequence(const std::string& text, std::size_t at, char32_t& code_point);
/// Whether the whole text is UTF-8.
bool IsUtf8(const std::string& text);
// UTF-8 in the letters of kind 1 or 2, exactly: nothing when the text is not
// valid UTF-8 or holds a character the kind lacks (never replaced by '?').
std::optional<std::string> Utf8ToKindExact(const std::string& utf8, int kind);
// Converts one byte between kinds; a character the target lacks becomes '?'.
unsigned char ConvertLetter(unsigned char c, int from_kind, int to_kind);
bool IsKnownKind(int kind);
// A host text (Mazovia) as the screen shows it, in UTF-8: 0x02 ... 0x01
// highlighted as «...», a layout directive 0x01 ... 0x01 as {...}.
std::string ScreenText(const std::string& bytes);
}  // namespace glavro
