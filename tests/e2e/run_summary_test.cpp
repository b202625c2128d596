//===- run_summary_test.cpp - The run summary -----------------------------===//
//
// `run N` ends with the host's summary: the files in the plug-in's input
// directory before and after, the goods changed (journal lines added) and the
// time. The counts are held against what the test itself finds on disk, so
// they stay right whatever the menu item does with the files.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <sstream>

#include "shop_setup.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

// A text (UTF-8) in Windows-1250, as a head office writes price files.
std::string Cp1250Of(const std::string& utf8) {
    std::wstring w = Wide(utf8);
    int n = WideCharToMultiByte(1250, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1250, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

TEST(RunSummary, CountsTheInputDirectoryAndTheJournal) {
    struct Case {
        const char* name;
        std::vector<std::string> config;  // config set ...; none: no configuration file
        std::string input;                // below the data directory, as the summary shows it; "": none
        int files;                        // price files put there; -1: the directory is not made
    } cases[] = {
        {"two files", {"katalog=ceny", "magazyny=1"}, "ceny", 2},
        {"trailing backslash", {"katalog=ceny\\", "magazyny=1"}, "ceny\\", 1},
        {"empty directory", {"katalog=ceny", "magazyny=1"}, "ceny", 0},
        {"missing directory", {"katalog=brak", "magazyny=1"}, "brak", -1},
        {"default directory", {"katalog=", "magazyny=1"}, "VelmoranCenniki\\", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = FreshShop("summary");
        shop::SetUp(dir);
        std::vector<std::string> set = {"config", "set"};
        set.insert(set.end(), c.config.begin(), c.config.end());
        ASSERT_EQ(RunGlavro(dir, set).exit_code, 0);
        fs::path input = dir / c.input;
        if (c.files >= 0) {
            fs::create_directories(input);
            fs::create_directories(input / "podkatalog");  // not a file: not counted
            for (int i = 0; i < c.files; ++i)
                testpaths::WriteFile(input / ("zmiana" + std::to_string(i) + ".txt"),
                                     shop::PriceChange("3.19", "4.29"));
        }
        std::string journal = shop::Journal(dir);
        int before = shop::FilesIn(input);

        GlavroRun r = RunGlavro(dir, {"--unattended", "run", "2"});
        EXPECT_EQ(r.exit_code, c.files < 0 ? GlavroRun::kNotStarted : 0) << r.err;
        int after = shop::FilesIn(input);
        // The files hold the same prices: the second file's are no change.
        std::vector<std::string> added = shop::LinesOf(shop::Added(journal, shop::Journal(dir)));
        int same = 0;
        for (const std::string& line : added) {
            std::vector<std::string> f;
            std::stringstream in(line);
            for (std::string field; std::getline(in, field, ';');)
                f.push_back(field);
            ASSERT_GE(f.size(), 7u) << line;
            same += f[3] == f[5] && f[4] == f[6];
        }
        const int changed = static_cast<int>(added.size()) - same;
        EXPECT_EQ(same, c.files > 1 ? 2 : 0) << shop::Journal(dir);
        std::string where = Utf8(dir) + "\\" + c.input;
        std::string counts = before < 0 && after < 0 ? "the input directory " + where + " does not exist"
                                                     : "input directory " + where + ": " + shop::Files(before) +
                                                           " before, " + shop::Files(after) + " after";
        std::string expected = "[host] run 2: " + counts + "; " + std::to_string(changed) + " goods changed" +
                               (same ? ", " + std::to_string(same) + " already at their prices" : std::string()) + "; ";
        EXPECT_TRUE(Has(r.out, "\n" + expected)) << expected << "\n" << r.out;
        // The summary is the last line, after the menu item's answer.
        EXPECT_GT(r.out.rfind(expected), r.out.find("[host] menu item 2 answered")) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - 3), " s\n") << r.out;
        EXPECT_EQ(r.out, OutputOf(r.transcript));
    }
}

// A price whose goods write the host refused is no change: the journal
// holds the written one alone, and the summary counts it alone.
TEST(RunSummary, CountsTheChangesWrittenOnly) {
    auto dir = FreshShop("summary-refused");
    two_warehouse_shop::Load(dir);
    ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1,2"}).exit_code, 0);
    fs::create_directories(dir / "ceny");
    testpaths::WriteFile(dir / "ceny" / "zmiana.txt",
                         "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny\r\n"
                         "Linia:Nazwa{Kawa}Kod{5900001000028}VAT{23}CenaSp{b17.49}\r\n"
                         "Linia:Nazwa{Herbata}Kod{5900001000042}VAT{23}CenaSp{b10.49}\r\n");
    const std::string journal = shop::Journal(dir);
    std::string why;
    const auto goods2 = shop::GoodsRecords(dir / "MMM002.MGR", why);
    // Another program lets warehouse 2's goods be read, not written.
    HANDLE held =
        CreateFileW((dir / "MMM002.MGR").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    GlavroRun r = RunGlavro(dir, {"--unattended", "run", "2"});
    CloseHandle(held);
    // The file stays for the next import; the refused write is said.
    EXPECT_EQ(r.exit_code, GlavroRun::kPartly) << r.err;
    EXPECT_TRUE(Has(r.out, "zmiana.txt (archive failed)")) << r.out;
    EXPECT_TRUE(Has(r.out, "; 1 price change the host refused to write\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "nie uda\u0142o si\u0119 przeceni\u0107 w magazynie nr 2")) << r.out;
    EXPECT_EQ(shop::GoodsRecords(dir / "MMM002.MGR", why), goods2) << "the goods kept their prices";
    std::vector<std::string> added = shop::LinesOf(shop::Added(journal, shop::Journal(dir)));
    ASSERT_EQ(added.size(), 1u) << shop::Journal(dir);
    EXPECT_EQ(added[0].rfind("1;2;5900001000028;15.44;18.99;", 0), 0u) << added[0];
    EXPECT_TRUE(Has(r.out, "[host] price change of warehouse 2, goods 2 (5900001000042) left out of the journal"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "1 goods changed; ")) << r.out;
}

TEST(RunSummary, WithoutAConfigurationThereIsNoInputDirectory) {
    auto dir = FreshShop("summary-none");
    shop::SetUp(dir);
    GlavroRun r = RunGlavro(dir, {"run", "2"});
    EXPECT_EQ(r.exit_code, GlavroRun::kNotStarted) << r.err;
    EXPECT_TRUE(Has(r.out, "[host] run 2: could not start (exit status 8)\n")) << r.out;
    EXPECT_TRUE(Has(r.out,
                    "[host] run 2: no input directory (there is no VelmoranCenniki.cnf: the plug-in is not "
                    "configured); 0 goods changed; "))
        << r.out;
}

TEST(RunSummary, EveryMenuItemEndsWithIt) {
    auto dir = FreshShop("summary-items");
    shop::SetUp(dir);
    ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=ceny"}).exit_code, 0);
    for (const char* item : {"1", "3"}) {
        GlavroRun r = RunGlavro(dir, {"--unattended", "run", item});
        // The configuration needs no input directory; the import does.
        EXPECT_EQ(r.exit_code, item[0] == '1' ? 0 : GlavroRun::kNotStarted) << r.err;
        EXPECT_TRUE(Has(r.out, std::string("[host] run ") + item + ": the input directory " + Utf8(dir) +
                                   "\\ceny does not exist; 0 goods changed; "))
            << r.out;
    }
    // A menu item that is not there has no run to sum up.
    GlavroRun none = RunGlavro(dir, {"run", "4"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_FALSE(Has(none.out, "[host] run 4:")) << none.out;
}

}  // namespace

// What a batch job is told: 0 done, 7 done but something failed, 8 could
// not start; and before the counts, the files that stayed and why and the
// items that no selected warehouse knows.
TEST(RunSummary, StatusesTellDoneFromNothingDone) {
    const std::string note = "Zamówić mleko\r\n";
    const std::string promotion =
        "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja\r\nData:2026-12-01\r\nData2:2026-12-31\r\n"
        "Linia:Nazwa{Maka}Kod{KOD-1}VAT{5}CenaSp{b2.49}\r\n";
    auto change = [](const std::vector<std::string>& codes) {
        std::string text = "TypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana\r\n";
        for (const std::string& code : codes)
            text += "Linia:Nazwa{Towar}Kod{" + code + "}VAT{5}CenaSp{b3.19}\r\n";
        return text;
    };
    struct Case {
        const char* name;
        std::vector<std::string> config;                         // config set ...; none: not configured
        std::vector<std::pair<std::string, std::string>> files;  // in ceny; none and "brak": not made
        std::string item;
        std::string held;  // a file another program holds, unshared
        int status;
        std::vector<std::string> said;  // lines (or their parts) of the summary
        std::vector<std::string> not_said;
    } cases[] = {
        {"not configured",
         {},
         {},
         "2",
         "",
         GlavroRun::kNotStarted,
         {"[host] run 2: could not start (exit status 8)\n"},
         {}},
        {"no input directory",
         {"katalog=brak", "magazyny=1"},
         {},
         "3",
         "",
         GlavroRun::kNotStarted,
         {"[host] run 3: could not start (exit status 8)\n", "\\brak does not exist"},
         {}},
        {"an empty input directory",
         {"katalog=ceny", "magazyny=1"},
         {{"", ""}},
         "2",
         "",
         0,
         {"0 files before"},
         {"could not start", "stayed"}},
        {"imported whole",
         {"katalog=ceny", "magazyny=1"},
         {{"zmiana.txt", change({"KOD-1", "kod-2"})}},
         "2",
         "",
         0,
         {"1 file before, 0 files after; 2 goods changed"},
         {"stayed", "no selected warehouse", "failed"}},
        {"a note stays",
         {"katalog=ceny", "magazyny=1"},
         {{"zmiana.txt", change({"KOD-1"})}, {"notatka.txt", note}},
         "2",
         "",
         GlavroRun::kPartly,
         {"[host] run 2: 1 file stayed in the input directory: notatka.txt (no type)\n",
          "[host] run 2: done, but something failed (exit status 7)\n"},
         {}},
        {"the other command's file waits",
         {"katalog=ceny", "magazyny=1"},
         {{"promocja.txt", promotion}, {"zmiana.txt", change({"KOD-1"})}},
         "2",
         "",
         0,
         {"[host] run 2: 1 file stayed in the input directory: promocja.txt (other type)\n"},
         {"failed"}},
        {"the promotion's turn",
         {"katalog=ceny", "magazyny=1"},
         {{"promocja.txt", promotion}, {"zmiana.txt", change({"KOD-1"})}},
         "3",
         "",
         0,
         {"[host] run 3: 1 file stayed in the input directory: zmiana.txt (other type)\n",
          "1 price list made with 1 item"},
         {}},
        {"an unreadable file",
         {"katalog=ceny", "magazyny=1"},
         {{"zmiana.txt", change({"KOD-1"})}},
         "2",
         "zmiana.txt",
         GlavroRun::kPartly,
         {"1 file stayed in the input directory: zmiana.txt (unreadable)\n"},
         {}},
        {"items no warehouse knows",
         {"katalog=ceny", "magazyny=1"},
         {{"a.txt", change({"KOD-1", "BRAK-1", "BRAK-2"})}, {"b.txt", change({"BRAK-1", "KOD-DŁUŻSZY-NIŻ-16"})}},
         "2",
         "",
         0,
         {"[host] run 2: 4 items that no selected warehouse knows (BRAK-1, BRAK-2, KOD-DŁUŻSZY-NIŻ-16)\n"},
         {"stayed", "failed"}},
        {"more unknown codes than are named",
         {"katalog=ceny", "magazyny=1"},
         {{"a.txt", change({"N1", "N2", "N3", "N4", "N5", "N6"})}},
         "2",
         "",
         0,
         {"[host] run 2: 6 items that no selected warehouse knows (N1, N2, N3, N4, N5, ...)\n"},
         {}},
        {"a warehouse not selected",
         {"katalog=ceny", "magazyny="},
         {{"a.txt", change({"KOD-1"})}},
         "2",
         "",
         0,
         {"1 item that no selected warehouse knows (KOD-1)\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = FreshShop("statuses");
        shop::SetUp(dir);
        if (!c.config.empty()) {
            std::vector<std::string> set = {"config", "set"};
            set.insert(set.end(), c.config.begin(), c.config.end());
            ASSERT_EQ(RunGlavro(dir, set).exit_code, 0);
        }
        if (!c.files.empty())
            fs::create_directories(dir / "ceny");
        for (const auto& [name, bytes] : c.files)
            if (!name.empty())
                testpaths::WriteFile(dir / "ceny" / fs::path(Wide(name)), Cp1250Of(bytes));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (!c.held.empty())
            held = CreateFileW((dir / "ceny" / c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        GlavroRun r = RunGlavro(dir, {"--unattended", "run", c.item});
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(r.exit_code, c.status) << r.err << r.out;
        for (const std::string& part : c.said)
            EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
        for (const std::string& part : c.not_said)
            EXPECT_FALSE(Has(r.out, part)) << part << "\n" << r.out;
        // The counts stay the last line.
        EXPECT_EQ(r.out.substr(r.out.size() - 3), " s\n") << r.out;
    }
}

// The configuration dialog may name another input directory: the summary
// shows the one the configuration names after it.
TEST(RunSummary, TheConfigurationShowsTheInputDirectoryAsItIsAfter) {
    auto dir = FreshShop("summary-dialog");
    shop::SetUp(dir);
    testpaths::WriteFile(dir / "VelmoranCenniki.ini", "[VelmoranCennik1]\r\nPytaj=1\r\n");
    const std::string keys = shop::Beside(dir, "keys.txt", "Delete \"nowe\" F12\n");
    // Not configured before: the directory the dialog saved.
    GlavroRun first = RunGlavro(dir, {"--keys", keys, "run", "1"});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_TRUE(Has(first.out, "[host] run 1: input directory " + Utf8(dir) + "\\nowe (none before): no directory; "))
        << first.out;
    // Configured: the new one, and the one it was.
    ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=stare"}).exit_code, 0);
    fs::create_directories(dir / "nowe");
    testpaths::WriteFile(dir / "nowe" / "a.txt", "x");
    GlavroRun again = RunGlavro(dir, {"--keys", keys, "run", "1"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(Has(again.out,
                    "[host] run 1: input directory " + Utf8(dir) + "\\nowe (was " + Utf8(dir) + "\\stare): 1 file; "))
        << again.out;
}

// Files are read for the summary as the plug-in reads them: the type it ends
// with decides with the types of its item lines, and a code is sought in the
// host's letters, which spell more than the Polish ones.
TEST(RunSummary, ReadsTheFilesAsThePlugInDoes) {
    const std::string change = "TypDok:HZC_ZMIANA\r\nLinia:Kod{KOD-1}VAT{5}CenaSp{b3.19}\r\n";
    struct Case {
        const char* name;
        std::string bytes;  // ceny/a.txt
        std::string item;
        int status;
        std::string said;  // a line of the summary; "": none before the counts
        std::string not_said;
    } cases[] = {
        {"the type changes after the items, run 2", change + "TypDok:HZC_PROMOCJA\r\n", "2", GlavroRun::kPartly,
         "[host] run 2: 1 file stayed in the input directory: a.txt (mixed types)\n", "other type"},
        {"the type changes after the items, run 3", change + "TypDok:HZC_PROMOCJA\r\n", "3", GlavroRun::kPartly,
         "[host] run 3: 1 file stayed in the input directory: a.txt (mixed types)\n", "archive failed"},
        {"the type changes between the items", change + "TypDok:HZC_PROMOCJA\r\nLinia:Kod{KOD-2}CenaSp{b1.00}\r\n", "2",
         GlavroRun::kPartly, "a.txt (mixed types)\n", "other type"},
        {"a letter the host spells", "TypDok:HZC_ZMIANA\r\nLinia:Kod{caf\xE9}VAT{5}CenaSp{b3.19}\r\n", "2", 0, "",
         "no selected warehouse knows"},
        {"a code in lower case that the code table knows", "TypDok:HZC_ZMIANA\r\nLinia:Kod{inny-1}CenaSp{b3.19}\r\n",
         "2", 0, "", "no selected warehouse knows"},
        {"the last line without its line end",
         "TypDok:HZC_ZMIANA\nLinia:Kod{inny-1}CenaSp{b3.19}\nLinia:Kod{brak-1}CenaSp{b3.19}", "2", 0,
         "[host] run 2: 1 item that no selected warehouse knows (brak-1)\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = FreshShop("summary-reading");
        shop::SetUp(dir);
        ASSERT_EQ(RunGlavro(dir, {"load-goods", "1",
                                  shop::Beside(dir, "g2.csv",
                                               "code;name;unit;vat;net;gross\n"
                                               "café;Kawa;szt;5;3.04;3.19\n")})
                      .exit_code,
                  0);
        ASSERT_EQ(
            RunGlavro(dir, {"load-codes", shop::Beside(dir, "c.csv", "code;warehouse;goods\nINNY-1;1;1\n")}).exit_code,
            0);
        ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1"}).exit_code, 0);
        fs::create_directories(dir / "ceny");
        testpaths::WriteFile(dir / "ceny" / "a.txt", c.bytes);
        GlavroRun r = RunGlavro(dir, {"--unattended", "run", c.item});
        EXPECT_EQ(r.exit_code, c.status) << r.err << r.out;
        if (!c.said.empty()) {
            EXPECT_TRUE(Has(r.out, c.said)) << c.said << "\n" << r.out;
        }
        if (!c.not_said.empty()) {
            EXPECT_FALSE(Has(r.out, c.not_said)) << c.not_said << "\n" << r.out;
        }
    }
}
