//===- shop_lock_test.cpp - One host per shop -----------------------------===//
//
// One host per shop: concurrent loads and imports are taken one after
// another and lose no record; a host that finds the shop held waits, and
// after its wait is refused with exit status 5, having changed nothing.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "shop_setup.h"

namespace fs = std::filesystem;

namespace {

using shop::LinesOf;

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
    auto dir = FreshShop("concurrent");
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
            commands.push_back(
                {"--lock-wait", "300", "load-warehouses",
                 file("w" + std::to_string(number) + ".csv", "number;name\n" + std::to_string(number) + ";Magazyn\n")});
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
        std::vector<std::string> rows = LinesOf(goods.out);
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
        for (const std::string& row : LinesOf(listed.out))
            if (row != "number;name")
                seen_warehouses.insert(std::stoi(row.substr(0, row.find(';'))));
        EXPECT_EQ(seen_warehouses, warehouses) << "round " << round;
    }
}

TEST(ShopLock, AHeldShopIsRefusedAfterTheWaitAndNothingChanges) {
    auto dir = FreshShop("held");
    auto csv = dir.parent_path() / (dir.filename().string() + "-w.csv");
    testpaths::WriteFile(csv, "number;name\n1;Sklep\n");
    testpaths::WriteFile(dir / "transcript.txt", "the run before\n");
    const std::vector<std::string> commands[] = {
        {"load-warehouses", Utf8(csv)}, {"dump", "journal"},          {"config", "set", "katalog=ceny"}, {"menu"},
        {"--dry-run", "run", "2"},      {"--unattended", "run", "2"}, {"--unattended", "run", "3"},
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
    EXPECT_EQ(files, (std::set<std::string>{"codes.tab", "glavro.lock", "transcript.txt"}));
    EXPECT_EQ(testpaths::ReadFile(dir / "transcript.txt"), "the run before\n");

    held.Release();
    GlavroRun after = RunGlavro(dir, {"--lock-wait", "1", "load-warehouses", Utf8(csv)});
    EXPECT_EQ(after.exit_code, 0) << after.err;
}

TEST(ShopLock, AWaitingHostGoesOnWhenTheShopIsLetGo) {
    auto dir = FreshShop("wait");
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

// A shop with a price change (adding new goods) and a promotion in its
// input directory; load is set to a CSV file of 3000 further goods.
fs::path ImportShop(std::string& load) {
    auto shop = FreshShop("concurrent-imports");
    shop::SetUp(shop);
    std::string goods = "code;name;unit;vat;net;gross\n";
    for (int i = 0; i < 3000; ++i)
        goods += "L" + std::to_string(i) + ";Towar;szt;23;1.00;1.23\n";
    load = shop::Beside(shop, "load.csv", goods);
    EXPECT_EQ(RunGlavro(shop, {"config", "set", "katalog=ceny", "magazyny=1", "dopiszNowe=1", "magNowych=1"}).exit_code,
              0);
    fs::create_directories(shop / "ceny");
    testpaths::WriteFile(shop / "ceny" / "a.txt", shop::PriceChange("3.19", "4.19") +
                                                      "Linia:Nazwa{Nowy}Kod{KOD-9}VAT{5}JM{kg}CenaSp{b9.99}\r\n");
    testpaths::WriteFile(shop / "ceny" / "b.txt",
                         "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja\r\nData:2026-12-20\r\nData2:2026-12-31\r\n"
                         "Linia:Kod{KOD-1}VAT{5}CenaSp{b2.49}\r\nLinia:Kod{KOD-2}VAT{5}CenaSp{b3.49}\r\n");
    fs::remove(shop / "transcript.txt");
    return shop;
}

using shop::CopyOf;

// Two hosts started at once on one shop, each an import or a data load: the
// one that finds the shop held waits and then does its work, so the shop
// ends as after the two one after the other, in one order or the other.
TEST(ShopLock, ConcurrentImportsAndLoadsEndAsOneAfterTheOther) {
    std::string load;
    const fs::path shop = ImportShop(load);
    if (HasFailure())
        return;

    const std::vector<std::string> fixed = {"--lock-wait",   "300",   "--set",   "date=20261218", "--set",
                                            "time=08:00:00", "--set", "stamp=1", "--unattended"};
    const std::map<std::string, std::vector<std::string>> commands = {
        {"run 2", {"run", "2"}}, {"run 3", {"run", "3"}}, {"load-goods", {"load-goods", "1", load}}};
    const std::pair<std::string, std::string> cases[] = {
        {"run 2", "load-goods"}, {"run 3", "load-goods"}, {"run 2", "run 2"}, {"run 2", "run 3"}, {"run 3", "run 3"}};
    auto args = [&](const std::string& name) {
        std::vector<std::string> a = fixed;
        a.insert(a.end(), commands.at(name).begin(), commands.at(name).end());
        return a;
    };
    auto copy = [&](const std::string& name) { return CopyOf(shop, name); };
    // What the shop holds, what was shown aside.
    auto state = [](const fs::path& dir) {
        auto files = shop::Snapshot(dir);
        for (auto it = files.begin(); it != files.end();) {
            std::wstring name = fs::path(it->first).filename().wstring();
            it = name == L"transcript.txt" || name == L"glavro.lock" ? files.erase(it) : std::next(it);
        }
        std::map<std::wstring, std::string> relative;
        for (auto& [path, bytes] : files)
            relative[fs::relative(fs::path(path), dir).wstring()] = bytes;
        return relative;
    };
    int runs = 0, waited = 0;
    for (const auto& [first, second] : cases) {
        // The two orders, one after the other.
        std::vector<std::map<std::wstring, std::string>> orders;
        for (const auto& [a, b] : {std::pair{first, second}, std::pair{second, first}}) {
            auto dir = copy("one-after-the-other");
            for (const std::string& name : {a, b}) {
                GlavroRun r = RunGlavro(dir, args(name));
                ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err << r.transcript;
            }
            orders.push_back(state(dir));
        }
        for (int round = 0; round < 2; ++round) {
            auto dir = copy("at-once");
            const std::string& a = round == 0 ? first : second;
            const std::string& b = round == 0 ? second : first;
            GlavroProcess pa(dir, args(a)), pb(dir, args(b));
            GlavroRun ra = pa.Wait(), rb = pb.Wait();
            runs += 2;
            EXPECT_EQ(ra.exit_code, 0) << a << " with " << b << ": " << ra.err;
            EXPECT_EQ(rb.exit_code, 0) << b << " with " << a << ": " << rb.err;
            for (const GlavroRun* r : {&ra, &rb})
                waited += Has(r->err, "glavro: the shop is in use by another host; waiting up to 300 s") ? 1 : 0;
            auto now = state(dir);
            EXPECT_TRUE(now == orders[0] || now == orders[1])
                << a << " and " << b << " at once: the shop is not as after the two one after the other";
            // No record lost or doubled: the tables read back and the
            // goods are those of both.
            GlavroRun listed = RunGlavro(dir, {"dump", "goods", "1"});
            ASSERT_EQ(listed.exit_code, 0) << listed.err;
            std::set<std::string> codes;
            std::vector<std::string> rows = LinesOf(listed.out);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                std::string rest = rows[i].substr(rows[i].find(';') + 1);
                EXPECT_TRUE(codes.insert(rest.substr(0, rest.find(';'))).second) << "goods twice: " << rows[i];
            }
            bool loads = a == "load-goods" || b == "load-goods";
            bool adds = a == "run 2" || b == "run 2";
            EXPECT_EQ(codes.size(), 2u + (loads ? 3000u : 0u) + (adds ? 1u : 0u)) << a << " and " << b;
            EXPECT_EQ(RunGlavro(dir, {"dump", "price-lists"}).exit_code, 0);
        }
    }
    std::printf("[lock] %d hosts run two at a time on one shop, %d of them waited for the other\n", runs, waited);
}

// An import killed while another host waits for the shop: the operating
// system lets go of the lock with the process, and the waiting import takes
// the shop and does the work, as an import after a kill does. The import is
// long (3000 goods repriced), so the other host starts while it runs.
TEST(ShopLock, AHostKilledWhileAnotherWaitsLetsTheShopGo) {
    std::string load;
    const fs::path shop = ImportShop(load);
    if (HasFailure())
        return;
    ASSERT_EQ(RunGlavro(shop, {"load-goods", "1", load}).exit_code, 0);
    std::string prices = "TypDok:HZC_ZMIANA\r\nNazwaHZC:Duza zmiana\r\n";
    for (int i = 0; i < 3000; ++i)
        prices += "Linia:Nazwa{Towar}Kod{L" + std::to_string(i) + "}VAT{23}JM{szt}CenaSp{b1.50}\r\n";
    testpaths::WriteFile(shop / "ceny" / "c.txt", prices);
    const std::vector<std::string> fixed = {"--lock-wait", "300",           "--set",       "date=20261218",
                                            "--set",       "time=08:00:00", "--unattended"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = fixed;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    auto reference = CopyOf(shop, "never-killed");
    ASSERT_EQ(RunGlavro(reference, with({"run", "2"})).exit_code, 0);
    int waited = 0;
    // Late in the goods writes of c.txt, and in its journal lines.
    for (const char* point : {"goods_record:5001", "register_price_change:2500"}) {
        auto dir = CopyOf(shop, "killed-while-waited");
        // The copy has the transcript of the commands before; the first host
        // adds its command's header to it once it holds the shop.
        const fs::path transcript = dir / "transcript.txt";
        const std::string before = testpaths::ReadFile(transcript);
        GlavroProcess first(dir, with({"--kill", point, "run", "2"}));
        for (int i = 0; i < 200 && testpaths::ReadFile(transcript) == before; ++i)
            Sleep(50);
        GlavroProcess second(dir, with({"run", "2"}));
        GlavroRun a = first.Wait(), b = second.Wait();
        EXPECT_EQ(a.exit_code, 9) << point << ": " << a.err;
        EXPECT_EQ(b.exit_code, 0) << point << ": " << b.err;
        waited += Has(b.err, "waiting up to 300 s") ? 1 : 0;
        const std::string goods = glavro::GoodsFileName(1);
        EXPECT_EQ(testpaths::ReadFile(dir / goods), testpaths::ReadFile(reference / goods)) << point;
        EXPECT_EQ(shop::FilesIn(dir / "ceny"), 1) << point << ": the promotion stays";
        for (const char* name : {"a.txt", "c.txt"})
            EXPECT_EQ(testpaths::ReadFile(dir / "ceny_arch" / name), testpaths::ReadFile(shop / "ceny" / name))
                << point << " " << name;
    }
    std::printf("[lock] 2 imports killed holding the shop, %d of the imports started beside them waited\n", waited);
}

}  // namespace
