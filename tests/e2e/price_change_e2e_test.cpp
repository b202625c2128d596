//===- price_change_e2e_test.cpp - The price change end to end ------------===//
//
// The main job end to end: a shop set up with the data commands, price files
// dropped into its input directory, `glavro.exe run 2`, and what the shop
// holds afterwards; also under injected failures.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/config_file.h"
#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

// A price change in Windows-1250 with CR LF line ends, as a head office sends it.
std::string Cp1250(const std::vector<std::string>& lines) {
    // Nothing is converted here: callers spell Polish letters as Windows-1250 bytes, such as \xB9
    // for ą. The HZC_ZMIANA type is what makes `run 2` take the file.
    std::string out = "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny tygodnia\r\n";
    for (const std::string& l : lines)
        out += "Linia:" + l + "\r\n";
    return out;
}

// Prices (net, gross) of every goods record of warehouse w, by goods number.
using Prices = std::map<int, std::pair<double, double>>;
// Reads the goods table from disk without going through glavro.exe, so a price is checked as it
// was stored. A read error fails the test but does not stop it, as a function that returns a value
// can't use ASSERT.
Prices GoodsPrices(const fs::path& dir, int w) {
    std::vector<unsigned char> bytes;
    std::string why =
        glavro::ReadTableFile((dir / glavro::GoodsFileName(w)).string(), sdk::kTableGoods, sdk::k9::kSize, bytes);
    EXPECT_EQ(why, "");
    Prices p;
    // The bound is tested for a whole record, so a cut-off tail is never read past the end of the
    // buffer.
    for (std::size_t at = 0; at + sdk::k9::kSize <= bytes.size(); at += sdk::k9::kSize)
        p[glavro::RecordShort(bytes.data() + at, sdk::k9::kGoodsNumber)] = {
            glavro::RecordDouble(bytes.data() + at, sdk::k9::kNet),
            glavro::RecordDouble(bytes.data() + at, sdk::k9::kGross)};
    return p;
}

// Runs a command that must succeed and returns its standard output alone; the error text appears
// only in the failure message.
std::string Out(const fs::path& dir, const std::vector<std::string>& args) {
    GlavroRun r = RunGlavro(dir, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

TEST(PriceChangeRun, UnattendedImportReachesGoodsJournalLogAndArchive) {
    auto dir = FreshShop("price-change");
    two_warehouse_shop::Load(dir);
    testconfig::Zapisz(dir, {"ceny", {1, 2}, 1});
    fs::create_directories(dir / "ceny");
    // Three of the four codes are known to the shop, which gives the "3 z 4" in the log below. The
    // fourth brings its own name, unit and VAT rate, from which the new goods record is filled.
    const std::string cennik = Cp1250({
        "Nazwa{M\xB9ka pszenna}Kod{maka-1}VAT{5}JM{kg}CenaSp{b3.19}",  // through the code table
        "Nazwa{Kawa mielona}Kod{5900001000028}VAT{23}JM{szt}CenaSp{b17.99}",
        "Nazwa{Herbata}Kod{5900001000042}VAT{23}CenaSp{b10.49}",  // warehouse 2
        "Nazwa{\xAF"
        "urek}Kod{\xAFUR-1}VAT{5}JM{l}CenaSp{b4.99}",  // unknown: new goods
    });
    // Prices goods 3 (Cukier) at 1.00. The goods dump still shows 3.49 for it, which proves that
    // this file was not applied.
    const std::string promocja = "TypDok:HZC_PROMOCJA\r\nLinia:Kod{5900001000035}CenaSp{b1.00}\r\n";
    testpaths::WriteFile(dir / "ceny" / "cennik.txt", cennik);
    testpaths::WriteFile(dir / "ceny" / "promocja.txt", promocja);

    // Date and time are set by hand because the log text is compared byte for byte, time stamps
    // included.
    GlavroRun r = RunGlavro(dir, {"--unattended", "--set", "date=20261218", "--set", "time=08:00:00", "run", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.transcript;
    EXPECT_FALSE(Has(r.transcript, "[message box")) << r.transcript;
    // The log is in Windows-1250 (\xF3 is ó), unlike the dumps below. Line breaks inside a message
    // are a bare LF; only the end of an entry is CR LF.
    EXPECT_EQ(testpaths::ReadFile(dir / "VelmoranCenniki.log"),
              "20261218-08:00:00 Wczytano plik: cennik.txt; rozpoznano: 3 z 4 towar\xF3w\r\n"
              "20261218-08:00:00 Wczytano plik: cennik.txt; dodano 1 nowych towar\xF3w.\n\nUWAGA: nowe towary nie "
              "zosta\xB3y umieszczone w cenniku,\nponiewa\xBF na magazyn zosta\xB3y ju\xBF wczytane z cenami z "
              "pliku.\r\n");

    // The files give gross prices and the net is worked out from the VAT rate: 3.19 / 1.05 = 3.04
    // and 17.99 / 1.23 = 14.63, rounded to two places.
    EXPECT_EQ(Out(dir, {"dump", "goods", "1"}),
              "goods;code;name;unit;vat1;vat2;net;gross;group;category\n"
              "1;5900001000011;Mąka pszenna;kg;3;3;3.04;3.19;0;0\n"
              "2;5900001000028;Kawa mielona;szt;1;1;14.63;17.99;0;0\n"
              "3;5900001000035;Cukier;kg;3;3;3.32;3.49;0;0\n"
              "4;ŻUR-1;Żurek;l;3;3;4.75;4.99;0;0\n");
    // The unknown item was added to warehouse 1 only, although both are selected. Goods 1 is in no
    // input line for this warehouse and keeps its price.
    EXPECT_EQ(Out(dir, {"dump", "goods", "2"}),
              "goods;code;name;unit;vat1;vat2;net;gross;group;category\n"
              "1;5900001000011;Mąka żytnia;kg;3;3;3.80;3.99;0;0\n"
              "2;5900001000042;Herbata;szt;1;1;8.53;10.49;0;0\n");
    // The order of lines counts too: the new goods come first, with old prices of 0.00, then the
    // changed goods of warehouse 1, then those of warehouse 2.
    EXPECT_EQ(Out(dir, {"dump", "journal"}),
              "warehouse;goods;code;old net;old gross;new net;new gross;description\n"
              "1;4;ŻUR-1;0.00;0.00;4.75;4.99;Velmoran TOP_40_HZC\n"
              "1;1;5900001000011;2.85;2.99;3.04;3.19;Velmoran TOP_40_HZC\n"
              "1;2;5900001000028;15.44;18.99;14.63;17.99;Velmoran TOP_40_HZC\n"
              "2;2;5900001000042;8.12;9.99;8.53;10.49;Velmoran TOP_40_HZC\n");
    // The price change archived; the promotion waits for its own command.
    EXPECT_EQ(testpaths::ReadFile(dir / "ceny_arch" / "cennik.txt"), cennik);
    // Together with the archive check this shows a move, not a copy, so the next run will not
    // import the file again.
    EXPECT_FALSE(fs::exists(dir / "ceny" / "cennik.txt"));
    EXPECT_EQ(testpaths::ReadFile(dir / "ceny" / "promocja.txt"), promocja);
    EXPECT_FALSE(fs::exists(dir / "ceny_arch" / "promocja.txt"));
}

TEST(PriceChangeRun, AttendedRunShowsTheMessagesAndAMissingDirectorySaysSo) {
    auto dir = FreshShop("price-change-attended");
    two_warehouse_shop::Load(dir);
    testconfig::Zapisz(dir, {"ceny", {1}});
    fs::create_directories(dir / "ceny");
    // BRAK is in no warehouse and has neither name nor price, so the message must count 1 of 2
    // items.
    testpaths::WriteFile(dir / "ceny" / "a.txt", Cp1250({"Kod{5900001000028}CenaSp{b17.99}", "Kod{BRAK}"}));
    GlavroRun r = RunGlavro(dir, {"run", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Has(r.transcript, "[message box, kind 1] Uwaga\nWczytano plik: a.txt; rozpoznano: 1 z 2 towarów\n"))
        << r.transcript;
    EXPECT_TRUE(fs::exists(dir / "ceny_arch" / "a.txt"));
    EXPECT_FALSE(fs::exists(dir / "VelmoranCenniki.log"));

    // Points the same shop at a directory that is never created. The run must then report that it
    // did not start, not that it succeeded with nothing to do.
    testconfig::Zapisz(dir, {"brak", {1}});
    GlavroRun brak = RunGlavro(dir, {"run", "2"});
    EXPECT_EQ(brak.exit_code, GlavroRun::kNotStarted) << brak.err;
    EXPECT_TRUE(Has(brak.transcript, "[message box, kind 1] Uwaga\nBrak plików we wskazanym folderze!\n"))
        << brak.transcript;
}

// Under each failure every input file is whole in the input directory or
// in the archive, every goods record holds its old or its new prices, and a
// file is archived only when its prices were all written.
TEST(PriceChangeRun, InjectedFailuresLoseNoFileAndNoPrice) {
    // This shop is a template and is never run itself. Every run works on a copy, so damage from
    // one case can't leak into the next.
    auto shop = FreshShop("price-change-shop");
    two_warehouse_shop::Load(shop);
    testconfig::Zapisz(shop, {"ceny", {1, 2}});
    fs::create_directories(shop / "ceny");
    // a.txt changes goods 2 in both warehouses, so a failure between the two writes leaves it half
    // done. b.txt changes only goods 1 of warehouse 1.
    const std::map<std::string, std::string> files = {
        {"a.txt", Cp1250({"Kod{5900001000028}VAT{23}CenaSp{b17.99}", "Kod{5900001000042}VAT{23}CenaSp{b10.49}"})},
        {"b.txt", Cp1250({"Kod{maka-1}VAT{5}CenaSp{b3.19}"})},
    };
    for (const auto& [name, bytes] : files)
        testpaths::WriteFile(shop / "ceny" / name, bytes);
    const Prices old1 = GoodsPrices(shop, 1), old2 = GoodsPrices(shop, 2);

    auto copy = [&](const std::string& name) { return shop::CopyOf(shop, name); };
    // A run without failures supplies the new prices, so none are written out by hand here.
    auto reference = copy("price-change-reference");
    ASSERT_EQ(RunGlavro(reference, {"--unattended", "run", "2"}).exit_code, 0);
    const Prices new1 = GoodsPrices(reference, 1), new2 = GoodsPrices(reference, 2);
    // If old and new prices were equal, the "old or new" check below would pass whatever the run
    // did.
    ASSERT_NE(new1, old1);
    ASSERT_NE(new2, old2);

    struct Case {
        const char* fail;   // --fail; empty: none
        const char* held;   // an input file another program holds open (no removal)
        bool goods_failed;  // the failure is a goods read or write: some price old
    } cases[] = {
        {"goods_record:2", "", true}, {"goods_record:3", "", true}, {"goods_record:1:9", "", true},
        {"fopen_share:2", "", false}, {"fopen_share:4", "", false}, {"fopen_share:7", "", false},
        {"file_read:2", "", false},   {"file_write:1", "", false},  {"file_length:2", "", false},
        {"file_close:3", "", false},  {"mem_alloc:7", "", false},   {"", "a.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fail) + c.held);
        auto dir = copy("price-change-fail");
        HANDLE held = INVALID_HANDLE_VALUE;
        // Sharing leaves out FILE_SHARE_DELETE: the plug-in can still open and read a.txt, but
        // can't delete or rename it while this handle is open.
        if (c.held[0])
            held = CreateFileW((dir / "ceny" / c.held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        std::vector<std::string> args = {"--unattended"};
        if (c.fail[0])
            args.insert(args.end(), {"--fail", c.fail});
        args.insert(args.end(), {"run", "2"});
        GlavroRun r = RunGlavro(dir, args);
        // Released before the checks and before the next case copies the shop to the same
        // directory name.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        // Every case leaves a file for the next import: done in part.
        EXPECT_EQ(r.exit_code, GlavroRun::kPartly) << r.err << r.transcript;
        int archived = 0;
        for (const auto& [name, bytes] : files) {
            bool in_input = fs::exists(dir / "ceny" / name);
            // A cut-off copy in the archive does not count as archived, so it can't excuse a file
            // missing from the input directory.
            bool in_archive =
                fs::exists(dir / "ceny_arch" / name) && testpaths::ReadFile(dir / "ceny_arch" / name) == bytes;
            EXPECT_TRUE(in_input || in_archive) << name << " was lost\n" << r.transcript;
            // A file may be in both places, for example when it was copied but could not be
            // removed. The input copy must be whole even then.
            if (in_input) {
                EXPECT_EQ(testpaths::ReadFile(dir / "ceny" / name), bytes) << name;
            }
            // Counts completed moves only; a file found in both places adds 0.
            archived += in_archive && !in_input;
        }
        // There are two input files, so 2 would mean that the run finished as if nothing had
        // failed.
        EXPECT_LT(archived, 2) << "the failure did not reach the files";
        int kept_old = 0;
        for (auto [w, old_prices, new_prices] : {std::tuple{1, &old1, &new1}, std::tuple{2, &old2, &new2}})
            for (const auto& [goods, prices] : GoodsPrices(dir, w)) {
                // Net and gross are compared as a pair, so a record with a new net and an old
                // gross fails. Exact comparison works because both sides are doubles read from
                // stored records.
                EXPECT_TRUE(prices == old_prices->at(goods) || prices == new_prices->at(goods))
                    << "warehouse " << w << ", goods " << goods;
                // Goods that no file touches have equal old and new prices and add nothing, so a
                // count above 0 means a price change that was not written.
                kept_old += prices != new_prices->at(goods);
            }
        // The other failures hit files or memory and may still let every price through, so old
        // prices are required only here.
        if (c.goods_failed) {
            EXPECT_GT(kept_old, 0) << "the failure did not reach the goods";
        }
        // The archive holds b.txt only when maka-1 (goods 1 of warehouse 1)
        // holds its new price, a.txt only when both its goods do.
        const Prices now1 = GoodsPrices(dir, 1), now2 = GoodsPrices(dir, 2);
        // Mere presence in the archive is enough to demand the new price, even if the copy there
        // is incomplete or the input file remains.
        if (fs::exists(dir / "ceny_arch" / "b.txt")) {
            EXPECT_EQ(now1.at(1), new1.at(1)) << "b.txt archived with its price not written";
        }
        if (fs::exists(dir / "ceny_arch" / "a.txt")) {
            EXPECT_EQ(now1.at(2), new1.at(2)) << "a.txt archived with a price not written";
            EXPECT_EQ(now2.at(2), new2.at(2)) << "a.txt archived with a price not written";
        }
    }
}

}  // namespace
