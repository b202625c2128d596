// One host per shop: concurrent loads are taken one after another and lose
// no record; a host that finds the shop held waits, and after its wait is
// refused with exit status 5, having changed nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "glavro_run.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lock file held as another host holds it: opened without sharing.
struct HeldLock {
    explicit HeldLock(const fs::path& dir) {
        handle = CreateFileW((dir / "glavro.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                             nullptr);
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    HANDLE handle;
};

TEST(ShopLock, ConcurrentLoadsLoseNoRecordAndDoubleNone) {
    auto dir = testpaths::FreshDir("concurrent");
    auto file = [&](const std::string& name, const std::string& bytes) {
        auto p = dir.parent_path() / (dir.filename().string() + "-" + name);
        testpaths::WriteFile(p, bytes);
        return Utf8(p);
    };
    // A warehouse with many goods already, so that every load reads and
    // writes a large file (a goods file holds at most 32767 goods).
    const int kRounds = 8, kLoads = 3, kRows = 800, kThere = 12000;
    const std::string warehouse = "1";
    std::set<int> warehouses = {1};
    std::set<std::string> codes;
    std::string there = "code;name;unit;vat;net;gross\n";
    for (int i = 0; i < kThere; ++i) {
        codes.insert("S" + std::to_string(i));
        there += "S" + std::to_string(i) + ";Towar;szt;23;1.00;1.23\n";
    }
    ASSERT_EQ(RunGlavro(dir, {"load-warehouses", file("w.csv", "number;name\n1;Sklep\n")}).exit_code, 0);
    ASSERT_EQ(RunGlavro(dir, {"load-goods", warehouse, file("there.csv", there)}).exit_code, 0);

    for (int round = 0; round < kRounds; ++round) {
        // The files first, so that the hosts start as close together as they can.
        std::vector<std::vector<std::string>> commands;
        for (int p = 0; p < kLoads; ++p) {
            std::string csv = "code;name;unit;vat;net;gross\n";
            for (int i = 0; i < kRows; ++i) {
                std::string code = "R" + std::to_string(round) + "P" + std::to_string(p) + "-" + std::to_string(i);
                csv += code + ";Towar;szt;23;1.00;1.23\n";
                codes.insert(code);
            }
            int number = 10 + round * kLoads + p;
            warehouses.insert(number);
            commands.push_back({"--lock-wait", "300", "load-goods", warehouse,
                                file("g" + std::to_string(round) + std::to_string(p) + ".csv", csv)});
            commands.push_back({"--lock-wait", "300", "load-warehouses",
                                file("w" + std::to_string(number) + ".csv",
                                     "number;name\n" + std::to_string(number) + ";Magazyn\n")});
        }
        std::vector<std::unique_ptr<GlavroProcess>> running;
        for (const auto& args : commands)
            running.push_back(std::make_unique<GlavroProcess>(dir, args));
        for (auto& process : running) {
            GlavroRun r = process->Wait();
            EXPECT_EQ(r.exit_code, 0) << r.err;
        }
        // Every record of every load that said so is there, once.
        GlavroRun goods = RunGlavro(dir, {"dump", "goods", warehouse});
        ASSERT_EQ(goods.exit_code, 0) << goods.err;
        std::vector<std::string> rows = Lines(goods.out);
        ASSERT_EQ(rows.size(), codes.size() + 1) << "round " << round;
        std::set<std::string> seen_codes;
        std::set<int> numbers;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            numbers.insert(std::stoi(rows[i].substr(0, rows[i].find(';'))));
            std::string rest = rows[i].substr(rows[i].find(';') + 1);
            seen_codes.insert(rest.substr(0, rest.find(';')));
        }
        EXPECT_EQ(seen_codes, codes) << "round " << round;
        EXPECT_EQ(numbers.size(), codes.size()) << "a goods number twice";
        EXPECT_EQ(*numbers.rbegin(), static_cast<int>(codes.size()));

        GlavroRun listed = RunGlavro(dir, {"dump", "warehouses"});
        std::set<int> seen_warehouses;
        for (const std::string& row : Lines(listed.out))
            if (row != "number;name")
                seen_warehouses.insert(std::stoi(row.substr(0, row.find(';'))));
        EXPECT_EQ(seen_warehouses, warehouses) << "round " << round;
    }
}

TEST(ShopLock, AHeldShopIsRefusedAfterTheWaitAndNothingChanges) {
    auto dir = testpaths::FreshDir("held");
    auto csv = dir.parent_path() / (dir.filename().string() + "-w.csv");
    testpaths::WriteFile(csv, "number;name\n1;Sklep\n");
    testpaths::WriteFile(dir / "transcript.txt", "the run before\n");
    const std::vector<std::string> commands[] = {
        {"load-warehouses", Utf8(csv)},
        {"dump", "journal"},
        {"config", "set", "katalog=ceny"},
        {"menu"},
        {"--dry-run", "run", "2"},
    };
    HeldLock held(dir);
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    for (const auto& command : commands) {
        std::vector<std::string> args = {"--lock-wait", "1"};
        args.insert(args.end(), command.begin(), command.end());
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_EQ(r.exit_code, 5) << command[0] << " " << r.err;
        EXPECT_TRUE(Has(r.err, "glavro: the shop " + Utf8(dir) + " is in use by another host")) << r.err;
        EXPECT_TRUE(Has(r.err, "waited 1 s, nothing was done")) << r.err;
        EXPECT_EQ(r.out, "") << command[0];
    }
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"glavro.lock", "transcript.txt"}));
    EXPECT_EQ(testpaths::ReadFile(dir / "transcript.txt"), "the run before\n");

    held.Release();
    GlavroRun after = RunGlavro(dir, {"--lock-wait", "1", "load-warehouses", Utf8(csv)});
    EXPECT_EQ(after.exit_code, 0) << after.err;
}

TEST(ShopLock, AWaitingHostGoesOnWhenTheShopIsLetGo) {
    auto dir = testpaths::FreshDir("wait");
    auto held = std::make_unique<HeldLock>(dir);
    ASSERT_NE(held->handle, INVALID_HANDLE_VALUE);
    GlavroProcess waiting(dir, {"--lock-wait", "60", "dump", "warehouses"});
    for (int i = 0; i < 600 && !Has(waiting.ErrSoFar(), "waiting"); ++i)
        Sleep(100);
    held.reset();
    GlavroRun r = waiting.Wait();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "number;name\n");
    EXPECT_TRUE(Has(r.err, "glavro: the shop is in use by another host; waiting up to 60 s")) << r.err;
}

}  // namespace
