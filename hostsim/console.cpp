//===- hostsim/console.cpp - The console a person sits at -----------------===//
//
// Keys come from ReadConsoleInputW: a key-down event is a function or cursor
// key by its virtual-key code, else the character it typed in the host's
// letters. Characters the host's letters lack are skipped.
//
//===----------------------------------------------------------------------===//
#include "console.h"

#include <windows.h>

#include <optional>
#include <string>

#include "host.h"
#include "keys.h"
#include "letters.h"

namespace glavro {
namespace {

struct VirtualKey {
    WORD vk;
    int code;
};
constexpr VirtualKey kVirtualKeys[] = {
    {VK_RETURN, key::kEnter}, {VK_ESCAPE, key::kEsc},    {VK_TAB, key::kTab},     {VK_BACK, key::kBackspace},
    {VK_UP, key::kUp},        {VK_DOWN, key::kDown},     {VK_LEFT, key::kLeft},   {VK_RIGHT, key::kRight},
    {VK_HOME, key::kHome},    {VK_END, key::kEnd},       {VK_DELETE, key::kDelete}, {VK_F11, key::kF11},
    {VK_F12, key::kF12},
};

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// The host key code of a key-down event; nothing for keys the host has no code for.
std::optional<int> KeyCode(const KEY_EVENT_RECORD& k) {
    for (const VirtualKey& v : kVirtualKeys)
        if (v.vk == k.wVirtualKeyCode)
            return v.code;
    if (k.wVirtualKeyCode >= VK_F1 && k.wVirtualKeyCode <= VK_F10)
        return key::F(k.wVirtualKeyCode - VK_F1 + 1);
    wchar_t c = k.uChar.UnicodeChar;
    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    char utf8[4];
    int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof utf8, nullptr, nullptr);
    std::optional<std::string> host = Utf8ToKindExact(std::string(utf8, n > 0 ? n : 0), 1);
    if (!host || host->size() != 1)
        return std::nullopt;
    return static_cast<unsigned char>((*host)[0]);
}

}  // namespace

bool ConsoleOnInput() { return IsConsole(STD_INPUT_HANDLE); }

bool ConsoleAttended() {
    return SettingNumber("unattended") == 0 && SettingNumber("quiet") == 0 && ConsoleOnInput();
}

int ReadConsoleKey() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode))
        return -1;
    // Keys one by one, not echoed; Ctrl+C still ends the program.
    SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS);
    int code = -1;
    for (;;) {
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &r, 1, &got) || got != 1)
            break;
        if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown)
            continue;
        if (std::optional<int> k = KeyCode(r.Event.KeyEvent)) {
            code = *k;
            break;
        }
    }
    SetConsoleMode(in, mode);
    return code;
}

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
