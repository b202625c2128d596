//===- console.h - The console a person sits at -----------------*- C++ -*-===//
//
// The host's console: whether there is one, and text written to it as the
// characters they are (a console takes UTF-16, not UTF-8 bytes).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// True when standard input is a console (a terminal), not a file or a pipe.
bool ConsoleOnInput();
/// Writes UTF-8 text to standard output when it is a console; false (nothing
/// written) when it is not one.
bool WriteConsoleText(const std::string& utf8);

}  // namespace glavro
