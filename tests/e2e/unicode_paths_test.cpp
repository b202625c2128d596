//===- unicode_paths_test.cpp - Paths beyond ASCII ------------------------===//
//
// Paths beyond ASCII on glavro.exe's command line: taken as Unicode, never
// through the ANSI code page (where "Łódź" would become "Lodz", another
// directory, or nothing).
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "glavro_run.h"

namespace fs = std::filesystem;

namespace {

// Goes through Wide because a path built straight from a narrow string is read in the library's
// own narrow encoding, which need not be UTF-8. make_preferred turns "Sklep Łódź/dane" into "Sklep
// Łódź\dane", the form the tests expect in the program's messages.
fs::path Polish(const fs::path& base, const std::string& utf8) {
    return (base / fs::path(Wide(utf8))).make_preferred();
}

// Neither level of the directory is made by the test, so init has to create both "Sklep Łódź" and
// "dane" under exactly these names.
TEST(UnicodePaths, InitMakesTheDirectoryByItsOwnName) {
    auto base = testpaths::FreshDir("unicode-init");
    fs::path dir = Polish(base, "Sklep Łódź/dane");
    GlavroRun r = RunGlavro(dir, {"init"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "glavro: data directory " + Utf8(dir) + " is ready\n");
    EXPECT_TRUE(fs::is_directory(dir));
    // Nothing else was made in its place.
    std::vector<fs::path> made;
    // The iterator stays on one level: it yields "Sklep Łódź" but not the "dane" inside it. A
    // second directory with a transliterated name would show up here as a further entry.
    for (const auto& e : fs::directory_iterator(base))
        made.push_back(e.path().filename());
    EXPECT_EQ(made, std::vector<fs::path>{fs::path(Wide("Sklep Łódź"))});

    // With this file in place the directory is not empty whatever the first init left there, so
    // the refusal is certain to be due.
    testpaths::WriteFile(dir / "x", "y");
    GlavroRun again = RunGlavro(dir, {"init"});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_TRUE(Has(again.err, "glavro: the data directory " + Utf8(dir) + " is not empty")) << again.err;
}

// A shop in Sklep Łódź/dane: made, shown the menu, filled from gęś.csv,
// configured, listed; every file in that directory and nowhere else.
TEST(UnicodePaths, AShopInAPolishDirectoryWorksForEveryCommand) {
    auto base = testpaths::FreshDir("unicode-shop");
    fs::path dir = Polish(base, "Sklep Łódź/dane");
    fs::path csv = Polish(base, "gęś.csv");
    // The input files lie in base, outside the data directory, so their paths are tested as
    // arguments apart from the path of the shop.
    testpaths::WriteFile(Polish(base, "magazyny.csv"), "number;name\n1;Sklep w Łodzi\n");
    testpaths::WriteFile(csv, "code;name;unit;vat;net;gross\nGĘŚ-1;Gęś pieczona;kg;5;28.48;29.90\n");
    fs::path keys = Polish(base, "klawisze żółte.txt");
    testpaths::WriteFile(keys, "Space\nEnter\n");
    // The steps run in order on one shop and build on each other: load-goods needs the warehouse
    // loaded before it, dump needs the goods, and both run steps need the katalog setting. That
    // setting is relative, so it is expected below the data directory. Nothing creates "ceny
    // żółte", hence kNotStarted for the real run and the dry run alike.
    struct Step {
        std::vector<std::string> args;
        std::string out;  // a part of standard output
        int status = 0;   // the exit status
    } steps[] = {
        {{"init"}, "glavro: data directory " + Utf8(dir) + " is ready\n"},
        {{"--keys", Utf8(keys), "menu"}, "[menu 31043] \" Velmoran \""},
        {{"load-warehouses", Utf8(Polish(base, "magazyny.csv"))}, "glavro: loaded 1 warehouse\n"},
        {{"load-goods", "1", Utf8(csv)}, "glavro: loaded 1 goods into warehouse 1\n"},
        {{"dump", "goods", "1"}, "1;GĘŚ-1;Gęś pieczona;kg;3;3;28.48;29.90;0;0\n"},
        {{"config", "set", "katalog=ceny żółte"}, "glavro: the plug-in's configuration is written (katalog)\n"},
        {{"config", "show"}, "katalog=ceny żółte\n"},
        {{"run", "2"},
         "[host] run 2: the input directory " + Utf8(dir) + "\\ceny żółte does not exist",
         GlavroRun::kNotStarted},
        {{"--dry-run", "run", "2"},
         "[host] run 2 (dry run): the input directory " + Utf8(dir) + "\\ceny żółte",
         GlavroRun::kNotStarted},
    };
    // A failed step does not stop the loop, so one early failure can bring further ones after it;
    // read the first one first.
    for (const Step& s : steps) {
        GlavroRun r = RunGlavro(dir, s.args);
        EXPECT_EQ(r.exit_code, s.status) << s.args[0] << " " << r.err;
        EXPECT_TRUE(Has(r.out, s.out)) << s.args[0] << "\n" << r.out;
    }
    // The ticked box of the keys file reached the plug-in's ini there.
    EXPECT_TRUE(Has(testpaths::ReadFile(dir / "VelmoranCenniki.ini"), "Pytaj=1"));
    for (const char* file : {"warehouses.tab", "MMM001.MGR", "VelmoranCenniki.cnf", "transcript.txt"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    std::vector<fs::path> made;
    // Only directories are collected, because the two CSV files and the keys file are in base as
    // well.
    for (const auto& e : fs::directory_iterator(base))
        if (e.is_directory())
            made.push_back(e.path().filename());
    EXPECT_EQ(made, std::vector<fs::path>{fs::path(Wide("Sklep Łódź"))}) << "a directory of another name";
}

// No init runs here. A command that needs a shop must report the missing directory under its
// Polish name and must not create it as a side effect.
TEST(UnicodePaths, AMissingShopIsNamedAsGiven) {
    auto base = testpaths::FreshDir("unicode-missing");
    fs::path dir = Polish(base, "Żółw");
    GlavroRun r = RunGlavro(dir, {"dump", "journal"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(Has(r.err, "the data directory " + Utf8(dir) + " does not exist: no shop here; run init")) << r.err;
    EXPECT_FALSE(fs::exists(dir));
}

TEST(UnicodePaths, HostAndPluginLoadFromAPolishFolder) {
    auto base = testpaths::FreshDir("unicode-modules");
    fs::path folder = Polish(base, "moduły źródłowe");
    fs::create_directories(folder);
    for (const char* module : {"GLAVRO.dll", "VelmoranCenniki.dll"})
        fs::copy_file(testpaths::BinDir() / module, folder / module);
    // The data directory keeps an ASCII name, so a failure here points to the module paths and not
    // to the shop's path.
    fs::path data = base / "data";
    ASSERT_EQ(RunGlavro(data, {"init"}).exit_code, 0);
    GlavroRun r = RunGlavro(
        data, {"--host", Utf8(folder / "GLAVRO.dll"), "--plugin", Utf8(folder / "VelmoranCenniki.dll"), "menu"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "[menu 31043] \" Velmoran \"")) << r.out;

    // Without --host the default host is used, which leaves the absent plug-in as the one thing
    // wrong; its full path has to come back unchanged in the error.
    GlavroRun missing = RunGlavro(data, {"--plugin", Utf8(folder / "brak.dll"), "menu"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(Has(missing.err, "cannot load the plug-in " + Utf8(folder / "brak.dll"))) << missing.err;
}

}  // namespace
