// Paths beyond ASCII on glavro.exe's command line: taken as Unicode, never
// through the ANSI code page (where "Łódź" would become "Lodz", another
// directory, or nothing).
#include <gtest/gtest.h>

#include "glavro_run.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

fs::path Polish(const fs::path& base, const std::string& utf8) { return base / fs::path(Wide(utf8)); }

TEST(UnicodePaths, InitMakesTheDirectoryByItsOwnName) {
    auto base = testpaths::FreshDir("unicode-init");
    fs::path dir = Polish(base, "Sklep Łódź/dane");
    GlavroRun r = RunGlavro(dir, {"init"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "glavro: data directory " + Utf8(dir) + " is ready\n");
    EXPECT_TRUE(fs::is_directory(dir));
    // Nothing else was made in its place.
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(base))
        made.push_back(e.path().filename());
    EXPECT_EQ(made, std::vector<fs::path>{fs::path(Wide("Sklep Łódź"))});

    testpaths::WriteFile(dir / "x", "y");
    GlavroRun again = RunGlavro(dir, {"init"});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_TRUE(Has(again.err, "glavro: the data directory " + Utf8(dir) + " is not empty")) << again.err;
}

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
    fs::path data = base / "data";
    fs::create_directories(data);
    GlavroRun r = RunGlavro(data, {"--host", Utf8(folder / "GLAVRO.dll"), "--plugin",
                                   Utf8(folder / "VelmoranCenniki.dll"), "menu"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "[menu 31043] \" Velmoran \"")) << r.out;

    GlavroRun missing = RunGlavro(data, {"--plugin", Utf8(folder / "brak.dll"), "menu"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(Has(missing.err, "cannot load the plug-in " + Utf8(folder / "brak.dll"))) << missing.err;
}

}  // namespace
