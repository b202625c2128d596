//===- hostsim/console.h - The console a person sits at ---------*- C++ -*-===//
//
// The host's console: keys read from it one at a time, and text written to it
// as the characters they are (a console takes UTF-16, not UTF-8 bytes).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// True when standard input is a console (a terminal), not a file or a pipe.
bool ConsoleOnInput();
/// True when a person can answer the dialogs: attended, shown on standard
/// output (not `quiet`) and a console on standard input.
bool ConsoleAttended();
/// Waits for the next key at the console, as a host key code; -1 when the
/// console cannot be read any more.
int ReadConsoleKey();
/// Writes UTF-8 text to standard output when it is a console; false (nothing
/// written) when it is not one.
bool WriteConsoleText(const std::string& utf8);

}  // namespace glavro
