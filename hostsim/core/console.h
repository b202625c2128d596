//===- console.h - The console a person sits at -----------------*- C++ -*-===//
//
// The host's console: whether there is one, and text written to it as the
// characters they are (a console takes UTF-16, not UTF-8 bytes). A status
// line is drawn over itself until other text comes; a block of lines (a
// dialog) is drawn over itself while nothing was written after it.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// True when standard input is a console (a terminal), not a file or a pipe.
bool ConsoleOnInput();
/// True when standard output is a console (a terminal).
bool ConsoleOnOutput();
/// The width of the console's window in columns; 0 when standard output is
/// no console.
int ConsoleColumns();
/// The columns UTF-8 text takes on a screen: one per character, none for a
/// combining mark or a line end.
int ScreenColumns(const std::string& utf8);
/// Writes UTF-8 text to standard output when it is a console; false (nothing
/// written) when it is not one. A status line drawn before is ended first.
bool WriteConsoleText(const std::string& utf8);
/// Draws one line in place of the status line drawn before (cut to the
/// console's width); other text written ends it, and it stays shown. False
/// when standard output is no console.
bool WriteConsoleStatus(const std::string& utf8);

/// Lines drawn on the console and drawn again over themselves while nothing
/// else was written after them, so a dialog redrawn after every key stays in
/// its place instead of scrolling the screen.
class ConsoleBlock {
public:
    /// Draws the lines (UTF-8, each ending in a line end) over the block's
    /// last drawing, or below what is shown when other text came after it or
    /// it is no longer all on the screen. False when there is no console.
    bool Draw(const std::string& utf8);

private:
    unsigned long mark_ = 0;  // the console's writes when the block was drawn
    int rows_ = 0;            // the screen rows its lines took
};

}  // namespace glavro
