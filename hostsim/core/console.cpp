//===- console.cpp - The console a person sits at -------------------------===//
//
// Whether standard input and output are a console, and text written to it as
// the characters they are.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/console.h"

#include <windows.h>

#include <string>

namespace glavro {
namespace {

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace

bool ConsoleOnInput() { return IsConsole(STD_INPUT_HANDLE); }

bool WriteConsoleText(const std::string& utf8) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // Asked once per handle: the question costs more than writing a line.
    static HANDLE asked = nullptr;
    static bool console = false;
    if (out != asked) {
        DWORD mode = 0;
        asked = out;
        console = out && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode);
    }
    if (!console)
        return false;
    if (utf8.empty())
        return true;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
}

}  // namespace glavro
