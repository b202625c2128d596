//===- terminal_test.cpp - What a person at a terminal sees ---------------===//
//
// glavro.exe at a real terminal (tmux): the install notice answered from the
// keyboard, a price change shown as a progress line instead of a line per
// item; and what a file or a pipe gets of the same price change.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/config_file.h"
#include "glavro_run.h"
#include "shop_setup.h"
#include "terminal_run.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The notice of a first install, answered at the keyboard: Space ticks its
// box in place, Enter keeps it, and the plug-in stores the answer.
TEST(AtATerminal, TheInstallNoticeIsAnsweredFromTheKeyboard) {
    auto dir = FreshShop("terminal-notice");
    ASSERT_EQ(RunGlavro(dir, {"load-warehouses", shop::Beside(dir, "w.csv", "number;name\n1;Sklep\n")}).exit_code, 0);
    const terminal::Run run = terminal::AtTerminal(dir, "menu", R"sh(
wait_for '[ ] Nie pokazuj'
$t send-keys Space
wait_for '[x] Nie pokazuj'
$t send-keys Enter
wait_for '[end of dialog]'
)sh");
    if (run.Skipped())
        GTEST_SKIP() << run.said.substr(6);
    ASSERT_EQ(run.said, "ok\n") << run.screen;
    EXPECT_EQ(Count(run.screen,
                    "Nie pokazuj wi\xC4\x99"
                    "cej tej informacji"),
              1)
        << "drawn in place\n"
        << run.screen;
    EXPECT_TRUE(Has(run.screen, "  (Space: tick or clear the box;")) << run.screen;
    EXPECT_TRUE(Has(testpaths::ReadFile(dir / "VelmoranCenniki.ini"), "Pytaj=1")) << "the box ticked is stored";
    const std::string transcript = testpaths::ReadFile(dir / "transcript.txt");
    EXPECT_TRUE(Has(transcript,
                    "[ ] Nie pokazuj wi\xC4\x99"
                    "cej tej informacji\n"
                    "  keys: Space [x] Enter -> value 1, answer 0x000D\n[end of dialog]\n"))
        << transcript;
}

// A shop of `goods` goods in warehouse 1 (codes K0 ...), configured, with a
// price change of each of them and one code it does not know in `file`.
fs::path PricedShop(const std::string& name, int goods, const std::string& file) {
    auto dir = FreshShop(name);
    std::string csv = "code;name;unit;vat;net;gross\n";
    std::string prices = "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny\r\n";
    for (int i = 0; i < goods; ++i) {
        csv += "K" + std::to_string(i) + ";Towar;szt;23;1.00;1.23\n";
        prices += "Linia:Nazwa{Towar}Kod{K" + std::to_string(i) + "}VAT{23}CenaSp{b2.46}\r\n";
    }
    prices += "Linia:Nazwa{Inny}Kod{NIEZNANY}VAT{23}CenaSp{b2.46}\r\n";
    EXPECT_EQ(RunGlavro(dir, {"load-warehouses", shop::Beside(dir, "w.csv", "number;name\n1;Sklep\n")}).exit_code, 0);
    EXPECT_EQ(RunGlavro(dir, {"load-goods", "1", shop::Beside(dir, "g.csv", csv)}).exit_code, 0);
    testconfig::Zapisz(dir, {"ceny", {1}, 0});
    testpaths::WriteFile(dir / "VelmoranCenniki.ini", "[VelmoranCennik1]\r\nPytaj=1\r\n");
    fs::create_directories(dir / "ceny");
    testpaths::WriteFile(dir / "ceny" / file, prices);
    return dir;
}

// Attended at a terminal: one progress line, drawn over itself, ends with
// every item of the file counted; each price change is in the transcript.
TEST(AtATerminal, APriceChangeShowsOneProgressLine) {
    auto dir = PricedShop("terminal-progress", 300, "zmiana.txt");
    const terminal::Run run = terminal::AtTerminal(dir, "run 2", R"sh(
wait_for '[host] run 2:'
)sh");
    if (run.Skipped())
        GTEST_SKIP() << run.said.substr(6);
    ASSERT_EQ(run.said, "ok\n") << run.screen;
    EXPECT_FALSE(Has(run.screen, "[host] price change:")) << run.screen;
    EXPECT_EQ(Count(run.screen, "[host] zmiana.txt: "), 1) << run.screen;
    EXPECT_TRUE(Has(run.screen, "[host] zmiana.txt: 300 of 301 items priced, ")) << run.screen;
    EXPECT_EQ(Count(testpaths::ReadFile(dir / "transcript.txt"), "[host] price change: warehouse 1, goods "), 300);
}

// A file or a pipe gets what the transcript has but the price change of each
// item; work shorter than a progress line's interval prints none.
TEST(OnAPipe, APriceChangeLeavesItsItemsToTheTranscript) {
    auto dir = PricedShop("pipe-progress", 3, "zmiana.txt");
    GlavroRun r = RunGlavro(dir, {"run", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_EQ(Count(r.transcript, "[host] price change: warehouse 1, goods "), 3) << r.transcript;
    EXPECT_FALSE(Has(r.out, "[host] price change:")) << r.out;
    EXPECT_FALSE(Has(r.out, "items priced")) << r.out;
    EXPECT_EQ(r.out, OutputOf(r.transcript)) << "line for line the same, once those lines are taken out";
}

}  // namespace
