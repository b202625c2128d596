//===- data_commands_test.cpp - The data commands -------------------------===//
//
// The data commands through the host's control interface: CSV files into the
// table files, and the tables back out as CSV.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "hostsim/shop/columns.h"
#include "hostsim/texts/vat.h"
#include "unit/host_fixture.h"
#include "unit/table_files.h"

namespace {

namespace fs = std::filesystem;
using tables::Record;

// The full header, with the two columns that a goods file may leave out. Rows built on it need
// eight fields; the tests of shorter headers spell out their own.
const char kGoodsHeader[] = "code;name;unit;vat;net;gross;group;category\n";

// Loads and dumps go through the host's control interface, while the tables are mostly set up and
// read back with the tables helpers. A load is so judged by the records in the files and not by
// the host's own dump of them.
class DataCommands : public HostTest {
protected:
    // Writes a CSV file beside the data directory; answers its path.
    std::string Csv(const std::string& bytes) {
        // The counter gives each CSV file of a test its own name, and the file lies outside
        // data_dir, so writing one never shows up as a change in Files().
        auto path = data_dir.parent_path() / (data_dir.filename().string() + "-" + std::to_string(++files_) + ".csv");
        testpaths::WriteFile(path, bytes);
        return path.string();
    }
    // Loads; answers the reason, or "" (and the rows loaded in *loaded).
    std::string Load(const std::string& what, int warehouse, const std::string& path, int* loaded = nullptr) {
        // Starts at a count no load can give, so a caller that asks for the count can tell "left
        // untouched" from "0 rows loaded".
        int n = -1;
        const char* r = testhost::Api().load(what.c_str(), warehouse, path.c_str(), &n);
        if (loaded)
            *loaded = n;
        // Success is a null pointer, which must not reach the std::string constructor, so it
        // becomes the empty text here.
        return r ? r : "";
    }
    // The text is the CSV on success and the reason on failure; only the flag tells them apart. A
    // caller that passes ok checks the flag itself. Without ok the dump is expected to succeed,
    // and a failure prints the reason.
    std::string Dump(const std::string& what, int warehouse, bool* ok = nullptr) {
        int good = 0;
        std::string text = testhost::Api().dump(what.c_str(), warehouse, &good);
        if (ok)
            *ok = good != 0;
        else
            EXPECT_TRUE(good) << text;
        return text;
    }
    // Every file of the data directory with its bytes.
    std::vector<std::pair<std::string, std::string>> Files() const {
        // Tests compare two of these lists to show that a refused load changed nothing. Names are
        // kept beside the bytes, so a file added or removed counts as a change as well as a
        // rewritten one.
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& e : fs::directory_iterator(data_dir))
            if (e.path().filename() != "transcript.txt")
                out.emplace_back(e.path().filename().string(), testpaths::ReadFile(e.path()));
        // A directory iterator gives its entries in no fixed order; without the sort two equal
        // directories could compare as different.
        std::sort(out.begin(), out.end());
        return out;
    }
    int files_ = 0;
};

// The count is of whole strings, not bytes: 121 times "ą" is 242 bytes of UTF-8, which lets the
// width cases tell letters from bytes.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Builds the complete record a load should store, for comparison as a whole. One VAT code goes
// into both vat1 and vat2, and the prices are passed already scaled, 12.99 as 129900.
Record GoodsRecord(int number, const std::string& code, const std::string& name, const std::string& unit, int vat,
                   double net, double gross, int group, int category) {
    return tables::Make(sdk::kTableGoods, {{"goods", number},
                                           {"code", code},
                                           {"name", name},
                                           {"unit", unit},
                                           {"vat1", vat},
                                           {"vat2", vat},
                                           {"net", net},
                                           {"gross", gross},
                                           {"group", group},
                                           {"category", category}});
}

TEST_F(DataCommands, RefusedRowsNameLineAndReasonAndStoreNothing) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(2, "Hurt")});
    // Warehouse 1 has one code in its goods table and, below, a second one in the code table. New
    // goods may repeat neither, and letter case does not matter: "abc" and "xyz" are both refused.
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "ABC", "Jeden")});
    tables::WriteCodes(data_dir, {tables::Code("XYZ", 1, 1)});
    // Taken after the tables are set up and before the first load, so that each refusal is held
    // against the same starting state.
    const auto before = Files();
    const std::string G = kGoodsHeader;
    // A row that would load by itself. Put before a faulty row it shows that good rows are not
    // stored when a later one is refused.
    const std::string ok = "N1;a;szt;23;1;1;0;0\n";
    // The case with a NUL byte gives its length, 22, to the string constructor; without it the
    // text would end at the NUL and the row would be refused for its missing fields instead.
    struct Case {
        const char* what;
        int warehouse;
        std::string csv;
        int line;  // 0: the file as a whole, no line
        std::string reason;
    } cases[] = {
        {"goods", 1, G + "C1;Name;szt;23;1.00\n", 2, "8 fields expected, 5 found"},
        {"goods", 1, G + ok + "N2;b;szt;7;1;1;0;0\n", 3, "unknown VAT rate \"7\""},
        {"goods", 1, G + "N2;b;szt;;1;1;0;0\n", 2, "unknown VAT rate \"\""},
        {"goods", 1, G + "N2;b;szt;23;12.99999;1;0;0\n", 2, "the net price \"12.99999\" has more than 4 decimals"},
        {"goods", 1, G + "N2;b;szt;23;1;-1;0;0\n", 2, "the gross price \"-1\" is negative"},
        {"goods", 1, G + "N2;b;szt;23;100000000;1;0;0\n", 2, "the net price \"100000000\" is not below 100000000"},
        {"goods", 1, G + "N2;b;szt;23;1;123456789012345678901;0;0\n", 2,
         "the gross price \"123456789012345678901\" is not below 100000000"},
        {"goods", 1, G + "N2;b;szt;23;1e3;1;0;0\n", 2, "the net price \"1e3\" is not a price"},
        {"goods", 1, G + "N2;b;szt;23;12.;1;0;0\n", 2, "the net price \"12.\" is not a price"},
        {"goods", 1, G + "N2;b;szt;23;;1;0;0\n", 2, "the net price \"\" is not a price"},
        {"goods", 1, G + "N2;b;szt;23;1,2.3;1;0;0\n", 2, "the net price \"1,2.3\" is not a price"},
        {"goods", 1, G + "N2;b;szt;23;1;1;x;0\n", 2, "the group \"x\" is not a number from 0 to 32767"},
        {"goods", 1, G + "N2;b;szt;23;1;1;0;40000\n", 2, "the category \"40000\" is not a number from 0 to 32767"},
        {"goods", 1, G + ";b;szt;23;1;1;0;0\n", 2, "empty code"},
        {"goods", 1, G + std::string(34, 'K') + ";b;szt;23;1;1;0;0\n", 2,
         "the code is longer than 33 bytes in the host's letters"},
        {"goods", 1, G + "N2;b;opakowanie;23;1;1;0;0\n", 2, "the unit is longer than 9 bytes in the host's letters"},
        {"goods", 1, G + "N2;" + std::string(121, 'n') + ";szt;23;1;1;0;0\n", 2,
         "the name is longer than 120 bytes in the host's letters"},
        {"goods", 1, G + "N2;" + Repeat("ą", 121) + ";szt;23;1;1;0;0\n", 2,
         "the name is longer than 120 bytes in the host's letters"},
        {"goods", 1, G + "N2;Cena 5 €;szt;23;1;1;0;0\n", 2,
         "the name \"Cena 5 €\" holds a letter that the host's letters (Mazovia) lack"},
        {"goods", 1, G + std::string("N2;a\0b;szt;23;1;1;0;0\n", 22), 2, "NUL byte in the name"},
        {"goods", 1, G + "N2;a\tb;szt;23;1;1;0;0\n", 2, "control character in the name"},
        {"goods", 1, G + "N2;\xC5;szt;23;1;1;0;0\n", 2, "the name is not UTF-8"},
        {"goods", 1, G + "abc;b;szt;23;1;1;0;0\n", 2, "the code \"abc\" is already a code of warehouse 1"},
        {"goods", 1, G + "xyz;b;szt;23;1;1;0;0\n", 2, "the code \"xyz\" is already a code of warehouse 1"},
        {"goods", 1, G + ok + "n1;b;szt;23;1;1;0;0\n", 3, "the code \"n1\" repeats line 2"},
        {"goods", 1, G + "N\"2;b;szt;23;1;1;0;0\n", 2, "a quote inside a field that is not quoted"},
        {"goods", 1, G + "\"N2;b;szt;23;1;1;0;0\n", 2, "a quoted field lacks its closing quote"},
        {"goods", 1, G + "\"N2\"x;b;szt;23;1;1;0;0\n", 2, "a quoted field goes on after its closing quote"},
        {"goods", 1, G + ok + "\n" + "N3;b;szt;23;1;1;0;0\n", 3, "empty line"},
        {"goods", 1, "code;name\nN2;b\n", 1,
         "the header must be \"code;name;unit;vat;net;gross;group;category\" (group and category may be left out)"},
        {"goods", 1, "Code;name;unit;vat;net;gross;group;category\n", 1,
         "the header must be \"code;name;unit;vat;net;gross;group;category\" (group and category may be left out)"},
        {"goods", 1, "", 1,
         "the header must be \"code;name;unit;vat;net;gross;group;category\" (group and category may be left out)"},
        {"goods", 9, G + ok, 0, "warehouse 9 is not defined in warehouses.tab"},
        {"warehouses", 0, "number;name\n1;Dubel\n", 2, "warehouse 1 is already defined"},
        {"warehouses", 0, "number;name\n3;a\n3;b\n", 3, "warehouse 3 repeats line 2"},
        {"warehouses", 0, "number;name\n1000;x\n", 2, "the number \"1000\" is not a warehouse number from 0 to 999"},
        {"warehouses", 0, "number;name\n-1;x\n", 2, "the number \"-1\" is not a warehouse number from 0 to 999"},
        {"warehouses", 0, "number;name\n3\n", 2, "2 fields expected, 1 found"},
        {"warehouses", 0, "number;name\n3;" + std::string(124, 'w') + "\n", 2,
         "the name is longer than 123 bytes in the host's letters"},
        {"codes", 0, "code;warehouse;goods\nQ;9;1\n", 2, "warehouse 9 is not defined"},
        {"codes", 0, "code;warehouse;goods\nQ;1;7\n", 2, "warehouse 1 has no goods 7"},
        {"codes", 0, "code;warehouse;goods\nQ;2;1\n", 2, "warehouse 2 has no goods 1"},
        {"codes", 0, "code;warehouse;goods\nQ;1;0\n", 2, "the goods \"0\" is not a goods number from 1 to 32767"},
        {"codes", 0, "code;warehouse;goods\nQ;x;1\n", 2, "the warehouse \"x\" is not a warehouse number from 0 to 999"},
        {"codes", 0, "code;warehouse;goods\nAbc;1;1\n", 2, "the code \"Abc\" is already a code of warehouse 1"},
        {"codes", 0, "code;warehouse;goods\nQ;1;1\nq;1;1\n", 3, "the code \"q\" repeats line 2"},
        {"codes", 0, "code;warehouse;goods\n;1;1\n", 2, "empty code"},
        {"codes", 0, "code;warehouse;goods\n" + std::string(140, 'C') + ";1;1\n", 2,
         "the code is longer than 139 bytes in the host's letters"},
    };
    for (const Case& c : cases) {
        std::string path = Csv(c.csv);
        std::string expected = c.line == 0 ? c.reason : path + " line " + std::to_string(c.line) + ": " + c.reason;
        EXPECT_EQ(Load(c.what, c.warehouse, path), expected) << c.csv;
        // Compared after each case and not just at the end, so the message names the CSV text that
        // changed a table. EXPECT_TRUE keeps the binary contents of the files out of the output.
        EXPECT_TRUE(Files() == before) << "a refused file changed the tables: " << c.csv;
    }
    // A file that cannot be opened is named by its path, without a line number.
    EXPECT_EQ(Load("goods", 1, data_dir.string() + "/no-such.csv"),
              data_dir.string() + "/no-such.csv: cannot be opened");
    // The name of the table is what is refused here: the file holds a valid goods header, and the
    // answer lists the names a load takes.
    EXPECT_EQ(Load("prices", 1, Csv(G)), "nothing to load as 'prices' (warehouses, goods, codes)");
    EXPECT_TRUE(Files() == before);
}

TEST_F(DataCommands, RefusalsNameCrLineEndsAndBadUtf8AndNeverEchoRawBytes) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    const auto before = Files();
    const std::string G = kGoodsHeader;
    // The header without its line feed, so that a case can put a CR straight after it.
    const std::string H = "code;name;unit;vat;net;gross;group;category";
    struct Case {
        std::string csv;
        int line;
        std::string reason;
    } cases[] = {
        // CR alone as the line end: the whole file would read as its header.
        {H + "\rN2;b;szt;23;1;1;0;0\r", 1, "CR line ends are not supported"},
        {H + "\rN2;b;szt;23;1;1;0;0", 1, "CR line ends are not supported"},
        {G + "N2;b;szt;23;1;1;0;0\rN3;c;szt;23;1;1;0;0\n", 2, "CR line ends are not supported"},
        // Forms a lenient decoder takes for letters are not UTF-8.
        {G + "N2;a\xED\xA0\x80;szt;23;1;1;0;0\n", 2, "the name is not UTF-8"},      // a surrogate
        {G + "N2;a\xE0\x80\xAF;szt;23;1;1;0;0\n", 2, "the name is not UTF-8"},      // overlong '/'
        {G + "N2;a\xF0\x80\x80\xAF;szt;23;1;1;0;0\n", 2, "the name is not UTF-8"},  // overlong '/'
        {G + "N2;a\xF4\x90\x80\x80;szt;23;1;1;0;0\n", 2, "the name is not UTF-8"},  // past U+10FFFF
        {G + "N2;a\xC2\x85"
             "b;szt;23;1;1;0;0\n",
         2, "control character in the name"},  // C1 NEL
        // What a reason quotes shows bytes that are not UTF-8 and control characters escaped.
        {G + "N2;b;szt;23;\xFF"
             "1;1;0;0\n",
         2, "the net price \"\\xFF1\" is not a price"},
        {G + "N2;b;szt;2\xC2\x9B"
             "3;1;1;0;0\n",
         2, "unknown VAT rate \"2\\u009B3\""},
        {G + "N2;b;szt;23;1;1;\x1B[1m;0\n", 2, "the group \"\\x1B[1m\" is not a number from 0 to 32767"},
        {G + "N2;b;szt;23;1;" + Repeat("\xE9", 50) + ";0;0\n", 2,
         "the gross price \"" + Repeat("\\xE9", 40) + "...\" is not a price"},
        {G + "N2;b;szt;23;1;" + Repeat("\xC5\x82", 30) + ";0;0\n", 2,
         "the gross price \"" + Repeat("ł", 20) + "...\" is not a price"},
    };
    for (const Case& c : cases) {
        std::string path = Csv(c.csv);
        EXPECT_EQ(Load("goods", 1, path), path + " line " + std::to_string(c.line) + ": " + c.reason) << c.csv;
        EXPECT_TRUE(Files() == before) << "a refused file changed the tables: " << c.csv;
    }
    // The path is echoed too, so its control character and its stray byte must come out escaped in
    // the same way. No such file exists, which makes this the reason that names it.
    EXPECT_EQ(Load("goods", 1, data_dir.string() + "/\x01\xFF.csv"),
              data_dir.string() + "/\\x01\\xFF.csv: cannot be opened");
    EXPECT_EQ(Load("pr\x85ices", 1, Csv(G)), "nothing to load as 'pr\\x85ices' (warehouses, goods, codes)");
    // Starts as true, so the false expected below can only come from the dump.
    bool ok = true;
    EXPECT_EQ(Dump("\x9B"
                   "2J",
                   0, &ok),
              "nothing to dump as '\\x9B2J' (warehouses, goods, codes, price-lists, price-list, journal)");
    EXPECT_FALSE(ok);
}

// Compares whole records, so a wrong offset, a leftover byte or a wrong padding fails the test as
// well as a wrong value.
TEST_F(DataCommands, GoodsRowBecomesTheHostRecordByteForByte) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(4, "Sklep")});
    int loaded = 0;
    // The first row joins what the reader has to undo: a separator inside quotes, doubled quotes,
    // a decimal comma beside a decimal point, and a VAT rate given as letters. "zw" is stored as
    // code 5, "8" as code 2.
    ASSERT_EQ(Load("goods", 4,
                   Csv(std::string(kGoodsHeader) + "\"ŁÓD;Ź-1\";\"Mąka \"\"pszenna\"\"\";kg;zw;12,99;13.6399;12;345\n" +
                       // The field's width counts the host's letters: one byte each.
                       "Q;" + Repeat("ą", 120) + ";szt;8;0;0;0;0\n"),
                   &loaded),
              "");
    EXPECT_EQ(loaded, 2);
    auto goods = tables::ReadGoods(data_dir, 4);
    ASSERT_EQ(goods.size(), 2u);
    // The code is 6 bytes in the host's letters, with Ł as 9C, Ó as A3 and Ź as A0. 12,99 becomes
    // 129900 and 13.6399 becomes 136399. Numbering starts at 1 in a warehouse without goods.
    EXPECT_EQ(goods[0], GoodsRecord(1,
                                    "\x9C\xA3"
                                    "D;\xA0-1",
                                    "M\x86ka \"pszenna\"", "kg", 5, 129900.0, 136399.0, 12, 345));
    // 120 letters are 240 bytes in the CSV file but 120 in the record, which is the widest name
    // allowed; the refusal test shows that 121 do not fit.
    EXPECT_EQ(goods[1], GoodsRecord(2, "Q", std::string(120, '\x86'), "szt", 2, 0.0, 0.0, 0, 0));
}

// The comparison is exact, without a tolerance. Scaled prices are whole numbers, and a double
// holds the largest of them, 999999999999, without loss, while a fraction such as 4.35 has no
// exact binary form and could land beside the whole number if it were multiplied.
TEST_F(DataCommands, PricesAreTheirDecimalDigitsTimes10000Exactly) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    struct Case {
        const char* text;
        double scaled;
    } cases[] = {
        {"12.99", 129900.0}, {"12,99", 129900.0},
        {"0.0001", 1.0},     {"0", 0.0},
        {"007,5", 75000.0},  {"1.1", 11000.0},
        {"0.29", 2900.0},    {"99999999.9999", 999999999999.0},
        {"4.35", 43500.0},   {"1234567.8901", 12345678901.0},
    };
    std::string csv = kGoodsHeader;
    // Numbers the codes P1, P2 and so on, since a code repeated within the file would refuse the
    // load.
    int n = 0;
    for (const Case& c : cases)
        csv += "P" + std::to_string(++n) + ";x;szt;23;" + c.text + ";" + c.text + ";0;0\n";
    ASSERT_EQ(Load("goods", 1, Csv(csv)), "");
    auto goods = tables::ReadGoods(data_dir, 1);
    // Must hold before the loop, which uses one index for the stored goods and for the cases; the
    // load keeps the order of the rows.
    ASSERT_EQ(goods.size(), std::size(cases));
    for (std::size_t i = 0; i < goods.size(); ++i) {
        // The same text went into both price columns, so each is read at its own offset and must
        // give the same number.
        EXPECT_EQ(glavro::RecordDouble(goods[i].data(), sdk::k9::kNet), cases[i].scaled) << cases[i].text;
        EXPECT_EQ(glavro::RecordDouble(goods[i].data(), sdk::k9::kGross), cases[i].scaled) << cases[i].text;
    }
}

// New goods are numbered from the highest number present, not from the count of records: after 1
// and 7 come 8 and 9, where counting would give 3. The records already there stay first and
// unchanged.
TEST_F(DataCommands, LoadsAppendAndContinueTheGoodsNumbers) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    const std::vector<Record> old = {tables::Goods(1, "A", "Jeden"), tables::Goods(7, "B", "Siedem")};
    tables::WriteGoods(data_dir, 1, old);
    int loaded = 0;
    // Without group and category; a BOM, CR LF and line ends after the last row.
    ASSERT_EQ(Load("goods", 1,
                   Csv("\xEF\xBB\xBF"
                       "code;name;unit;vat;net;gross\r\nC;c;szt;8;1;2\r\nD;d;szt;0;3;4\r\n\r\n"),
                   &loaded),
              "");
    // Two rows, although a blank line follows them: blank lines at the end of the file are passed
    // over, while one between rows is refused as an empty line.
    EXPECT_EQ(loaded, 2);
    auto goods = tables::ReadGoods(data_dir, 1);
    ASSERT_EQ(goods.size(), 4u);
    EXPECT_EQ(goods[0], old[0]);
    EXPECT_EQ(goods[1], old[1]);
    // The columns missing from the header are stored as 0. The VAT text "8" gives code 2 and "0"
    // gives code 4, and a whole price is scaled like the others, 1 to 10000.
    EXPECT_EQ(goods[2], GoodsRecord(8, "C", "c", "szt", 2, 10000.0, 20000.0, 0, 0));
    EXPECT_EQ(goods[3], GoodsRecord(9, "D", "d", "szt", 4, 30000.0, 40000.0, 0, 0));

    // The header may also end after group, leaving just category out. The rate may be written with
    // its percent sign: "23 %" gives code 1. The numbering goes on from the load before, so this
    // row becomes goods 10.
    ASSERT_EQ(Load("goods", 1, Csv("code;name;unit;vat;net;gross;group\nE;e;szt;23 %;5;6;3\n"), &loaded), "");
    EXPECT_EQ(loaded, 1);
    goods = tables::ReadGoods(data_dir, 1);
    ASSERT_EQ(goods.size(), 5u);
    EXPECT_EQ(goods[4], GoodsRecord(10, "E", "e", "szt", 1, 50000.0, 60000.0, 3, 0));
}

// The limit is on the number, not on how many records there are: a single record numbered 32766
// leaves room for one more. The number is stored as a signed short, whose largest value is 32767.
TEST_F(DataCommands, AWarehouseNeverPasses32767Goods) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    tables::WriteGoods(data_dir, 1, {tables::Goods(32766, "A")});
    std::string path = Csv(std::string(kGoodsHeader) + "B;b;szt;23;1;1;0;0\nC;c;szt;23;1;1;0;0\n");
    EXPECT_EQ(Load("goods", 1, path), path + " line 3: warehouse 1 would pass 32767 goods");
    EXPECT_EQ(tables::ReadGoods(data_dir, 1).size(), 1u);

    // With B alone the same load succeeds and takes the last number, so the limit itself is still
    // allowed.
    ASSERT_EQ(Load("goods", 1, Csv(std::string(kGoodsHeader) + "B;b;szt;23;1;1;0;0\n")), "");
    auto goods = tables::ReadGoods(data_dir, 1);
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(glavro::RecordShort(goods[1].data(), sdk::k9::kGoodsNumber), 32767);
}

// Defining a warehouse makes the files it lacks and leaves those it has. Warehouse 3 already has
// goods and a code before it is defined, and both must survive; warehouse 0 has nothing and gets
// an empty goods table.
TEST_F(DataCommands, NewWarehousesGetTheFilesThePluginReadsAndKeepWhatIsThere) {
    tables::WriteCodes(data_dir, {tables::Code("XYZ", 3, 1)});
    tables::WriteGoods(data_dir, 3, {tables::Goods(1, "A")});
    int loaded = 0;
    ASSERT_EQ(Load("warehouses", 0, Csv("number;name\n0;Zero\n3;\"Łódź; Piotrkowska\"\n"), &loaded), "");
    EXPECT_EQ(loaded, 2);
    EXPECT_TRUE(tables::ReadGoods(data_dir, 0).empty());
    EXPECT_EQ(tables::ReadGoods(data_dir, 3).size(), 1u);
    EXPECT_EQ(tables::ReadTable(data_dir, sdk::kTableCodes), std::vector<Record>{tables::Code("XYZ", 3, 1)});
    // The records stand in the order of the rows. The name in quotes keeps its semicolon and is
    // stored in the host's letters, one byte for each of Ł, ó and ź.
    EXPECT_EQ(tables::ReadTable(data_dir, sdk::kTableWarehouses),
              (std::vector<Record>{tables::Warehouse(0, "Zero"), tables::Warehouse(3,
                                                                                   "\x9C\xA2"
                                                                                   "d\xA6; Piotrkowska")}));

    // A second shop directory: the code table is made when missing.
    fs::remove(tables::FileOf(data_dir, sdk::kTableCodes));
    ASSERT_EQ(Load("warehouses", 0, Csv("number;name\n5;Pięć\n")), "");
    EXPECT_TRUE(tables::ReadTable(data_dir, sdk::kTableCodes).empty());
    // Tables are written through a file with this suffix, which must be gone once the load has
    // succeeded.
    EXPECT_FALSE(fs::exists(data_dir / "warehouses.tab.tmp"));
}

TEST_F(DataCommands, ATableThatCannotBeWrittenTakesBackTheNewFiles) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    // Has to be taken before the folder below is made, since Files() would list the folder too.
    const auto before = Files();
    // A folder where the table's .tmp file would go: the write fails.
    fs::create_directory(data_dir / "warehouses.tab.tmp");
    EXPECT_EQ(Load("warehouses", 0, Csv("number;name\n5;Nowy\n")), "warehouses.tab cannot be written");
    // The folder goes before the comparison for the same reason: its name would count as a
    // difference even if the load had taken back all it made.
    fs::remove(data_dir / "warehouses.tab.tmp");
    EXPECT_TRUE(Files() == before) << "the new warehouse's goods file or the code table stayed";
}

// A load reads more than the table it adds to: goods also need the warehouses and the codes. The
// cases break one of these files at a time and expect the reason to name that file, not the CSV
// file.
TEST_F(DataCommands, AnUnreadableTableRefusesTheLoadByItsName) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(2, "Hurt")});
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "B")});
    tables::WriteCodes(data_dir, {});
    struct Case {
        // For goods the variant is the number of the warehouse whose file is meant; the tables
        // with a single file use 0.
        int table, variant;  // the file made unreadable
        const char* what;
        int warehouse;
        std::string csv;
        std::string reason;
    } cases[] = {
        {sdk::kTableWarehouses, 0, "goods", 1, kGoodsHeader, "warehouses.tab has no table header (short file)"},
        {sdk::kTableWarehouses, 0, "warehouses", 0, "number;name\n", "warehouses.tab has no table header (short file)"},
        {sdk::kTableGoods, 1, "goods", 1, kGoodsHeader, "MMM001.MGR has no table header (short file)"},
        {sdk::kTableCodes, 0, "goods", 1, kGoodsHeader, "codes.tab has no table header (short file)"},
        {sdk::kTableCodes, 0, "codes", 0, "code;warehouse;goods\n", "codes.tab has no table header (short file)"},
        // Read when a row first names the warehouse: no line, the file's name.
        {sdk::kTableGoods, 2, "codes", 0, "code;warehouse;goods\nQ;1;1\nR;2;1\n",
         "MMM002.MGR has no table header (short file)"},
    };
    for (const Case& c : cases) {
        const fs::path file = tables::FileOf(data_dir, c.table, c.variant);
        // Kept so that the end of the loop can put the file back; otherwise a later case could be
        // refused for the file an earlier one broke.
        const std::string kept = testpaths::ReadFile(file);
        // Four bytes are too few for a table header, so the file counts as short whatever they
        // are.
        testpaths::WriteFile(file, "GLTB");
        // Taken with the broken file in place: a refused load must leave that file as it is too,
        // neither repaired nor replaced.
        const auto before = Files();
        EXPECT_EQ(Load(c.what, c.warehouse, Csv(c.csv)), c.reason) << c.what << " " << file;
        EXPECT_TRUE(Files() == before) << c.what << " " << file;
        testpaths::WriteFile(file, kept);
    }
}

TEST_F(DataCommands, DumpsListTheTablesAsCsv) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep \"Pod Lip\x86\"")});
    // Goods come before codes, because a code row is refused unless its warehouse has the goods it
    // names; this row becomes goods 1.
    ASSERT_EQ(Load("goods", 1, Csv(std::string(kGoodsHeader) + "\"K;1\";Żurek;l;5;0.0001;1234.5;2;3\n")), "");
    ASSERT_EQ(Load("codes", 0, Csv("code;warehouse;goods\nżur;1;1\n")), "");
    // Dumped prices have at least two decimals and as many as four: 1234.5 comes back as 1234.50
    // and 0.0001 in full. The VAT columns show the stored code, 3 for the rate 5, and a field is
    // quoted when it holds a separator.
    EXPECT_EQ(Dump("goods", 1),
              "goods;code;name;unit;vat1;vat2;net;gross;group;category\n1;\"K;1\";Żurek;l;3;3;0.0001;1234.50;2;3\n");
    EXPECT_EQ(Dump("codes", 0), "code;warehouse;goods\nżur;1;1\n");
    // A name with quotes is wrapped in quotes and its own are doubled, and the byte 86 comes out
    // as the UTF-8 letter ą.
    EXPECT_EQ(Dump("warehouses", 0), "number;name\n1;\"Sklep \"\"Pod Lipą\"\"\"\n");
    // There is no journal yet, so the dump gives its header alone and does not fail.
    EXPECT_EQ(Dump("journal", 0), "warehouse;goods;code;old net;old gross;new net;new gross;description\n");
    testpaths::WriteFile(data_dir / glavro::kJournalFile,
                         "warehouse;goods;code;old net;old gross;new net;new gross;"
                         "description\r\n1;1;K;1.00;2.00;3.00;4.00;x\r\n");
    // An existing journal is passed on byte for byte; its CR LF line ends stay, unlike the tables,
    // which are written out anew with line feeds.
    EXPECT_EQ(Dump("journal", 0), testpaths::ReadFile(data_dir / glavro::kJournalFile));

    bool ok = true;
    EXPECT_EQ(Dump("goods", 2, &ok), "warehouse 2 is not defined in warehouses.tab");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Dump("prices", 0, &ok),
              "nothing to dump as 'prices' (warehouses, goods, codes, price-lists, price-list, journal)");
    EXPECT_FALSE(ok);
    testpaths::WriteFile(tables::FileOf(data_dir, sdk::kTableCodes), "not a table");
    EXPECT_EQ(Dump("codes", 0, &ok), "codes.tab has no table header (short file)");
    EXPECT_FALSE(ok);
}

// A shop without records is no error. Warehouses and codes are dumped before anything is defined;
// for goods the warehouse has to be defined first, as an undefined one is refused.
TEST_F(DataCommands, DumpsOfAnEmptyShopAreTheirHeaders) {
    EXPECT_EQ(Dump("warehouses", 0), "number;name\n");
    EXPECT_EQ(Dump("codes", 0), "code;warehouse;goods\n");
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    EXPECT_EQ(Dump("goods", 1), "goods;code;name;unit;vat1;vat2;net;gross;group;category\n");
}

// The README's table of a column list, as the list gives it.
std::string ReadmeTable(const glavro::ColumnList& list) {
    // The list must name a table that TableByNumber knows, since its result is used without a test
    // for null.
    const glavro::TableInfo& row = *glavro::TableByNumber(list.table);
    std::string out = "Table " + std::to_string(list.table) + ", " + row.shown + " (" +
                      std::to_string(row.record_size) +
                      "-byte records):\n\n| column | offset | kind | bytes | range | load file |\n"
                      "|---|---|---|---|---|---|\n";
    for (const glavro::Column& c : list.columns) {
        std::string kind = glavro::KindName(c.kind);
        if (c.flags & glavro::kNotEmpty)
            kind += ", not empty";
        std::string range = std::to_string(c.lo) + " … " + std::to_string(c.hi);
        // One byte of the field is left for the closing NUL, so a field 10 bytes wide is shown as
        // "at most 9 bytes".
        if (c.kind == glavro::ColumnKind::kText)
            range = "at most " + std::to_string(c.width - 1) + " bytes";
        // The bounds are whole numbers, so the decimals are added to the upper one as nines: with
        // 4 decimals, 99999999 becomes 99999999.9999.
        if (c.kind == glavro::ColumnKind::kPrice)
            range += "." + std::string(glavro::kPriceDecimals, '9');
        // Bounds say nothing about a VAT rate, so the range is replaced by the accepted texts with
        // their codes, such as `8` 2. The test for an empty range keeps a comma from coming before
        // the first.
        if (c.kind == glavro::ColumnKind::kVat) {
            range.clear();
            for (const glavro::Vat& v : glavro::kVatTable)
                range += (range.empty() ? "`" : ", `") + std::string(v.text) + "` " + std::to_string(v.code);
        }
        // A column without a name in the load file is filled by someone else: by the load itself
        // if the table can be loaded, by the plug-in if not.
        std::string load = c.load                     ? "`" + std::string(c.load) + "`"
                           : glavro::IsLoadable(list) ? "given by the load"
                                                      : "made by the plug-in";
        if (c.flags & glavro::kOptional)
            load += ", may be left out";
        // A column of the file's number lies in no record.
        bool in_record = c.kind != glavro::ColumnKind::kVariant;
        out += "| `" + std::string(c.name) + "` | " + (in_record ? std::to_string(c.offset) : "—") + " | " + kind +
               " | " + (in_record ? std::to_string(c.width) : "—") + " | " + range + " | " + load + " |\n";
    }
    return out;
}

// The search is for the exact text, so a change to a column list, to a heading or even to a space
// fails until the README has the same table; the message prints the text it needs.
TEST(DataCommandsReadme, ShowsEachTableAsItsColumnList) {
    const fs::path readme = fs::path(VELMORAN_SOURCE_DIR) / "hostsim" / "README.md";
    const std::string text = testpaths::ReadFile(readme);
    // Stops here when the file is missing, so the failure names the README once and not once for
    // each table.
    ASSERT_FALSE(text.empty()) << readme << " cannot be read";
    for (const glavro::ColumnList& list : glavro::kColumnLists)
        EXPECT_NE(text.find(ReadmeTable(list)), std::string::npos)
            << "hostsim/README.md (Data commands) lacks the table of its column list:\n"
            << ReadmeTable(list);
}

}  // namespace
