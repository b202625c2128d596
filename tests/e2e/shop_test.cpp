//===- shop_test.cpp - The shop -------------------------------------------===//
//
// The shop: only init makes a data directory; every other command refuses
// one that does not exist and makes nothing; init tells a failed look into
// the directory from one that holds files.
//
//===----------------------------------------------------------------------===//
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

// A directory that exists but is no shop (a person's documents, an empty
// folder) gets nothing written into it: no lock, no transcript, no ini.
// What a shop holds, init's code table or the warehouses table, is enough.
TEST(Shop, EveryCommandButInitRefusesADirectoryThatIsNoShop) {
    auto base = testpaths::FreshDir("not-a-shop");
    auto csv = base / "w.csv";
    testpaths::WriteFile(csv, "number;name\n1;Sklep\n");
    const std::vector<std::string> commands[] = {
        {"menu"},
        {"run", "2"},
        {"--dry-run", "run", "2"},
        {"dump", "warehouses"},
        {"load-warehouses", Utf8(csv)},
        {"config", "set", "katalog=ceny"},
    };
    for (const char* kind : {"documents", "empty"}) {
        auto dir = base / kind;
        fs::create_directories(dir);
        if (kind[0] == 'd')
            testpaths::WriteFile(dir / "list.txt", "a letter\n");
        const auto before = std::vector<fs::path>(fs::directory_iterator(dir), fs::directory_iterator());
        for (const auto& args : commands) {
            GlavroRun r = RunGlavro(dir, args);
            EXPECT_EQ(r.exit_code, 2) << kind << " " << args[0];
            EXPECT_TRUE(Has(r.err,
                            "is no shop: it holds neither codes.tab nor warehouses.tab (init makes a shop in an "
                            "empty directory)"))
                << r.err;
            EXPECT_EQ(r.out, "") << args[0];
            EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir), fs::directory_iterator()), before)
                << kind << " " << args[0];
        }
    }
    // init makes the empty one a shop, on which the data commands and the
    // plug-in's commands work.
    auto dir = base / "empty";
    ASSERT_EQ(RunGlavro(dir, {"init"}).exit_code, 0);
    EXPECT_TRUE(fs::is_regular_file(dir / "codes.tab"));
    for (const auto& args : commands) {
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_NE(r.exit_code, 2) << args[0] << " " << r.err;
    }
    // A shop made by the loads alone (its warehouses table) is one too.
    auto loaded = base / "loaded";
    fs::create_directories(loaded);
    fs::copy_file(dir / "warehouses.tab", loaded / "warehouses.tab");
    EXPECT_EQ(RunGlavro(loaded, {"dump", "warehouses"}).out, "number;name\n1;Sklep\n");
}

// Each command's transcript is kept, under a header naming the command;
// past 16 MiB the oldest commands go, whole.
TEST(Shop, TheTranscriptKeepsEveryCommand) {
    auto dir = FreshShop("transcript");
    GlavroRun menu = RunGlavro(dir, {"menu"});
    GlavroRun dump = RunGlavro(dir, {"--unattended", "option"});
    const std::string file = dump.transcript_file;
    std::vector<std::string> headers;
    for (std::size_t at = 0; (at = file.find("#### ", at)) != std::string::npos; at = file.find('\n', at))
        headers.push_back(file.substr(at, file.find('\n', at) - at));
    ASSERT_EQ(headers.size(), 2u) << file;
    EXPECT_EQ(file.rfind("#### ", 0), 0u) << file;
    EXPECT_TRUE(Has(headers[0], " glavro.exe menu")) << headers[0];
    EXPECT_TRUE(Has(headers[1], " glavro.exe --unattended option")) << headers[1];
    // The menu's lines stay whole before the option's header; the last part
    // is what the option showed.
    EXPECT_TRUE(Has(file, menu.out + headers[1] + "\n")) << file;
    EXPECT_EQ(dump.transcript, dump.out);
    EXPECT_FALSE(Has(menu.out, "#### ")) << "the header is not shown";

    // Three older commands of 6 MiB each: past 16 MiB, the oldest goes whole.
    const std::string body(6u << 20, 'x');
    std::string old;
    for (const char* name : {"one", "two", "three"})
        old += std::string("#### 2026-01-01 00:00:00 ") + name + "\n" + body + "\n";
    testpaths::WriteFile(dir / "transcript.txt", old);
    GlavroRun next = RunGlavro(dir, {"option"});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    const std::string kept = next.transcript_file;
    EXPECT_EQ(kept.rfind("#### 2026-01-01 00:00:00 two\n", 0), 0u) << kept.substr(0, 100);
    EXPECT_TRUE(Has(kept, "\n#### 2026-01-01 00:00:00 three\n" + body + "\n#### ")) << "three stays whole";
    EXPECT_EQ(next.transcript, next.out);
    EXPECT_LT(kept.size(), (16u << 20) + next.out.size() + 200);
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
    // A second init finds the shop's code table in it; without it, nothing.
    GlavroRun twice = RunGlavro(dir, {"init"});
    EXPECT_EQ(twice.exit_code, 2);
    EXPECT_TRUE(Has(twice.err, "is not empty")) << twice.err;
    ASSERT_TRUE(DeleteFileW((dir / "codes.tab").c_str()));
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
