// The shop: only init makes a data directory; every other command refuses
// one that does not exist and makes nothing; init tells a failed look into
// the directory from one that holds files.
#include <gtest/gtest.h>

#include "glavro_run.h"

namespace fs = std::filesystem;

namespace {

TEST(Shop, EveryCommandButInitRefusesAMissingDataDirectoryAndMakesNothing) {
    auto base = testpaths::FreshDir("no-shop");
    auto csv = base / "w.csv";
    testpaths::WriteFile(csv, "number;name\n1;Sklep\n");
    const std::vector<std::string> commands[] = {
        {"menu"},
        {"option"},
        {"unregister"},
        {"run", "2"},
        {"--dry-run", "run", "2"},
        {"dump", "journal"},
        {"dump", "goods", "1"},
        {"load-warehouses", Utf8(csv)},
        {"config", "show"},
        {"config", "set", "katalog=ceny"},
    };
    for (const auto& args : commands) {
        auto dir = base / "mistyped";
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_TRUE(Has(r.err, "does not exist: no shop here; run init")) << r.err;
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_FALSE(fs::exists(dir)) << args[0];
    }
}

// A path of 260 characters or more is refused as too long before anything
// is made (no command could use the shop); the longest path taken is made,
// and its emptiness is checked as any other's.
TEST(Shop, InitOnAPathOf260CharactersOrMore) {
    auto base = testpaths::FreshDir("init-long");
    auto full = [](const fs::path& p) { return GetFullPathNameW(p.c_str(), 0, nullptr, nullptr) - 1; };
    fs::path dir = base / "over";
    while (dir.wstring().size() < 300)
        dir /= std::string(40, 'd');
    GlavroRun first = RunGlavro(dir, {"init"});
    EXPECT_EQ(first.exit_code, 2);
    EXPECT_TRUE(Has(first.err, "characters long, more than the 231 the host takes")) << first.err;
    EXPECT_FALSE(fs::exists(base / "over"));

    dir = base / "longest";
    while (full(dir) < 231)
        dir /= std::string(std::min<std::size_t>(40, 231 - full(dir) - 1), 'd');
    ASSERT_EQ(full(dir), 231u);
    GlavroRun made = RunGlavro(dir, {"init"});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    EXPECT_TRUE(Has(made.out, "is ready")) << made.out;
    // Still empty: a second init finds nothing in it.
    GlavroRun again = RunGlavro(dir, {"init"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "is ready")) << again.out;

    HANDLE f = CreateFileW((dir / "x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    GlavroRun filled = RunGlavro(dir, {"init"});
    EXPECT_EQ(filled.exit_code, 2);
    EXPECT_TRUE(Has(filled.err, "is not empty")) << filled.err;
}

}  // namespace
