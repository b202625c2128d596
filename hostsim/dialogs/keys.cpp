//===- keys.cpp - Keys of the host's dialogs ------------------------------===//
//
// The key queue of the host's dialogs, read from the keys file when the
// setting `keys` is applied; forgotten at every host start. Without a keys
// file the dialog engine asks the console, when a person sits at it.
//
//===----------------------------------------------------------------------===//
#include "hostsim/dialogs/keys.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <optional>
#include <sstream>

#include "hostsim/core/console.h"
#include "hostsim/core/host.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

// Keys come from ReadConsoleInputW: a key-down event is a function or cursor
// key by its virtual-key code, else the character it typed in the host's
// letters. Characters the host's letters lack are skipped.
struct VirtualKey {
    WORD vk;
    int code;
};
constexpr VirtualKey kVirtualKeys[] = {
    {VK_RETURN, key::kEnter}, {VK_ESCAPE, key::kEsc}, {VK_TAB, key::kTab},       {VK_BACK, key::kBackspace},
    {VK_UP, key::kUp},        {VK_DOWN, key::kDown},  {VK_LEFT, key::kLeft},     {VK_RIGHT, key::kRight},
    {VK_HOME, key::kHome},    {VK_END, key::kEnd},    {VK_DELETE, key::kDelete}, {VK_F11, key::kF11},
    {VK_F12, key::kF12},
};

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

struct Named {
    const char* name;
    int code;
};
constexpr Named kNames[] = {
    {"Enter", key::kEnter}, {"Esc", key::kEsc},   {"Space", key::kSpace},         {"Tab", key::kTab},
    {"Up", key::kUp},       {"Down", key::kDown}, {"Left", key::kLeft},           {"Right", key::kRight},
    {"Home", key::kHome},   {"End", key::kEnd},   {"Backspace", key::kBackspace}, {"Delete", key::kDelete},
    {"F11", key::kF11},     {"F12", key::kF12},
};

std::deque<int> g_queue;
bool g_scripted = false;  // a keys file was given: its keys, and no others

bool SameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

int CodeOf(const std::string& name) {
    for (const Named& n : kNames)
        if (SameName(name, n.name))
            return n.code;
    for (int f = 1; f <= 10; ++f)
        if (SameName(name, ("F" + std::to_string(f)).c_str()))
            return key::kF1 + ((f - 1) << 8);
    return -1;
}

// Reads the keys file into keys; answers an empty text or the reason.
std::string ReadKeys(const std::string& path, std::deque<int>& keys) {
    std::string all;
    if (std::string why = ReadWholeFile(path, all); !why.empty())
        return "keys file " + path + " " + why;
    std::istringstream text(all);
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#')
            continue;
        // One token a line, or several separated by blanks.
        while (i < line.size()) {
            if (line[i] == '"') {
                std::size_t end = line.find('"', i + 1);
                if (end == std::string::npos)
                    return "keys file " + path + " line " + std::to_string(number) + ": a text without its closing \"";
                // Typed as the host's letters exactly; never a '?' for a letter they lack.
                std::optional<std::string> text = Utf8ToKindExact(line.substr(i + 1, end - i - 1), 1);
                if (!text)
                    return "keys file " + path + " line " + std::to_string(number) +
                           ": a text that is not UTF-8 or holds a character the host's letters lack";
                for (unsigned char c : *text)
                    keys.push_back(c);
                i = end + 1;
            } else {
                std::size_t end = line.find_first_of(" \t", i);
                std::string token = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
                int code = CodeOf(token);
                if (code < 0)
                    return "keys file " + path + " line " + std::to_string(number) + ": unknown key '" + token + "'";
                keys.push_back(code);
                i = end == std::string::npos ? line.size() : end;
            }
            i = line.find_first_not_of(" \t", i);
            if (i == std::string::npos)
                break;
        }
    }
    return {};
}

OnStart g_reset([] {
    g_queue.clear();
    g_scripted = false;
});

OnSetting g_keys_setting("keys", [](const std::string&, const std::string& value) {
    std::deque<int> keys;
    std::string reason = value.empty() ? std::string() : ReadKeys(ResolvePath(value), keys);
    // glavro.exe applies --keys without looking at the answer, so say it here too.
    if (reason.empty()) {
        g_queue.swap(keys);
        g_scripted = !value.empty();
    } else
        Show("[host] keys refused: " + reason);
    return reason;
});

}  // namespace

int NextKey() {
    if (g_queue.empty())
        return key::kEnter;
    int k = g_queue.front();
    g_queue.pop_front();
    return k;
}

int KeysLeft() { return static_cast<int>(g_queue.size()); }

bool NextDialogKey(int& code) {
    if (g_scripted) {
        if (g_queue.empty())
            return false;
        code = g_queue.front();
        g_queue.pop_front();
        return true;
    }
    if (!ConsoleAttended())
        return false;
    code = ReadConsoleKey();
    return code >= 0;
}

bool KeysFromConsole() { return !g_scripted && ConsoleAttended(); }

std::string KeyName(int code) {
    for (const Named& n : kNames)
        if (n.code == code)
            return n.name;
    if (code >= key::kF1 && code <= key::kF1 + (9 << 8) && (code & 0xFF) == 0)
        return "F" + std::to_string(((code - key::kF1) >> 8) + 1);
    if (code > 0x20 && code < 0x100)
        return "'" + MazoviaToUtf8(std::string(1, static_cast<char>(code))) + "'";
    return KeyCodeText(code);
}

std::string KeyCodeText(int code) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%04X", static_cast<unsigned>(code));
    return t;
}

bool ConsoleAttended() { return SettingNumber("unattended") == 0 && SettingNumber("quiet") == 0 && ConsoleOnInput(); }

}  // namespace glavro
