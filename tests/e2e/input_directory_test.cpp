//===- input_directory_test.cpp - What an import takes --------------------===//
//
// Only the command's own price files leave the input directory, and none is
// lost: an input directory that holds other files (the shop's own tables,
// notes), and one input directory shared by two shops importing at once.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "shop_setup.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The price files of one round, by name.
std::map<std::string, std::string> PriceFiles(int round, int count) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "r%d-%03d.txt", round, i);
        files[name] = "TypDok:HZC_ZMIANA\r\nNazwaHZC:" + std::string(name) + "\r\nLinia:Kod{5900001000028}CenaSp{b1" +
                      std::to_string(i) + ".99}\r\n";
    }
    return files;
}

TEST(InputDirectory, OnlyTheCommandsFilesLeaveIt) {
    // The data directory itself as the input directory: the shop's tables,
    // its configuration and a note are no price files of either command.
    auto dir = FreshShop("input-is-data");
    two_warehouse_shop::Load(dir);
    ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=.", "magazyny=1,2"}).exit_code, 0);
    testpaths::WriteFile(dir / "notatka.txt", "Zamówić mleko\r\n");
    testpaths::WriteFile(dir / "pusta-zmiana.txt", "TypDok:HZC_ZMIANA\r\nNazwaHZC:Nic\r\n");
    // Everything but the run's own log and transcript, the one price file
    // and its archive.
    auto shop_files = [&] {
        auto files =
            shop::Below(dir, {L"transcript.txt", L"VelmoranCenniki.log", L"VelmoranCenniki.ini", L"pusta-zmiana.txt"});
        std::map<std::string, std::size_t> sizes;  // by name: a failure shows names, not bytes
        for (const auto& [name, bytes] : files)
            if (name.rfind(L"._arch", 0) != 0)
                sizes[Utf8(fs::path(name)) + " " + std::to_string(std::hash<std::string>{}(bytes))] = bytes.size();
        return sizes;
    };
    const auto before = shop_files();
    for (const char* item : {"3", "2"}) {
        SCOPED_TRACE(item);
        GlavroRun r = RunGlavro(dir, {"--unattended", "run", item});
        // The note and the shop's own files are of no type: they stay, and
        // a batch job is told that not every file was taken.
        EXPECT_EQ(r.exit_code, GlavroRun::kPartly) << r.err;
        EXPECT_TRUE(Has(r.out, "notatka.txt (no type)")) << r.out;
        // Listed and looked at, never moved: the log and the transcript
        // are the run's own.
        EXPECT_EQ(shop_files(), before);
    }
    // The one file of the price change's own type, header only, is
    // processed and archived ("0 of 0").
    EXPECT_FALSE(fs::exists(dir / "pusta-zmiana.txt"));
    EXPECT_TRUE(fs::exists(dir / "._arch" / "pusta-zmiana.txt"));
    EXPECT_EQ(shop::FilesIn(dir / "._arch"), 1);
    GlavroRun lists = RunGlavro(dir, {"dump", "price-lists"});
    EXPECT_EQ(shop::Lines(lists.out), 1) << "a list made of a file that is no promotion:\n" << lists.out;
}

TEST(InputDirectory, TwoShopsImportingFromOneLoseNoFile) {
    // Each shop archives what it takes; a file the other took meanwhile is
    // said, and no archived copy is ever removed before a new one is whole.
    auto root = testpaths::FreshDir("shared-input");
    const fs::path shops[] = {root / "a", root / "b"};
    for (const fs::path& s : shops) {
        fs::create_directories(s);
        two_warehouse_shop::Load(s);
        ASSERT_EQ(RunGlavro(s, {"config", "set", "katalog=..\\ceny", "magazyny=1,2"}).exit_code, 0);
    }
    fs::create_directories(root / "ceny");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto files = PriceFiles(round, 30);
        for (const auto& [name, bytes] : files)
            testpaths::WriteFile(root / "ceny" / name, bytes);
        GlavroProcess a(shops[0], {"--unattended", "run", "2"}), b(shops[1], {"--unattended", "run", "2"});
        GlavroRun ra = a.Wait(), rb = b.Wait();
        // A shop that left a file to the other one (its archive copy refused
        // while the other wrote it, or not yet removed by the other) says so.
        for (const GlavroRun* r : {&ra, &rb}) {
            EXPECT_TRUE(r->exit_code == 0 || r->exit_code == GlavroRun::kPartly) << r->exit_code << r->err;
            if (r->exit_code == GlavroRun::kPartly) {
                EXPECT_TRUE(Has(r->out, "stayed in the input directory: ")) << r->out;
            }
        }
        for (const auto& [name, bytes] : files) {
            const bool in_input = fs::exists(root / "ceny" / name);
            const bool archived = fs::exists(root / "ceny_arch" / name);
            EXPECT_TRUE(in_input || archived) << name << " is in neither directory";
            if (archived) {
                EXPECT_EQ(testpaths::ReadFile(root / "ceny_arch" / name), bytes) << name;
            }
            if (in_input) {
                EXPECT_EQ(testpaths::ReadFile(root / "ceny" / name), bytes) << name;
            }
        }
        // A copy refused while the other shop writes the same archive file
        // leaves the file to that shop, which archives it.
        EXPECT_EQ(shop::FilesIn(root / "ceny_arch"), 30 * (round + 1)) << "every file archived once";
    }
}

}  // namespace
