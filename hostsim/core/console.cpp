//===- console.cpp - The console a person sits at -------------------------===//
//
// Whether standard input and output are a console, and text written to it as
// the characters they are. What is drawn in place is found again from the
// cursor: a block's first row is as many rows above it as the block took, so
// long as nothing was written after it.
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

// Asked once per handle: the question costs more than writing a line.
HANDLE OutputConsole() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    static HANDLE asked = nullptr;
    static bool console = false;
    if (out != asked) {
        DWORD mode = 0;
        asked = out;
        console = out && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode);
    }
    return console ? out : nullptr;
}

unsigned long g_writes = 0;  // texts written to the console so far
int g_status = -1;           // columns of the status line drawn; -1: none

void Write(HANDLE out, const std::string& utf8) {
    ++g_writes;
    if (utf8.empty())
        return;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

// The status line stays as it was last drawn; what follows starts below it.
void EndStatus(HANDLE out) {
    if (g_status < 0)
        return;
    g_status = -1;
    Write(out, "\n");
}

bool CombiningAt(const std::string& s, std::size_t i) {
    // U+0300 ... U+036F: CC 80 ... CD AF.
    auto b = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    return b(i) == 0xCC || (b(i) == 0xCD && b(i + 1) < 0xB0);
}

// The screen rows lines take in a buffer `width` columns wide: a line as
// wide as the buffer or wider goes on in the next row.
int Rows(const std::string& utf8, int width) {
    int rows = 0;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos)
            end = utf8.size();
        int columns = ScreenColumns(utf8.substr(start, end - start));
        rows += width > 0 ? columns / width + 1 : 1;
        start = end + 1;
    }
    return rows;
}

}  // namespace

bool ConsoleOnInput() { return IsConsole(STD_INPUT_HANDLE); }

bool ConsoleOnOutput() { return OutputConsole() != nullptr; }

int ConsoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE out = OutputConsole();
    if (!out || !GetConsoleScreenBufferInfo(out, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

int ScreenColumns(const std::string& utf8) {
    int columns = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80 || c == '\n' || c == '\r')
            continue;
        if (CombiningAt(utf8, i))
            continue;
        ++columns;
    }
    return columns;
}

bool WriteConsoleText(const std::string& utf8) {
    HANDLE out = OutputConsole();
    if (!out)
        return false;
    EndStatus(out);
    Write(out, utf8);
    return true;
}

bool WriteConsoleStatus(const std::string& utf8) {
    HANDLE out = OutputConsole();
    if (!out)
        return false;
    // Cut short of the last column, so the line never wraps onto the next row.
    std::string line;
    int columns = 0;
    const int room = ConsoleColumns() - 1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\n' || c == '\r')
            continue;
        bool takes = (c & 0xC0) != 0x80 && !CombiningAt(utf8, i);
        if (takes && room > 0 && columns >= room)
            break;
        columns += takes ? 1 : 0;
        line += static_cast<char>(c);
    }
    // Blanks over what is left of a longer line before.
    if (g_status > columns)
        line.append(static_cast<std::size_t>(g_status - columns), ' ');
    Write(out, "\r" + line);
    g_status = columns;
    return true;
}

bool ConsoleBlock::Draw(const std::string& utf8) {
    HANDLE out = OutputConsole();
    if (!out)
        return false;
    EndStatus(out);
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool known = GetConsoleScreenBufferInfo(out, &info) != 0;
    if (known && rows_ > 0 && mark_ == g_writes && info.dwCursorPosition.X == 0) {
        const int top = info.dwCursorPosition.Y - rows_;
        // Drawn over only while its first row is still on the screen.
        if (top >= info.srWindow.Top) {
            COORD at{0, static_cast<SHORT>(top)};
            DWORD cleared = 0;
            FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(rows_) * static_cast<DWORD>(info.dwSize.X), at,
                                        &cleared);
            SetConsoleCursorPosition(out, at);
        }
    }
    Write(out, utf8);
    rows_ = Rows(utf8, known ? info.dwSize.X : 0);
    mark_ = g_writes;
    return true;
}

}  // namespace glavro
