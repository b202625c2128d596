//===- data_commands_test.cpp - The data commands -------------------------===//
//
// glavro.exe's data commands: a shop set up from CSV files and listed back.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>

#include "glavro_run.h"

namespace {

// A CSV file beside the data directory; answers its path.
std::string Csv(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    // The directory's own name goes in front, so shops under one parent do not overwrite each
    // other's files: a directory "shop" and "w.csv" give "shop-w.csv".
    auto path = dir.parent_path() / (dir.filename().string() + "-" + name);
    testpaths::WriteFile(path, bytes);
    return path.string();
}

// The second name holds the separator, so it has to be quoted here and quoted again by dump.
const char kWarehouses[] = "number;name\n1;Sklep główny\n2;\"Magazyn; Łódź\"\n";
// CR LF line ends, a decimal comma beside a decimal point, doubled quotes and a price with all
// four decimals allowed. The dump below gives 2,84 back as 2.84, and VAT 5 and 23 as the codes 3
// and 1.
const char kGoods1[] =
    "code;name;unit;vat;net;gross;group;category\r\n"
    "5900001000011;Mąka pszenna typ 500;kg;5;2,84;2.99;10;1\r\n"
    "5900001000028;\"Kawa \"\"Poranna\"\"\";szt;23;15.4399;18.99;30;4\r\n";
// The same format with a byte order mark, LF line ends and no group or category, which dump then
// lists as 0. The rate "zw" comes back as code 5.
const char kGoods2[] =
    "\xEF\xBB\xBF"
    "code;name;unit;vat;net;gross\n5900001000011;Żurek;l;zw;4.75;4.99\n";
// The last column is a goods number within its warehouse, not a row of the whole shop: MAKA-1
// means goods 1 of warehouse 1 (the flour), żur goods 1 of warehouse 2 (Żurek).
const char kCodes[] = "code;warehouse;goods\nMAKA-1;1;1\nżur;2;1\n";

// The steps build on each other: warehouses first, then their goods, then the codes that point at
// those goods, and the dumps last. The CSV files are all written while the array is initialised,
// before the first command runs. The journal dump expects a bare header, since loading goods is
// not recorded as a price change.
TEST(DataCommands, AShopRoundTripsThroughTheTables) {
    auto dir = FreshShop("shop");
    struct Step {
        std::vector<std::string> args;
        const char* out;
    } steps[] = {
        {{"load-warehouses", Csv(dir, "w.csv", kWarehouses)}, "glavro: loaded 2 warehouses\n"},
        {{"load-goods", "1", Csv(dir, "g1.csv", kGoods1)}, "glavro: loaded 2 goods into warehouse 1\n"},
        {{"load-goods", "2", Csv(dir, "g2.csv", kGoods2)}, "glavro: loaded 1 goods into warehouse 2\n"},
        {{"load-codes", Csv(dir, "c.csv", kCodes)}, "glavro: loaded 2 codes\n"},
        {{"dump", "warehouses"}, "number;name\n1;Sklep główny\n2;\"Magazyn; Łódź\"\n"},
        {{"dump", "goods", "1"},
         "goods;code;name;unit;vat1;vat2;net;gross;group;category\n"
         "1;5900001000011;Mąka pszenna typ 500;kg;3;3;2.84;2.99;10;1\n"
         "2;5900001000028;\"Kawa \"\"Poranna\"\"\";szt;1;1;15.4399;18.99;30;4\n"},
        {{"dump", "goods", "2"},
         "goods;code;name;unit;vat1;vat2;net;gross;group;category\n1;5900001000011;Żurek;l;5;5;4.75;4.99;0;0\n"},
        {{"dump", "codes"}, "code;warehouse;goods\nMAKA-1;1;1\nżur;2;1\n"},
        {{"dump", "journal"}, "warehouse;goods;code;old net;old gross;new net;new gross;description\n"},
    };
    // EXPECT lets the remaining steps run after a failure, so one bad load can show up again in
    // the dumps that follow it.
    for (const Step& s : steps) {
        GlavroRun r = RunGlavro(dir, s.args);
        EXPECT_EQ(r.exit_code, 0) << s.args[0] << " " << r.err;
        EXPECT_EQ(r.out, s.out) << s.args[0];
        EXPECT_EQ(r.err, "") << s.args[0];
    }
    // The files the plug-in reads are all there.
    for (const char* file : {"warehouses.tab", "MMM001.MGR", "MMM002.MGR", "codes.tab"})
        EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
}

TEST(DataCommands, ARefusedFileExitsTwoAndStoresNothing) {
    auto dir = FreshShop("refused-load");
    ASSERT_EQ(RunGlavro(dir, {"load-warehouses", Csv(dir, "w.csv", "number;name\n1;Sklep\n")}).exit_code, 0);
    std::string goods =
        Csv(dir, "g.csv", "code;name;unit;vat;net;gross\nA;a;szt;23;1;1\nB;b;szt;23;1,999999;1\nC;c;szt;23;1;1\n");
    GlavroRun r = RunGlavro(dir, {"load-goods", "1", goods});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    std::string err = r.err;
    // The message is compared whole, so carriage returns in the captured text are dropped first.
    // The price is quoted as the file has it, with its comma.
    err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
    EXPECT_EQ(err, "glavro: " + goods + " line 3: the net price \"1,999999\" has more than 4 decimals\n");

    // A warehouse without goods still lists, with exit status 0 and the header alone; row A in
    // this output would mean a load done in part.
    GlavroRun dump = RunGlavro(dir, {"dump", "goods", "1"});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_EQ(dump.out, "goods;code;name;unit;vat1;vat2;net;gross;group;category\n");
}

TEST(DataCommands, RefusalsNameCrLineEndsAndPrintNoRawBytes) {
    auto dir = FreshShop("csv-refusals");
    ASSERT_EQ(RunGlavro(dir, {"load-warehouses", Csv(dir, "w.csv", "number;name\n1;Sklep\n")}).exit_code, 0);
    const std::string header = "code;name;unit;vat;net;gross";
    struct Case {
        const char* file;
        std::string csv;
        std::string reason;
    } cases[] = {
        {"cr.csv", header + "\rA;a;szt;23;1;1\r", "line 1: CR line ends are not supported"},
        {"surrogate.csv", header + "\nA;a\xED\xB0\x80;szt;23;1;1\n", "line 2: the name is not UTF-8"},
        {"c1.csv",
         header + "\nA;a;szt;\xC2\x9B"
                  "23;1;1\n",
         "line 2: unknown VAT rate \"\\u009B23\""},
        {"byte.csv", header + "\nA;a;szt;23;\xFF;1\n", "line 2: the net price \"\\xFF\" is not a price"},
    };
    for (const Case& c : cases) {
        std::string path = Csv(dir, c.file, c.csv);
        GlavroRun r = RunGlavro(dir, {"load-goods", "1", path});
        EXPECT_EQ(r.exit_code, 2) << c.file;
        std::string err = r.err;
        err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
        EXPECT_EQ(err, "glavro: " + path + " " + c.reason + "\n") << c.file;
    }
    // One dump after the loop covers all the cases, since they load into the same warehouse: a row
    // stored by any of them would still be here.
    GlavroRun dump = RunGlavro(dir, {"dump", "goods", "1"});
    EXPECT_EQ(dump.out, "goods;code;name;unit;vat1;vat2;net;gross;group;category\n") << dump.err;
}

TEST(DataCommands, UsageErrorsExitTwoWithOneLineReason) {
    auto shop = FreshShop("usage-shop");
    // Numbers are refused in two ways: out of range (warehouse 1000, list 0), or in range but not
    // in the shop's tables (warehouse 7, list 3).
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"load-warehouses"}, "load-warehouses needs one CSV file"},
        {{"load-codes", "a.csv", "b.csv"}, "load-codes needs one CSV file"},
        {{"load-goods", "1"}, "load-goods needs a warehouse number and a CSV file"},
        {{"load-goods", "x", "g.csv"}, "load-goods needs a warehouse number from 0 to 999, not 'x'"},
        {{"load-warehouses", "Z:\\nowhere\\w.csv"}, "Z:\\nowhere\\w.csv: cannot be opened"},
        {{"dump"}, "dump needs goods W, codes, warehouses, journal, price-lists or price-list N"},
        {{"dump", "prices"},
         "dump needs goods W, codes, warehouses, journal, price-lists or price-list N, not 'prices'"},
        {{"dump", "price-list"}, "dump price-list needs a list number"},
        {{"dump", "price-list", "0"}, "dump price-list needs a list number from 1 to 2147483647, not '0'"},
        {{"dump", "price-lists", "1"}, "dump price-lists takes no more arguments"},
        {{"dump", "price-list", "3"}, "there is no price list 3 in pricelists.tab"},
        {{"dump", "goods"}, "dump goods needs a warehouse number"},
        {{"dump", "goods", "1000"}, "dump goods needs a warehouse number from 0 to 999, not '1000'"},
        {{"dump", "codes", "1"}, "dump codes takes no more arguments"},
        {{"dump", "goods", "7"}, "warehouse 7 is not defined in warehouses.tab"},
    };
    for (const Case& c : cases) {
        GlavroRun r = RunGlavro(shop, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.reason;
        // Only the start of the message is looked for, so a reason may be followed by more text;
        // the newline count below keeps it to one line.
        EXPECT_TRUE(Has(r.err, std::string("glavro: ") + c.reason)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "") << c.reason;
    }
}

TEST(DataCommands, HelpNamesTheDataCommands) {
    // Run in a directory where no shop was set up: help must not depend on one.
    GlavroRun r = RunGlavro(testpaths::FreshDir("help-data"), {"--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* word : {"load-warehouses FILE", "load-goods W FILE", "load-codes FILE", "dump goods W",
                             "dump codes", "dump warehouses", "dump journal", "number;name",
                             "code;name;unit;vat;net;gross[;group[;category]]", "code;warehouse;goods"})
        EXPECT_TRUE(Has(r.out, word)) << word;
}

}  // namespace
