//===- letters.h - The host's letter kinds ----------------------*- C++ -*-===//
//
// 1 Mazovia (the host's own), 2 Windows-1250 (price files), 3 Windows-1250
// (the log). The console, the transcript and the host's paths are UTF-8.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace glavro {
/// Mazovia text as UTF-8.
std::string MazoviaToUtf8(const std::string& bytes);
/// Windows-1250 text as UTF-8.
std::string Cp1250ToUtf8(const std::string& bytes);
/// UTF-8 in Mazovia; a character it lacks becomes '?'.
std::string Utf8ToMazovia(const std::string& utf8);
/// UTF-8 in Windows-1250; a character it lacks becomes '?'.
std::string Utf8ToCp1250(const std::string& utf8);
/// The length (1 to 4) of the UTF-8 sequence at text[at] and its code point;
/// 0 when the bytes there are not UTF-8 (overlong forms, surrogates and code
/// points past U+10FFFF are not).
int Utf8Sequence(const std::string& text, std::size_t at, char32_t& code_point);
/// Whether the whole text is UTF-8.
bool IsUtf8(const std::string& text);
/// UTF-8 in the letters of kind 1 or 2, exactly: nothing when the text is not
/// valid UTF-8 or holds a character the kind lacks (never replaced by '?').
std::optional<std::string> Utf8ToKindExact(const std::string& utf8, int kind);
/// Converts one byte between kinds; a character the target lacks becomes '?'.
unsigned char ConvertLetter(unsigned char c, int from_kind, int to_kind);
/// Whether kind is 1, 2 or 3.
bool IsKnownKind(int kind);
/// A path in the host's letters (Mazovia) as UTF-8; every byte has its letter.
std::string HostPathToUtf8(const char* host_path);
/// A UTF-8 path in the host's letters; nothing when a letter has no Mazovia
/// counterpart (never replaced).
std::optional<std::string> Utf8ToHostPath(const std::string& utf8);
/// A host text (Mazovia) as the screen shows it, in UTF-8: 0x02 ... 0x01
/// highlighted as «...», a layout directive 0x01 ... 0x01 as {...}.
std::string ScreenText(const std::string& bytes);
}  // namespace glavro
