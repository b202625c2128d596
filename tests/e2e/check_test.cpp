//===- check_test.cpp - The price-file check ------------------------------===//
//
// check FILE...: what the import would make of a price file, by line, from a
// table of files each with its report; with a shop, the plug-in's own import
// on a scratch copy, the prices it moves and the threshold; the shop and
// the files stay as they were.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "shop_setup.h"

namespace fs = std::filesystem;

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text, or
// equals it, is not matched again and the loop ends. The searched text must not be empty: it would
// be found at every position and the loop would never finish.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The check's report with the file's path named NAME, its file name NAME.txt.
std::string Report(const GlavroRun& r, const std::string& path, const std::string& name) {
    // The heading's whole path goes first. If the bare file name were replaced before it, the tail
    // of the path could change and the path would no longer match.
    std::string out = Replaced(r.out, "check: " + path + "\n", "check: " + name + "\n");
    // This second pass covers the places where only the file name is quoted, such as "Wczytano
    // plik: good.txt", so the tables can spell every file as NAME.txt whatever name it has on
    // disk.
    return Replaced(out, Utf8(fs::path(Wide(path)).filename()), name + ".txt");
}

// One row of a table: the name serves as the stem of the file, as the trace label and as the
// heading in the expected report, so it must be usable in a file name.
struct Case {
    const char* name;
    // The file's raw content, written and compared byte for byte; a std::string can also hold a
    // NUL, which the "lines" case needs.
    std::string bytes;
    // The exit code: in these tables 0 goes with "imported whole", 10 with "not imported as
    // written" and 11 with an import whose prices move past the threshold.
    int status;
    std::string report;  // after "check: NAME\n"
};

// Runs check on each case's file (beside dir), with the arguments before it.
void CheckTable(const fs::path& dir, const std::vector<std::string>& before, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = shop::Beside(dir, std::string(c.name) + ".txt", c.bytes);
        std::vector<std::string> args = before;
        // Options come before the command word, so what the caller passes is put in front of
        // "check".
        args.insert(args.end(), {"check", path});
        GlavroRun r = RunGlavro(dir, args);
        // The whole report is compared, not parts of it, so an added, missing or reordered line
        // fails the case.
        EXPECT_EQ(Report(r, path, c.name), "check: " + std::string(c.name) + "\n" + c.report) << r.err;
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        // Read back after the run, because the check may only read the file it reports on.
        EXPECT_EQ(testpaths::ReadFile(fs::path(Wide(path))), c.bytes) << "the file is changed";
    }
}

const std::string kHead = "TypPolskichLiter:WIN1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana\r\n";

// Ends each line with CRLF, the last one too. A case that needs a file without a final line end
// appends that line by hand, as "lines" does.
std::string Items(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += "Linia:" + l + "\r\n";
    return text;
}

// Stops right before the outcome, which each case adds. A report has this line only when a command
// takes the document type; "header" loses its type and goes straight to the verdict.
const std::string kEmptyShop = "  the plug-in on a scratch copy of an empty shop: ";

// The shop is empty, so the plug-in recognises 0 goods in each file, and that alone does not spoil
// the verdict: "good" still counts as imported whole. The other files each hold something the
// import would drop, change or misread. In "header" the byte-order mark and the blank before the
// colon keep two keys from matching, so the document type stays empty and nothing is tried on a
// scratch copy.
TEST(Check, WithoutAShopReportsWhatTheFileWouldLoseByLine) {
    // Some limits in numbers. In "fields" the third item has Nazwa, JM twice each, then
    // Asortyment, VAT and Kod, which makes 7, so CenaSp as the 8th is lost and the item has no
    // price. In "codes" 59000010000281234 has 17 characters, one more than is kept, and kod-1
    // repeats KOD-1 because case does not count. In "lines" the length 40 is given because the
    // string would otherwise end at its NUL: 29 bytes before it, the NUL, and 10 after.
    std::vector<Case> cases = {
        {"good",
         kHead + Items({"Nazwa{M\xB9ka}Kod{KOD-1}VAT{5}JM{kg}CenaSp{b2.99}",
                        "Nazwa{CI\xCA\xAFKI}Kod{KOD-2}VAT{5}CenaSp{n3.80}"}),
         0,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 2 item lines\n" + kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: good.txt; rozpoznano: 0 z 2 towarów\n"
             "  verdict: imported whole\n"},
        {"utf8", kHead + Items({"Nazwa{Mąka pszenna}Kod{KOD-1}VAT{5}CenaSp{b2.99}"}), 10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 1 item line\n"
         "  line 4: UTF-8 text in a file read as Windows-1250: Mąka would be garbled\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: utf8.txt; rozpoznano: 0 z 1 towarów\n"
             "  verdict: not imported as written\n"},
        {"header",
         "\xEF\xBB\xBFTypPolskichLiter:WIN1250\r\nTypDok :HZC_ZMIANA\r\nCzas:08:00\r\nData:jutro\r\n" +
             Items({"Kod{KOD-1}VAT{5}CenaSp{b2.99}"}),
         10,
         "  document type '': no command takes it; 1 item line\n"
         "  line 1: the header line matches no key (a byte-order mark before the key): TypPolskichLiter is not set\n"
         "  line 2: the header line matches no key (a blank before the colon): TypDok is not set\n"
         "  line 3: the header line matches no key: 'Czas' is no key of the format; ignored (remark)\n"
         "  line 4: Data 'jutro' is no date the host reads: it is left empty\n"
         "  verdict: not imported as written\n"},
        {"fields",
         kHead +
             Items({"Kod{KOD-1} VAT{5}CenaSp{b2.99}", "Kod{KOD-2}Cena{3.99}CenaSp{b3.99}",
                    "Nazwa{a}Nazwa{b}JM{c}JM{d}Asortyment{e}VAT{5}Kod{KOD-3}CenaSp{b1.00}", "Kod{KOD-4}CenaSp{b1.00"}),
         10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 4 item lines\n"
         "  line 4: the field ' VAT{5}' is not read (a blank before the field's name)\n"
         "  line 5: the field 'Cena{3.99}' is not read (no field of the format)\n"
         "  line 6: Nazwa{} is given again: the later value counts (remark)\n"
         "  line 6: JM{} is given again: the later value counts (remark)\n"
         "  line 6: the fields after the 7th are not read: 'CenaSp{b1.00}'\n"
         "  line 6: no price: the item is not priced\n"
         "  line 7: 'CenaSp{b1.00' has no closing brace: not read\n"
         "  line 7: no price: the item is not priced\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: fields.txt; rozpoznano: 0 z 4 towarów\n"
             "  verdict: not imported as written\n"},
        {"prices",
         kHead +
             Items({"Kod{A}VAT{5}CenaSp{b0}", "Kod{B}VAT{5}CenaSp{b-1.50}", "Kod{C}VAT{5}CenaSp{b12,99}",
                    "Kod{D}VAT{5}CenaSp{b1,000.00}", "Kod{E}VAT{5}CenaSp{bdwa}", "Kod{F}VAT{5}CenaSp{b1.999}",
                    "Kod{G}VAT{5}CenaSp{b300000}", "Kod{H}VAT{5}CenaSp{n}", "Kod{I}VAT{5}CenaSp{b1.50}CenaSp{n1.40}"}),
         10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 9 item lines\n"
         "  line 4: the price '0' is 0 or less: not priced\n"
         "  line 5: the price '-1.50' is 0 or less: not priced\n"
         "  line 6: the price '12,99' has a comma where a point is meant: read as 12.99\n"
         "  line 7: the price '1,000.00' has a comma where a point is meant: not priced\n"
         "  line 8: the price 'dwa' is not a number: not priced\n"
         "  line 9: the price '1.999' is changed: read as 2.00\n"
         "  line 10: the price '300000' is too large for the host: not priced\n"
         "  line 11: no price: the item is not priced\n"
         "  line 12: both prices: the gross one counts, CenaSp{n1.40} is not read (remark)\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: prices.txt; rozpoznano: 0 z 9 towarów\n"
             "  verdict: not imported as written\n"},
        {"vat",
         kHead + Items({"Kod{KOD-1}VAT{7}CenaSp{b2.99}", "Kod{KOD-2}VAT{23 %}CenaSp{n1.00}",
                        "Kod{KOD-3}VAT{22}CenaSp{n1.00}", "Kod{KOD-4}VAT{zero}CenaSp{b0}"}),
         10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 4 item lines\n"
         "  line 4: the VAT rate '7' is not one the host knows: the other price would be computed as 2.99 net from "
         "2.99 gross\n"
         "  line 6: the VAT rate '22' is not one the host knows: the other price would be computed as 1.00 gross "
         "from 1.00 net\n"
         "  line 7: the VAT rate 'zero' is not one the host knows\n"
         "  line 7: the price '0' is 0 or less: not priced\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: vat.txt; rozpoznano: 0 z 4 towarów\n"
             "  verdict: not imported as written\n"},
        {"vat-alone", kHead + Items({"Kod{KOD-1}VAT{7 %}JM{kg}CenaSp{n2.99}"}), 10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 1 item line\n"
         "  line 4: the VAT rate '7 %' is not one the host knows: the other price would be computed as 2.99 gross "
         "from 2.99 net\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: vat-alone.txt; rozpoznano: 0 z 1 towarów\n"
             "  verdict: not imported as written\n"},
        {"lines",
         kHead +
             Items({"Kod{KOD-1}VAT{5}CenaSp{b2.99}Nazwa{" + std::string(1100, 'x') + "}",
                    std::string("Kod{KOD-2}VAT{5}CenaSp{b3.99}\0Kod{KOD-3}", 40)}) +
             "Linia:Kod{KOD-4}VAT{5}CenaSp{b4.99}",
         10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 3 item lines\n"
         "  line 4: longer than 1022 bytes and its line end: the rest of the line is not read\n"
         "  line 4: 'Nazwa{xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' has no closing brace: not read\n"
         "  line 5: a NUL byte: the rest of the line is not read\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: lines.txt; rozpoznano: 0 z 3 towarów\n"
             "  verdict: not imported as written\n"},
        {"codes",
         kHead + Items({"Kod{KOD-1}VAT{5}CenaSp{b1.00}", "Kod{59000010000281234}VAT{5}CenaSp{b1.00}",
                        "Kod{K\x80}VAT{5}CenaSp{b1.00}", "Kod{kod-1}VAT{5}CenaSp{b1.10}", "VAT{5}CenaSp{b1.00}"}),
         10,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 5 item lines\n"
         "  line 5: the code '59000010000281234' is longer than the host keeps (16 characters): the item is not "
         "priced\n"
         "  line 6: the code 'K\\x80' has letters the host cannot spell: the item is not priced\n"
         "  line 7: the code 'kod-1' again (first on line 4): the goods get the later price\n"
         "  line 8: no code: the item cannot be recognised\n" +
             kEmptyShop +
             "the file is archived\n"
             "  the plug-in says: Kod towaru 5900001000028123 jest dłuższy niż 16 znaków: towar pominięto!\n"
             "  the plug-in says: Kodu towaru K? nie da się zapisać literami programu: towar pominięto!\n"
             "  the plug-in says: Wczytano plik: codes.txt; rozpoznano: 0 z 5 towarów\n"
             "  verdict: not imported as written\n"},
    };
    // These arguments precede "check" in every run of the table; the test with a shop passes none
    // and expects the other wording.
    CheckTable(testpaths::FreshDir("check-alone"), {"--data", ""}, cases);
}

// The counterpart of kEmptyShop for runs on a real shop; again it appears only when the document
// type is taken.
const std::string kShop = "  the plug-in on a scratch copy of the shop: ";

// The two-goods shop of the end-to-end tests with a further code ALT-1 of
// KOD-1, its plug-in reading ceny.
fs::path Shop(const char* name) {
    auto dir = testpaths::FreshDir(name);
    shop::SetUp(dir);
    // ALT-1 points at goods 1 of warehouse 1, so this comes after SetUp. EXPECT is used because
    // ASSERT macros need a function returning void; after a failure here the test still runs on.
    EXPECT_EQ(RunGlavro(dir, {"load-codes", shop::Beside(dir, "c.csv", "code;warehouse;goods\nALT-1;1;1\n")}).exit_code,
              0);
    // Names ceny as the input directory without creating it, which lets a test see whether the
    // check does. Warehouse 1 is the one selected for the import.
    EXPECT_EQ(RunGlavro(dir, {"config", "set", "katalog=" + Utf8(dir / "ceny"), "magazyny=1"}).exit_code, 0);
    return dir;
}

TEST(Check, WithAShopReportsTheImportAndThePricesItMoves) {
    // A promotion makes price-list items instead of moving prices, so its report has no count of
    // prices up or down.
    const std::string promotion =
        "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja\r\nData:2026-12-01\r\nData2:2026-12-31\r\n" +
        Items({"Kod{KOD-1}VAT{5}CenaSp{b2.49}", "Kod{KOD-2}VAT{5}CenaSp{b3.49}"});
    std::vector<Case> cases = {
        {"slip", shop::PriceChange("2.99", "399"), 11,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 2 item lines\n" + kShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: slip.txt; rozpoznano: 2 z 2 towarów\n"
             "  prices: 1 up, 0 down, 1 the same\n"
             "  the largest changes: KOD-2 3.99 -> 399.00 (+9900.0 %)\n"
             "  past the threshold of 50 %: KOD-2 3.99 -> 399.00 (+9900.0 %)\n"
             "  verdict: imported whole, but prices move past the threshold of 50 %\n"},
        {"unknown",
         kHead +
             Items({"Kod{alt-1}VAT{5}CenaSp{b2.49}", "Kod{KOD-9}VAT{5}CenaSp{b1.00}", "Kod{KOD-2}VAT{5}CenaSp{b4.19}"}),
         0,
         "  document type HZC_ZMIANA (a price change, taken by run 2); 3 item lines\n" + kShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: unknown.txt; rozpoznano: 2 z 3 towarów\n"
             "  1 code no selected warehouse knows: KOD-9\n"
             "  prices: 1 up, 1 down, 0 the same\n"
             "  the largest changes: KOD-1 2.99 -> 2.49 (-16.7 %), KOD-2 3.99 -> 4.19 (+5.0 %)\n"
             "  verdict: imported whole\n"},
        {"promotion", promotion, 0,
         "  document type HZC_PROMOCJA (a promotion, taken by run 3); 2 item lines\n" + kShop +
             "the file is archived\n"
             "  the plug-in says: Wczytano plik: promotion.txt; rozpoznano: 2 z 2 towarów\n"
             "  2 price-list items would be made\n"
             "  verdict: imported whole\n"},
        {"mixed",
         kHead + Items({"Kod{KOD-1}VAT{5}CenaSp{b2.49}"}) + "TypDok:HZC_PROMOCJA\r\n" +
             Items({"Kod{KOD-2}VAT{5}CenaSp{b3.49}"}),
         10,
         "  document type 'HZC_ZMIANA': no command takes it; 2 item lines\n"
         "  line 6: TypDok is now 'HZC_PROMOCJA', not 'HZC_ZMIANA': the import stops here and leaves the file in "
         "the input directory\n"
         "  verdict: not imported as written\n"},
    };
    auto dir = Shop("check-shop");
    // Taken after the setup and before the first check. The two names left out here must be left
    // out of the later listing too, or the comparison would fail on them.
    auto before = shop::Below(dir, {L"transcript.txt", L"glavro.lock"});
    CheckTable(dir, {}, cases);
    EXPECT_EQ(shop::Below(dir, {L"transcript.txt", L"glavro.lock"}), before) << "the shop is changed";
    EXPECT_FALSE(fs::exists(dir / "ceny")) << "the check made the input directory";
}

// Without the option the threshold is 50 %. KOD-1 going from 2.99 to 1.49 is -1.50 / 2.99, or
// -50.2 %: past 50 but within 51.
TEST(Check, TheThresholdIsASettingAndTheWorstFileGivesTheStatus) {
    auto dir = Shop("check-threshold");
    std::string slip = shop::Beside(dir, "slip.txt", shop::PriceChange("2.99", "399"));
    std::string cheaper = shop::Beside(dir, "cheaper.txt", shop::PriceChange("1.49", "3.99"));
    std::string empty = shop::Beside(dir, "empty.txt", "");
    // Goods with a price of 0 give no base for a percentage. ASSERT stops the test here, since the
    // run on unpriced.txt means nothing without them.
    ASSERT_EQ(RunGlavro(dir, {"load-goods", "1",
                              shop::Beside(dir, "g0.csv", "code;name;unit;vat;net;gross\nKOD-0;S\xC3\xB3l;kg;5;0;0\n")})
                  .exit_code,
              0);
    // A first price counts as past the threshold whatever its value, so even 100000, the highest
    // accepted, gives status 11 and "from none".
    std::string unpriced = shop::Beside(dir, "unpriced.txt", kHead + Items({"Kod{KOD-0}VAT{5}CenaSp{b1.99}"}));
    // With several files the worst status is not the highest number: slip and cheaper alone give
    // 11, and adding the empty file gives 10, since a file not imported outranks a large price
    // move.
    struct Run {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said;  // parts of the report
    } runs[] = {
        {{"check", cheaper}, 11, {"past the threshold of 50 %: KOD-1 2.99 -> 1.49 (-50.2 %)"}},
        {{"--threshold", "51", "check", cheaper}, 0, {"verdict: imported whole"}},
        {{"--threshold", "100000", "check", unpriced},
         11,
         {"past the threshold of 100000 %: KOD-0 0.00 -> 1.99 (from none)"}},
        {{"--threshold", "10000", "check", slip}, 0, {"KOD-2 3.99 -> 399.00 (+9900.0 %)", "imported whole\n"}},
        {{"check", slip, empty, cheaper},
         10,
         {"check: " + empty +
          "\n  document type '': no command takes it; 0 item lines\n"
          "  no item lines: the file would be archived and change nothing (remark)\n"
          "  verdict: not imported as written\n"}},
        {{"check", slip, cheaper}, 11, {"check: " + slip + "\n", "check: " + cheaper + "\n"}},
    };
    // The runs share one shop, so each relies on the earlier checks having left its prices alone.
    for (const Run& run : runs) {
        SCOPED_TRACE(run.args.size() > 2 ? run.args[run.args.size() - 1] : run.args.back());
        GlavroRun r = RunGlavro(dir, run.args);
        EXPECT_EQ(r.exit_code, run.status) << r.out << r.err;
        for (const std::string& part : run.said)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

// A refused command line ends with status 2 and a message on stderr, unlike a finding about a
// file, which is part of the report on stdout.
TEST(Check, RefusesWhatItCannotTry) {
    auto dir = testpaths::FreshDir("check-refused");
    ASSERT_EQ(RunGlavro(dir, {"init"}).exit_code, 0);
    // A sound price file, so that the refusals below come from the options or the shop and not
    // from its content.
    std::string file = shop::Beside(dir, "f.txt", shop::PriceChange("2.99", "3.99"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {{"check"}, 2, "glavro: check needs at least one price file"},
        {{"check", Utf8(dir / "none.txt")}, 2, "cannot be opened"},
        {{"--threshold", "0", "check", file}, 2, "--threshold needs a percentage from 1 to 100000, not '0'"},
        {{"--threshold", "20", "dump", "journal"}, 2, "--threshold goes with check only"},
    };
    for (const Case& c : cases) {
        GlavroRun r = RunGlavro(dir, c.args);
        EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // A shop whose plug-in names no input directory cannot import anything.
    GlavroRun r = RunGlavro(dir, {"check", file});
    // Not a refusal of the command: the file is still reported on, with status 10.
    EXPECT_EQ(r.exit_code, 10) << r.out << r.err;
    // Only the fixed start of the line is looked for; the reason after the colon is left open.
    EXPECT_NE(r.out.find("  the plug-in cannot be tried on the shop: "), std::string::npos) << r.out;
}

}  // namespace
