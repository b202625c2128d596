// `run N` ends with the host's summary: the files in the plug-in's input
// directory before and after, the goods changed (journal lines added) and the
// time. The counts are held against what the test itself finds on disk, so
// they stay right whatever the menu item does with the files.
#include <gtest/gtest.h>

#include <sstream>

#include "shop_setup.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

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
        auto dir = testpaths::FreshDir("summary");
        shop::SetUp(dir);
        std::vector<std::string> set = {"config", "set"};
        set.insert(set.end(), c.config.begin(), c.config.end());
        ASSERT_EQ(RunGlavro(dir, set).exit_code, 0);
        fs::path input = dir / c.input;
        if (c.files >= 0) {
            fs::create_directories(input);
            fs::create_directories(input / "podkatalog");  // not a file: not counted
            for (int i = 0; i < c.files; ++i)
                testpaths::WriteFile(input / ("zmiana" + std::to_string(i) + ".txt"), shop::PriceChange("3.19", "4.29"));
        }
        std::string journal = shop::Journal(dir);
        int before = shop::FilesIn(input);

        GlavroRun r = RunGlavro(dir, {"--unattended", "run", "2"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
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
        std::string counts = before < 0 && after < 0
                                 ? "the input directory " + where + " does not exist"
                                 : "input directory " + where + ": " + shop::Files(before) + " before, " +
                                       shop::Files(after) + " after";
        std::string expected = "[host] run 2: " + counts + "; " + std::to_string(changed) + " goods changed" +
                               (same ? ", " + std::to_string(same) + " already at their prices" : std::string()) +
                               "; ";
        EXPECT_TRUE(Has(r.out, "\n" + expected)) << expected << "\n" << r.out;
        // The summary is the last line, after the menu item's answer.
        EXPECT_GT(r.out.rfind(expected), r.out.find("[host] menu item 2 answered")) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - 3), " s\n") << r.out;
        EXPECT_EQ(r.out, r.transcript);
    }
}

// A price whose goods write the host refused is no change: the journal
// holds the written one alone, and the summary counts it alone.
TEST(RunSummary, CountsTheChangesWrittenOnly) {
    auto dir = testpaths::FreshDir("summary-refused");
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
    HANDLE held = CreateFileW((dir / "MMM002.MGR").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    GlavroRun r = RunGlavro(dir, {"--unattended", "run", "2"});
    CloseHandle(held);
    EXPECT_EQ(r.exit_code, 0) << r.err;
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
    auto dir = testpaths::FreshDir("summary-none");
    shop::SetUp(dir);
    GlavroRun r = RunGlavro(dir, {"run", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "[host] run 2: no input directory (there is no VelmoranCenniki.cnf: the plug-in is not "
                           "configured); 0 goods changed; "))
        << r.out;
}

TEST(RunSummary, EveryMenuItemEndsWithIt) {
    auto dir = testpaths::FreshDir("summary-items");
    shop::SetUp(dir);
    ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=ceny"}).exit_code, 0);
    for (const char* item : {"1", "3"}) {
        GlavroRun r = RunGlavro(dir, {"--unattended", "run", item});
        EXPECT_EQ(r.exit_code, 0) << r.err;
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
