//===- configuration_e2e_test.cpp - Menu item 1 on glavro.exe -------------===//
//
// The configuration command as an operator runs it: keys from a keys file,
// none at all, and typed at a real terminal (tmux), with the record file
// checked byte for byte afterwards.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "plugin/config/KonfiguracjaCennikow.h"
#include "terminal_run.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const KonfiguracjaCennikow& k) { return std::string(reinterpret_cast<const char*>(&k), sizeof k); }

// A data directory with two warehouses, the first-install notice answered.
fs::path Shop(const std::string& name) {
    auto dir = FreshShop(name);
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
    for (const char* part :
         {"[dialog 20081] Konfiguracja\n", "[warehouses] Magazyny", "[dialog 20082] Nowe towary\n",
          "[end of dialog 20082: 0x5001]", "[end of dialog 20081: 0x5001]", "[host] menu item 1 answered 0"})
        EXPECT_TRUE(Has(r.transcript, part)) << part << "\n" << r.transcript;
    EXPECT_EQ(r.out, r.transcript) << "the console shows what the transcript keeps";
}

TEST(ConfigurationOnHost, EscAfterChangesLeavesTheFile) {
    auto dir = Shop("config-esc");
    KonfiguracjaCennikow before = Edited();
    std::memset(before.rezerwa, 0x5A, sizeof before.rezerwa);
    testpaths::WriteFile(dir / "VelmoranCenniki.cnf", Bytes(before));
    GlavroRun r = RunGlavro(
        dir, {"--keys", KeysFile(dir, "Delete \"D:\\inne\" F3 Space Enter F10 Space Tab \"1\" F12 Esc"), "run", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.cnf"), Bytes(before));
    EXPECT_TRUE(Has(r.transcript, "[end of dialog 20081: 0x5002, cancelled: its data stays as it was]"))
        << r.transcript;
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
        EXPECT_EQ(r.exit_code, GlavroRun::kNotStarted) << r.err;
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

// Each step waits for what the screen shows: the dialog drawn in place, no
// key trace. The screen then holds each dialog once for every time it was
// shown (the configuration three times: at the start, refreshed after the
// warehouses, shown again after the new goods), every row of a frame as
// wide as the frame, and nothing the terminal had to wrap.
TEST(ConfigurationOnHost, TypedAtARealTerminal) {
    auto dir = Shop("config-terminal");
    const terminal::Run run = terminal::AtTerminal(dir, "run 1", R"sh(
wait_for '(Tab, Down, Up'
$t send-keys -l 'C:\ceny'
wait_for '>C:\ceny____'
$t send-keys F3
wait_for '[warehouses] Magazyny'
$t send-keys Space Down Space Enter
wait_for '[end of warehouses: 1, 2]'
$t send-keys F10
wait_for '[dialog 20082] Nowe towary'
$t send-keys Space Tab 2
wait_for '2_____ Hurtownia'
$t send-keys Tab 1 2 Tab 5
wait_for '>5____'
$t send-keys F12
wait_for '[end of dialog 20082: 0x5001]'
$t send-keys F12
wait_for 'menu item 1 answered 0'
)sh",
                                                   100);
    if (run.Skipped())
        GTEST_SKIP() << run.said.substr(6);
    ASSERT_EQ(run.said, "ok\n") << run.screen;
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.cnf"), Bytes(Edited()));
    const std::vector<std::string> lines = terminal::Lines(run.screen);
    const auto shown = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(shown("[dialog 20081] Konfiguracja"), 3) << run.screen;
    EXPECT_EQ(shown("[dialog 20082] Nowe towary"), 1) << run.screen;
    EXPECT_EQ(shown("[warehouses] Magazyny"), 1) << run.screen;
    EXPECT_FALSE(Has(run.screen, "  key ")) << run.screen;
    EXPECT_FALSE(Has(run.screen, "0x4102")) << run.screen;
    int frame = 0;  // the width of the frame drawn last
    for (const std::string& l : lines) {
        EXPECT_LE(terminal::Columns(l), 100) << "wrapped by the terminal: " << l;
        if (l.rfind("\xE2\x94\x8C", 0) == 0) {  // ┌
            frame = terminal::Columns(l);
        } else if (l.rfind("\xE2\x94\x82", 0) == 0 || l.rfind("\xE2\x94\x94", 0) == 0) {  // │ └
            EXPECT_EQ(terminal::Columns(l), frame) << l;
        }
    }
    // The transcript keeps what a keys file gives it: the key trace and
    // every drawing.
    const std::string transcript = testpaths::ReadFile(dir / "transcript.txt");
    for (const char* part : {"  (Tab, Down, Up: next and previous control", "  key 'C': 0x4102 = \"C\"\n",
                             "  key F3: press 0x430E (button)", "[dialog 20081] Konfiguracja (shown again)\n"})
        EXPECT_TRUE(Has(transcript, part)) << part << "\n" << transcript;
}

}  // namespace
