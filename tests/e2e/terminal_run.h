//===- terminal_run.h - Running glavro.exe at a terminal --------*- C++ -*-===//
//
// Runs glavro.exe at a real terminal: a tmux session of its own, driven by a
// shell script that waits for each screen and sends the keys a person would
// type. Under Wine only; elsewhere, or without tmux, the run is skipped.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "glavro_run.h"

namespace terminal {

// A Unix path of a Windows one, as Wine maps it; empty when not under Wine.
inline std::string UnixPath(const std::filesystem::path& p) {
    using Fn = char*(CDECL*)(const wchar_t*);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (!fn)
        return {};
    char* unix_path = fn(std::filesystem::absolute(p).wstring().c_str());
    if (!unix_path)
        return {};
    std::string out = unix_path;
    HeapFree(GetProcessHeap(), 0, unix_path);
    return out;
}

inline std::string ShQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The script's frame: RESULT gets ok, skip: … or fail: …; SCREEN the whole
// screen with its history, lines the terminal wrapped joined again. The
// steps between use wait_for TEXT and $t send-keys. Its tmux server is its
// own and ends with it.
constexpr char kScriptStart[] = R"sh(#!/bin/sh
result="$1"; screen="$2"; run="$3"; columns="$4"
say() { printf '%s\n' "$1" > "$result.tmp"; mv "$result.tmp" "$result"; }
command -v tmux >/dev/null 2>&1 || { say "skip: tmux is not installed (scripts/setup.sh installs it)"; exit 0; }
unset TMUX
t="tmux -L velmoran-test-$$"
$t -f /dev/null new-session -d -x "$columns" -y 50 "sh $run" 2>/dev/null || { say "skip: tmux cannot start a session here"; exit 0; }
$t set-option -g history-limit 50000 >/dev/null 2>&1
wait_for() {
    i=0
    while [ $i -lt 600 ]; do
        $t capture-pane -p -J -S - > "$screen" 2>/dev/null
        grep -qF -- "$1" "$screen" && return 0
        sleep 0.1; i=$((i + 1))
    done
    say "fail: the screen never showed: $1"; $t kill-server 2>/dev/null; exit 0
}
)sh";
constexpr char kScriptEnd[] = R"sh(
$t capture-pane -p -J -S - > "$screen" 2>/dev/null
$t kill-server 2>/dev/null
say ok
)sh";

struct Run {
    std::string said;    ///< "ok\n", or why not (skip: …, fail: …)
    std::string screen;  ///< what the terminal showed, UTF-8
    bool Skipped() const { return said.rfind("skip: ", 0) == 0; }
};

// Runs glavro.exe --data DATA ARGS in a terminal `columns` wide and drives it
// with `steps`; the pane stays for two seconds after the program ends.
inline Run AtTerminal(const std::filesystem::path& data, const std::string& args, const std::string& steps,
                      int columns = 140) {
    namespace fs = std::filesystem;
    const std::string sh = UnixPath("Z:\\bin\\sh");
    const std::string bin = UnixPath(testpaths::BinDir());
    if (sh.empty() || bin.empty() || !fs::exists("Z:\\bin\\sh"))
        return {"skip: not under Wine on a Unix host: no terminal to drive", ""};
    auto work = data.parent_path() / (data.filename().string() + "-tty");
    fs::create_directories(work);
    testpaths::WriteFile(work / "drive.sh", kScriptStart + steps + kScriptEnd);
    testpaths::WriteFile(work / "run.sh", "cd " + ShQuote(bin) + " && WINEDEBUG=-all wine ./glavro.exe --data " +
                                              ShQuote(fs::absolute(data).string()) + " " + args + "\nsleep 2\n");
    fs::remove(work / "result");
    // Wine splits this line as Windows does, then starts the Unix program with it.
    std::string cmd = Quote(sh) + " " + Quote(UnixPath(work / "drive.sh")) + " " + Quote(UnixPath(work / "result")) +
                      " " + Quote(UnixPath(work / "screen.txt")) + " " + Quote(UnixPath(work / "run.sh")) + " " +
                      std::to_string(columns);
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return {"fail: the terminal script could not be started\n", ""};
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Wine cannot wait for a Unix process: the script says when it is done.
    Run r;
    for (int i = 0; i < 1200 && r.said.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        r.said = testpaths::ReadFile(work / "result");
    }
    r.screen = testpaths::ReadFile(work / "screen.txt");
    if (r.said.empty())
        r.said = "fail: the terminal script did not finish\n";
    return r;
}

// The columns a line takes on the screen: one per character, none for a
// combining mark (the hot key's underline); trailing blanks not counted.
inline int Columns(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    int columns = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        bool combining =
            c == 0xCC || (c == 0xCD && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xB0);
        if ((c & 0xC0) != 0x80 && !combining)
            ++columns;
    }
    return columns;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace terminal
