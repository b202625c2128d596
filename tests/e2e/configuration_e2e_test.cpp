//===- configuration_e2e_test.cpp - Menu item 1 on glavro.exe -------------===//
//
// The configuration command as an operator runs it: keys from a keys file,
// none at all, and typed at a real terminal (tmux), with the record file
// checked byte for byte afterwards.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "glavro_run.h"
#include "plugin/config/KonfiguracjaCennikow.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const KonfiguracjaCennikow& k) { return std::string(reinterpret_cast<const char*>(&k), sizeof k); }

// A data directory with two warehouses, the first-install notice answered.
fs::path Shop(const std::string& name) {
    auto dir = testpaths::FreshDir(name);
    auto csv = dir.parent_path() / (dir.filename().string() + "-w.csv");
    testpaths::WriteFile(csv, "number;name\n1;Sklep główny\n2;Hurtownia przy ulicy Długiej\n");
    GlavroRun r = RunGlavro(dir, {"load-warehouses", csv.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    testpaths::WriteFile(dir / "VelmoranCenniki.ini", "[VelmoranCennik1]\r\nPytaj=1\r\n");
    return dir;
}

std::string KeysFile(const fs::path& dir, const std::string& tokens) {
    auto path = dir.parent_path() / (dir.filename().string() + "-keys.txt");
    testpaths::WriteFile(path, tokens);
    return path.string();
}

// What the keys below make of an empty record: C:\ceny, warehouses 1 and 2,
// new goods added to warehouse 2 (its name cut to 16), group 12, category 5.
KonfiguracjaCennikow Edited() {
    KonfiguracjaCennikow k{};
    std::strcpy(k.katalog, "C:\\ceny");
    k.magazyny[1] = 1;
    k.magazyny[2] = 1;
    k.dopiszNowe = 1;
    k.magNowych = 2;
    std::memcpy(k.nazwaMagNowych, "Hurtownia przy u", 16);
    k.grupaNowych = 12;
    k.kategoriaNowych = 5;
    return k;
}
const char kEditKeys[] = "\"C:\\ceny\"\nF3 Space Down Space Enter\nF10 Space Tab \"2\" Tab \"12\" Tab \"5\" F12\nF12\n";

TEST(ConfigurationOnHost, KeysFileSavesTheRecord) {
    auto dir = Shop("config-keys");
    GlavroRun r = RunGlavro(dir, {"--keys", KeysFile(dir, kEditKeys), "run", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.transcript;
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.cnf"), Bytes(Edited()));
    for (const char* part : {"[dialog 20081] Konfiguracja\n", "[warehouses] Magazyny", "[dialog 20082] Nowe towary\n",
                             "[end of dialog 20082: 0x5001]", "[end of dialog 20081: 0x5001]",
                             "[host] menu item 1 answered 0"})
        EXPECT_TRUE(Has(r.transcript, part)) << part << "\n" << r.transcript;
    EXPECT_EQ(r.out, r.transcript) << "the console shows what the transcript keeps";
}

TEST(ConfigurationOnHost, EscAfterChangesLeavesTheFile) {
    auto dir = Shop("config-esc");
    KonfiguracjaCennikow before = Edited();
    std::memset(before.rezerwa, 0x5A, sizeof before.rezerwa);
    testpaths::WriteFile(dir / "VelmoranCenniki.cnf", Bytes(before));
    GlavroRun r = RunGlavro(dir, {"--keys", KeysFile(dir, "Delete \"D:\\inne\" F3 Space Enter F10 Space Tab \"1\" F12 Esc"),
                                  "run", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.cnf"), Bytes(before));
    EXPECT_TRUE(Has(r.transcript, "[end of dialog 20081: 0x5002, cancelled: its data stays as it was]")) << r.transcript;
}

TEST(ConfigurationOnHost, NeitherKeysNorTerminalClosesWithEsc) {
    auto dir = Shop("config-none");
    GlavroRun r = RunGlavro(dir, {"run", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Has(r.transcript, "[dialog 20081] Konfiguracja")) << r.transcript;
    EXPECT_TRUE(Has(r.transcript, "  no more keys: closed with Esc\n[end of dialog 20081: 0x5002")) << r.transcript;
    EXPECT_FALSE(fs::exists(dir / "VelmoranCenniki.cnf"));
}

TEST(ConfigurationOnHost, CommandBitAlreadySetIsLeftAlone) {
    auto dir = Shop("config-bit");
    GlavroRun r = RunGlavro(dir, {"--set", "state-flags=0x8000", "--keys", KeysFile(dir, "F12"), "run", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(Has(r.transcript, "state flags")) << r.transcript;
    EXPECT_TRUE(Has(r.transcript, "[end of dialog 20081: 0x5001]")) << r.transcript;
    EXPECT_TRUE(fs::exists(dir / "VelmoranCenniki.cnf"));
}

// A damaged katalog refuses the imports, and they make no directory; the
// configuration command offers the default and makes it when it is saved.
TEST(ConfigurationOnHost, DamagedDirectoryIsRefusedAndMadeOnlyWhenSaved) {
    auto dir = Shop("config-damaged");
    KonfiguracjaCennikow damaged = Edited();
    std::strcpy(damaged.katalog, "ceny\x07");
    testpaths::WriteFile(dir / "VelmoranCenniki.cnf", Bytes(damaged));
    for (const char* item : {"2", "3"}) {
        GlavroRun r = RunGlavro(dir, {"--unattended", "run", item});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(Has(testpaths::ReadFile(dir / "VelmoranCenniki.log"),
                        "Katalog cennik\xF3w w pliku konfiguracji jest nieprawid\xB3owy!"))
            << item;
        EXPECT_FALSE(fs::exists(dir / "VelmoranCenniki")) << "run " << item;
    }
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.cnf"), Bytes(damaged));
    GlavroRun saved = RunGlavro(dir, {"--keys", KeysFile(dir, "F12"), "run", "1"});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_TRUE(fs::is_directory(dir / "VelmoranCenniki"));
    GlavroRun shown = RunGlavro(dir, {"config", "show"});
    EXPECT_TRUE(Has(shown.out, "\\VelmoranCenniki\\\n")) << shown.out;
}

// --- typed at a terminal ---------------------------------------------------------

// A Unix path of a Windows one, as Wine maps it; empty when not under Wine.
std::string UnixPath(const fs::path& p) {
    using Fn = char*(CDECL*)(const wchar_t*);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (!fn)
        return {};
    char* unix_path = fn(fs::absolute(p).wstring().c_str());
    if (!unix_path)
        return {};
    std::string out = unix_path;
    HeapFree(GetProcessHeap(), 0, unix_path);
    return out;
}

std::string ShQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Drives glavro.exe in a tmux session of its own: waits for each screen,
// sends the keys a person would type, and writes ok, skip: … or fail: … to
// RESULT. Its tmux server is its own and ends with it.
const char kTerminalScript[] = R"sh(#!/bin/sh
result="$1"; screen="$2"; run="$3"
say() { printf '%s\n' "$1" > "$result.tmp"; mv "$result.tmp" "$result"; }
command -v tmux >/dev/null 2>&1 || { say "skip: tmux is not installed (scripts/setup.sh installs it)"; exit 0; }
unset TMUX
t="tmux -L velmoran-test-$$"
$t -f /dev/null new-session -d -x 140 -y 50 "sh $run" 2>/dev/null || { say "skip: tmux cannot start a session here"; exit 0; }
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
wait_for '(Tab, Down, Up'
$t send-keys -l 'C:\ceny'
wait_for '0x4102 = "C:\ceny"'
$t send-keys F3
wait_for '[warehouses] Magazyny'
$t send-keys Space Down Space Enter
wait_for '[end of warehouses: 1, 2]'
$t send-keys F10
wait_for '[dialog 20082] Nowe towary'
$t send-keys Space Tab 2
wait_for '0x4103 = 2'
$t send-keys Tab 1 2 Tab 5
wait_for '0x4306 = 5'
$t send-keys F12
wait_for '[end of dialog 20082: 0x5001]'
$t send-keys F12
wait_for 'menu item 1 answered 0'
$t kill-server 2>/dev/null
say ok
)sh";

TEST(ConfigurationOnHost, TypedAtARealTerminal) {
    auto dir = Shop("config-terminal");
    const std::string sh = UnixPath("Z:\\bin\\sh");
    const std::string bin = UnixPath(testpaths::BinDir());
    if (sh.empty() || bin.empty() || !fs::exists("Z:\\bin\\sh"))
        GTEST_SKIP() << "not under Wine on a Unix host: no terminal to drive";
    auto work = dir.parent_path() / (dir.filename().string() + "-tty");
    fs::create_directories(work);
    testpaths::WriteFile(work / "drive.sh", kTerminalScript);
    testpaths::WriteFile(work / "run.sh", "cd " + ShQuote(bin) + " && WINEDEBUG=-all wine ./glavro.exe --data " +
                                              ShQuote(fs::absolute(dir).string()) + " run 1\nsleep 2\n");
    const std::string result = UnixPath(work / "result");
    // Wine splits this line as Windows does, then starts the Unix program with it.
    std::string cmd = Quote(sh) + " " + Quote(UnixPath(work / "drive.sh")) + " " + Quote(result) + " " +
                      Quote(UnixPath(work / "screen.txt")) + " " + Quote(UnixPath(work / "run.sh"));
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Wine cannot wait for a Unix process: the script says when it is done.
    std::string said;
    for (int i = 0; i < 1200 && said.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        said = testpaths::ReadFile(work / "result");
    }
    ASSERT_FALSE(said.empty()) << "the terminal script did not finish\n" << testpaths::ReadFile(work / "screen.txt");
    if (said.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << said.substr(6);
    ASSERT_EQ(said, "ok\n") << testpaths::ReadFile(work / "screen.txt");
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.cnf"), Bytes(Edited()));
    const std::string transcript = testpaths::ReadFile(dir / "transcript.txt");
    EXPECT_TRUE(Has(transcript, "  (Tab, Down, Up: next and previous control")) << "keys came from the console";
}

}  // namespace
