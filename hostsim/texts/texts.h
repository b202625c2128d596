//===- texts.h - Text helpers of the amounts --------------------*- C++ -*-===//
//
// Text helpers the amount services share with the text services.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {
bool IsBlank(char c);
// The text without leading and trailing blanks (space, tab, CR, LF).
std::string TrimBlanks(const char* text);
// A decimal number with a point or a comma; false for anything else.
bool ParseDecimal(const std::string& s, double& out);
}  // namespace glavro
