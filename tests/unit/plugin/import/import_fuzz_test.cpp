//===- import_fuzz_test.cpp - Hostile price files -------------------------===//
//
// Hostile price files: mutations of valid ones imported in-process against
// the real host. None may crash, fault the host's heap, write outside the
// goods the file names, write a price of 0 or below, or lose the file.
//
// A fixed seed and a bounded count here; VELMORAN_FUZZ_COUNT (and
// VELMORAN_FUZZ_SEED) in the environment run any number.
//
//===----------------------------------------------------------------------===//
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/OtworzPlik.h"
#include "hostsim/glavro/check_reader.h"
#include "import/CImpVelmoranCen.h"
#include "recognition/KodyTowarow.h"
#include "unit/import_fixture.h"

namespace fs = std::filesystem;

namespace {

using Rng = std::mt19937;

// An unset or empty variable gives the fallback. Text that does not start with a number reads as
// 0, so such a count runs no files and the tests fail at their closing counts.
long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// Draws from 0 to n - 1. With n of 0 nothing is drawn, as n - 1 would wrap to the largest size.
// Callers pass size() + 1 where the end of the text is also a valid place.
std::size_t Below(Rng& rng, std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

// The array is taken by reference so that its length N is deduced, which keeps each draw within
// the table when entries are added.
template <class T, std::size_t N>
const T& Pick(Rng& rng, const T (&items)[N]) {
    return items[Below(rng, N)];
}

// The goods of the shop: codes the files name, and one they never do.
const char* const kCodes[] = {"A1", "B2", "C3", "5900001000028"};
// Given to the last goods record. No base or table here spells it, so a change to that record
// fails the check made with Names.
const char kUntouched[] = "NIGDY";

// The bases differ in line ends, in headers and in type, so one mutation meets several shapes of
// file. The lower-case b2 stands for goods B2 and relies on codes matching whatever their letter
// case.
const char* const kBases[] = {
    "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny\r\nData:2026-12-18\r\nCzas:08:00\r\n"
    "Linia:Nazwa{Kawa}Kod{A1}VAT{23}JM{szt}CenaSp{b17.99}\r\n"
    "Linia:Nazwa{M\xB9ka}Kod{b2}VAT{5}JM{kg}CenaSp{n3.19}\r\n"
    "Linia:Kod{5900001000028}VAT{8}CenaSp{b4.99}\r\n",
    "TypDok:HZC_ZMIANA\nLinia:Kod{C3}CenaSp{b1.00}\nLinia:Kod{A1}VAT{zw}CenaSp{n2.50}\n",
    "TypDok:HZC_PROMOCJA\r\nLinia:Kod{A1}CenaSp{b1.00}\r\n",
};

// The entry "3\xA0" "00" is one string in two literals: a hex escape takes all hex digits after
// it, so written together it would read as \xA000, which does not fit a char.
const char* const kPrices[] = {
    "1e3",
    "1E+2",
    "-5",
    "+7",
    "1 000,00",
    "1,000.00",
    "12,99",
    " 12.99 ",
    "",
    "0",
    "-0",
    "0.00",
    ".5",
    "5.",
    "1.2.3",
    "99999999999999999999999999999999",
    "0x10",
    "nan",
    "inf",
    "1e400",
    "2147483647",
    "214748.3647",
    "1e-9",
    "\t3",
    "3\xA0"
    "00",
    "00000000000000000000000000001",
};

// This table and kTimes differ in length, yet Pick returns the same type from both, so one
// conditional expression can choose between them.
const char* const kDates[] = {
    "2026-12-18",      "18.12.2026", "20261218", "",
    "9999-99-99",      "2026-02-30", "-1",       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "2026/12/18 08:00"};
const char* const kTimes[] = {"08:00", "8:0",    "08:00:00", "25:61:61", "",
                              ":",     "::::::", "080000",   "-1:-1",    "0123456789012345678901234567890123456789"};

// Splits after each LF and keeps it with its line, so Joined(Lines(f)) gives f back byte for byte.
// "a\nb" becomes "a\n" and "b"; an empty text has no lines, and one with CR alone is a single
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // One past the LF, or the end of the text when none is left. Either way it lies beyond at,
        // so the loop ends.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// Any byte can come out, also NUL, LF and braces. A caller that needs the bytes to stay within one
// field must replace those itself.
std::string RandomBytes(Rng& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(Below(rng, 256));
    return s;
}

// Only the end of the line is supplied. Appended to a file that was cut short, the new item runs
// on from the unfinished last line.
std::string ItemLine(Rng& rng, const std::string& body) {
    (void)rng;
    return "Linia:" + body + "\r\n";
}

// Each mutation changes the file in one of the ways a damaged or hostile
// file differs from a good one.
using Mutation = std::function<void(Rng&, std::string&)>;
// Built once, at the first call. The tests choose by index, so adding, removing or reordering
// entries changes the files that a given seed produces.
const std::vector<Mutation>& Mutations() {
    static const std::vector<Mutation> all = {
        [](Rng& rng, std::string& f) { f.resize(Below(rng, f.size() + 1)); },  // cut anywhere
        [](Rng& rng, std::string& f) {                                         // a line of 1023, 1024 or 100,000 bytes
            // Lengths without the LF added below: 1022 makes a line of 1023 bytes with it, and
            // 1023 makes one of 1024.
            static const std::size_t lengths[] = {1022, 1023, 1024, 1025, 100000};
            std::size_t n = Pick(rng, lengths);
            std::string body = "Kod{A1}CenaSp{b" + std::string(n, '9') + "}";
            // The item text is always longer than n, so the cut falls among the nines and the
            // price has no closing brace. At n = 1022, 21 bytes of "Linia:Kod{A1}CenaSp{b" are
            // followed by 1001 nines.
            std::string line = Below(rng, 2) ? ("Linia:" + body).substr(0, n) : std::string(n, 'x');
            auto lines = Lines(f);
            // The + 1 lets the line also land after the last one. If that one has no LF, the two
            // join.
            lines.insert(lines.begin() + static_cast<long>(Below(rng, lines.size() + 1)), line + "\n");
            f = Joined(lines);
        },
        [](Rng& rng, std::string& f) {  // NUL and control bytes
            // One to four bytes, the number drawn once before the loop. Values below 32 include CR
            // and LF, so this can split lines too.
            for (int i = 0, n = 1 + static_cast<int>(Below(rng, 4)); i < n; ++i)
                f.insert(Below(rng, f.size() + 1), 1, static_cast<char>(Below(rng, 32)));
        },
        [](Rng& rng, std::string& f) {  // a brace left open, or doubled
            // Searching from a random offset lets later braces be hit as well as the first. When
            // none follows the offset, the file stays as it was.
            std::size_t at = f.find(Below(rng, 2) ? '}' : '{', Below(rng, f.size() + 1));
            if (at == std::string::npos)
                return;
            if (Below(rng, 2))
                f.erase(at, 1);
            else
                f.insert(at, 1, f[at]);
        },
        [](Rng& rng, std::string& f) {  // eight or more fields
            // Eight to fifteen fields, codes and prices mixed at random, so a line may repeat a
            // code or carry no price at all.
            std::string body;
            for (int i = 0, n = 8 + static_cast<int>(Below(rng, 8)); i < n; ++i)
                body += Below(rng, 2) ? "Kod{" + std::string(Pick(rng, kCodes)) + "}" : "CenaSp{b2.00}";
            f += ItemLine(rng, body);
        },
        [](Rng& rng, std::string& f) {  // unknown keys in headers and items
            // The unknown header goes ahead of the base's own. The random bytes in the item are
            // left raw, so a brace or LF among them may end the field or the line early.
            f.insert(0, "Nieznany:klucz\r\n");
            f += ItemLine(rng, "Xyz{1}Kod{C3}Abc{" + RandomBytes(rng, 5) + "}CenaSp{b3.30}");
        },
        [](Rng& rng, std::string& f) { f += Below(rng, 2) ? "NazwaHZC:Po pozycjach\r\n" : "TypPolskichLiter:852\r\n"; },
        [](Rng& rng, std::string& f) {  // TypDok changing midway
            // The place is any line boundary, so the type may change before, between or after the
            // items.
            auto lines = Lines(f);
            lines.insert(lines.begin() + static_cast<long>(Below(rng, lines.size() + 1)),
                         Below(rng, 2) ? "TypDok:HZC_PROMOCJA\r\n" : "TypDok:HZC_ZMIANA\r\n");
            f = Joined(lines);
        },
        [](Rng& rng, std::string& f) {  // every byte value in codes and names
            // One to forty bytes. Closing braces and LF are replaced so that the field ends where
            // it is meant to; NUL and CR may remain.
            std::string bytes = RandomBytes(rng, 1 + Below(rng, 40));
            for (char& c : bytes)
                if (c == '}' || c == '\n')
                    c = 'x';
            // When the bytes go into Kod, the line holds two codes, the random one first and A1
            // after it.
            f += ItemLine(rng, (Below(rng, 2) ? "Kod{" : "Nazwa{") + bytes + "}Kod{A1}CenaSp{b5.55}");
        },
        [](Rng& rng, std::string& f) {  // prices of every hostile shape
            f += ItemLine(rng, "Kod{" + std::string(Pick(rng, kCodes)) + "}VAT{23}CenaSp{" +
                                   (Below(rng, 2) ? "b" : "n") + Pick(rng, kPrices) + "}");
        },
        [](Rng& rng, std::string& f) {  // dates and times of every shape
            // The key and the value are drawn apart, so Data may get a time and Czas a date. The
            // line goes to the front, so a base with its own Data and Czas then gives one of them
            // twice.
            f.insert(0, std::string(Below(rng, 2) ? "Data:" : "Czas:") +
                            (Below(rng, 2) ? Pick(rng, kDates) : Pick(rng, kTimes)) + "\r\n");
        },
        [](Rng&, std::string& f) { f.insert(0, "\xEF\xBB\xBF"); },  // a BOM
        [](Rng&, std::string& f) {                                  // CR-only line ends
            // An LF after a CR is dropped and a lone LF becomes a CR: "a\r\nb\n" turns into
            // "a\rb\r". Empty lines ended by LF alone collapse, since the second LF finds a CR
            // already there.
            std::string r;
            for (char c : f)
                if (c != '\n')
                    r += c;
                else if (r.empty() || r.back() != '\r')
                    r += '\r';
            f = r;
        },
        [](Rng&, std::string& f) { f.clear(); },
        [](Rng& rng, std::string& f) {  // a VAT rate of any shape
            static const char* const rates[] = {"99", "-1", "", "23%", "23.00", "zw", "ZW", "abc", "1000"};
            f += ItemLine(rng, "Kod{B2}VAT{" + std::string(Pick(rng, rates)) + "}CenaSp{n1.23}");
        },
    };
    return all;
}

// Holds the goods as they stand before each import. The same records are written to the host's
// table and later compared with what it holds.
class ImportFuzz : public ImportShopTest {
protected:
    void SetUp() override {
        ImportShopTest::SetUp();
        // Numbers run from 1 in the order of kCodes, with the untouched goods as 5. The comparison
        // after an import goes by position, so this order matters.
        for (std::size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i)
            goods.push_back(Priced(static_cast<int>(i) + 1, kCodes[i]));
        goods.push_back(Priced(static_cast<int>(goods.size()) + 1, kUntouched));
        Set("unattended", "1");
    }
    // Each record starts with prices of its own, for number 2 a net of 20000 and a gross of 24600,
    // far from those in the bases, so that a written price shows as a change.
    static tables::Record Priced(int number, const std::string& code) {
        tables::Record r = tables::Goods(number, code, "name " + code);
        glavro::SetRecordDouble(r.data(), sdk::k9::kNet, 10000.0 * number);
        glavro::SetRecordDouble(r.data(), sdk::k9::kGross, 12300.0 * number);
        return r;
    }
    std::vector<tables::Record> goods;
};

// Whether the file's bytes name the code (letter case ignored, as the
// plug-in's index compares codes).
bool Names(const std::string& file, const std::string& code) {
    // Takes its text by value and lowers only A to Z; bytes of Polish letters stay as they are.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    // The whole file is searched, not just its Kod fields, so a code counts as named wherever its
    // bytes appear.
    return lower(file).find(lower(code)) != std::string::npos;
}

TEST_F(ImportFuzz, HostileFilesWriteOnlyPositivePricesOfTheirGoodsAndLoseNothing) {
    const long count = EnvNumber("VELMORAN_FUZZ_COUNT", 1000);
    // A seed repeats its files only with the same standard library: the generator is fixed by the
    // standard, the distribution in Below is not.
    Rng rng(static_cast<Rng::result_type>(EnvNumber("VELMORAN_FUZZ_SEED", 20261218)));
    const fs::path input = data_dir / "ceny", archive = data_dir / "ceny_arch";
    // Taken before the first round as the level that each round must return to, so memory left
    // behind is reported at the file that caused it.
    const int blocks = testhost::Api().live_blocks();
    long archived = 0, kept = 0, written = 0;
    for (long n = 0; n < count; ++n) {
        std::string file = Pick(rng, kBases);
        // One to three mutations, each applied to the result of the one before.
        for (int i = 0, m = 1 + static_cast<int>(Below(rng, 3)); i < m; ++i)
            Mutations()[Below(rng, Mutations().size())](rng, file);
        bool directory = Below(rng, 50) == 0;  // a directory where a file should be
        // Both directories are cleared, or a file of the round before could pass for this one's
        // input or archived copy.
        fs::remove_all(input);
        fs::remove_all(archive);
        fs::create_directories(input);
        if (directory)
            fs::create_directories(input / "d.txt");
        else
            testpaths::WriteFile(input / "f.txt", file);
        // A fresh start closes what the host keeps open of the last import.
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        Set("unattended", "1");
        // The full table is written anew each round, so prices from an earlier file do not count
        // as changes made by this one.
        tables::WriteGoods(data_dir, 1, goods);

        {
            // The braces end the object's life before the blocks are counted, so what its
            // destructor frees is not taken for a leak.
            CImpVelmoranCen obiekt;
            obiekt.ImportujDokumentyZKatalogu(velmoran::kTypZmiana);
        }
        // Must come before the block count below, which would otherwise include what the index
        // still holds.
        ZwolnijIndeks(IndeksTowarow);

        std::string where = "file " + std::to_string(n) + " (" + std::to_string(file.size()) + " bytes)";
        ASSERT_EQ(testhost::Api().heap_faults(), 0) << where;
        ASSERT_EQ(testhost::Api().live_blocks(), blocks) << where << ": memory left behind";
        // A directory has no contents to compare and names no goods; it only has to still be
        // there.
        if (directory) {
            ASSERT_TRUE(fs::is_directory(input / "d.txt")) << where;
            continue;
        }
        // The file may be in either place or in both. Wherever it is found, its bytes must equal
        // those that were put in.
        bool in_input = fs::exists(input / "f.txt"), in_archive = fs::exists(archive / "f.txt");
        ASSERT_TRUE(in_input || in_archive) << where << ": the file is lost";
        if (in_input) {
            ASSERT_EQ(testpaths::ReadFile(input / "f.txt"), file) << where;
        }
        if (in_archive) {
            ASSERT_EQ(testpaths::ReadFile(archive / "f.txt"), file) << where;
        }
        // Only a file that has left the input counts as archived; one present in both places
        // counts as kept.
        archived += in_archive && !in_input;
        kept += in_input;

        auto now = tables::ReadGoods(data_dir, 1);
        ASSERT_EQ(now.size(), goods.size()) << where;
        for (std::size_t i = 0; i < goods.size(); ++i) {
            if (now[i] == goods[i])
                continue;
            // Counts goods, not files: one file that changes three records adds three.
            ++written;
            std::string code = glavro::RecordText(goods[i].data(), sdk::k9::kCode, sdk::k9::kCodeWidth);
            ASSERT_TRUE(Names(file, code)) << where << ": goods " << code << " changed, which the file does not name";
            double net = glavro::RecordDouble(now[i].data(), sdk::k9::kNet);
            double gross = glavro::RecordDouble(now[i].data(), sdk::k9::kGross);
            ASSERT_GT(net, 0.0) << where << ": " << code;
            ASSERT_GT(gross, 0.0) << where << ": " << code;
            // Equal prices pass, as they do where no tax is added.
            ASSERT_GE(gross, net) << where << ": " << code;
            // The old prices are put into a copy of the new record. If the copy then equals the
            // old record, nothing but the two prices was changed.
            tables::Record prices_aside = now[i];
            std::memcpy(prices_aside.data() + sdk::k9::kNet, goods[i].data() + sdk::k9::kNet, sizeof(double));
            std::memcpy(prices_aside.data() + sdk::k9::kGross, goods[i].data() + sdk::k9::kGross, sizeof(double));
            ASSERT_TRUE(prices_aside == goods[i]) << where << ": goods " << code << " changed beyond its prices";
        }
    }
    // Directory rounds are in the first number but in none of the others, so archived and kept
    // together may fall short of it.
    std::printf("[fuzz] %ld files: %ld archived, %ld left in place, %ld goods repriced\n", count, archived, kept,
                written);
    // Keeps the test from passing emptily: an import that took no file and wrote no price would
    // satisfy the checks above.
    EXPECT_GT(archived, 0);
    EXPECT_GT(written, 0);
}

// The host's services as the plug-in calls them, for the check's reading.
glavro::PriceServices PluginServices() {
    // The braces initialise the structure, so a member not assigned below does not hold an
    // indeterminate value.
    glavro::PriceServices s{};
    s.text_compare_n = [](const char* a, const char* b, int n) { return text_compare_n(a, b, n); };
    s.text_to_double = [](const char* t) { return text_to_double(t); };
    s.round_amount = [](double a, int p) { return round_amount(a, p); };
    s.convert_gross_net = [](int k, int v, double a, int p) { return convert_gross_net(k, v, a, p); };
    s.double_to_long = [](double v) { return double_to_long(v); };
    s.vat_code_from_text = [](const char* r) { return vat_code_from_text(r); };
    s.convert_letters = [](char* d, const char* src, int f, int t) { return convert_letters(d, src, f, t); };
    s.date_text_convert = [](char* d, const char* src) { return date_text_convert(d, src); };
    return s;
}

// The check's reading of a hostile file holds against the plug-in's own:
// whether a price change takes the file, and item by item the code, both
// prices, whether they would be written and whether the code is sought.
TEST_F(ImportFuzz, TheChecksReadingIsThePluginsOnHostileFiles) {
    // Reads the same variables as the test above, but its default seed differs, so a plain run
    // covers other files.
    const long count = EnvNumber("VELMORAN_FUZZ_COUNT", 1000);
    Rng rng(static_cast<Rng::result_type>(EnvNumber("VELMORAN_FUZZ_SEED", 20261219)));
    const glavro::PriceServices services = PluginServices();
    long taken = 0, items = 0, refused = 0;
    for (long n = 0; n < count; ++n) {
        std::string file = Pick(rng, kBases);
        for (int i = 0, m = 1 + static_cast<int>(Below(rng, 3)); i < m; ++i)
            Mutations()[Below(rng, Mutations().size())](rng, file);
        testpaths::WriteFile(data_dir / "f.txt", file);
        CImpVelmoranCen o;
        o.WyczyscDokument();
        o.PlikImportu = OtworzStrumien("f.txt", "rb");
        ASSERT_NE(o.PlikImportu, nullptr);
        bool whole = o.WczytajTrescPliku(velmoran::kTypZmiana);
        file_close(o.PlikImportu);
        // The stream was closed here by hand, so the object must not go on holding it.
        o.PlikImportu = nullptr;
        // Kept apart from whole: a refused file is an expected outcome, a line that could not be
        // read is not.
        ASSERT_FALSE(o.CzyNieodczytanaLinia());

        glavro::PriceFileReading reading = glavro::ReadPriceFile(file, services);
        std::string where = "file " + std::to_string(n) + ": " + glavro::Shown(file.substr(0, 400));
        // The run summary's reading, which calls no service, finds the same
        // type, items and keys.
        glavro::PriceFileReading scan = glavro::ScanPriceFile(file);
        // Types and sizes are asserted first, since the loop below indexes both lists with one
        // index.
        ASSERT_EQ(scan.type, reading.type) << where;
        ASSERT_EQ(scan.final_type, reading.final_type) << where;
        ASSERT_EQ(scan.left_at, reading.left_at) << where;
        ASSERT_EQ(scan.items.size(), reading.items.size()) << where;
        for (std::size_t i = 0; i < scan.items.size(); ++i) {
            EXPECT_EQ(scan.items[i].given_code, reading.items[i].given_code) << where << "\nitem " << i;
            EXPECT_EQ(scan.items[i].host_code, reading.items[i].host_code) << where << "\nitem " << i;
            EXPECT_EQ(scan.items[i].key, reading.items[i].key) << where << "\nitem " << i;
        }
        // A file without item lines counts as taken whatever its type, as an emptied one does.
        // With items, only command 2 is taken.
        ASSERT_EQ(reading.item_lines == 0 || reading.Command() == 2, whole) << where;
        if (!whole)
            continue;
        ++taken;
        ASSERT_EQ(static_cast<std::size_t>(o.Dokument.IloscPozycji), reading.items.size()) << where;
        for (std::int32_t i = 0; i < o.Dokument.IloscPozycji; ++i) {
            const PozycjaDokumentu& p = o.Dokument.Pozycje[i];
            const glavro::CheckedItem& c = reading.items[static_cast<std::size_t>(i)];
            std::string item = where + "\nitem " + std::to_string(i) + " on line " + std::to_string(c.line);
            EXPECT_EQ(std::string(p.Kod), c.code) << item;
            // Compared exactly, with no tolerance: both readings convert through the same host
            // services and must reach the same double.
            EXPECT_EQ(p.CenaBrutto, c.gross) << item;
            EXPECT_EQ(p.CenaNetto, c.net) << item;
            // The item counts as priced only if both its gross and its net price are acceptable.
            EXPECT_EQ(velmoran::CenaDoPrzyjecia(p.CenaBrutto) && velmoran::CenaDoPrzyjecia(p.CenaNetto), c.priced)
                << item;
            char kod[velmoran::kDlugoscKodu + 1];
            // An empty code or a refused store number ends the test before any conversion. Only
            // the success of the conversion matters here; the text in kod is not used.
            bool sought = p.Kod[0] != '\0' && velmoran::KodHosta(p.NrMagazynu) && KodWLiterachHosta(p.Kod, kod);
            EXPECT_EQ(sought, c.host_code) << item;
            ++items;
            refused += !c.priced;
        }
        // Mismatches within one file are all reported before the run stops at that file.
        ASSERT_FALSE(HasFailure()) << where;
    }
    std::printf("[fuzz] %ld files: %ld taken, %ld items, %ld refused prices\n", count, taken, items, refused);
    // Shows that the run reached both outcomes, files taken and prices refused; otherwise the
    // comparisons could have passed with nothing compared.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace

// Every byte of Windows-1250 in a code: the reading without services puts it
// in the host's letters as convert_letters does, or finds it unspellable.
TEST_F(ImportFuzz, TheSummarysReadingSpellsCodesAsTheHost) {
    // One item for each byte from 0x80 to 0xFF, 128 in all, each code being "k" and that byte.
    std::string file = "TypDok:HZC_ZMIANA\n";
    for (int b = 0x80; b < 0x100; ++b)
        file += std::string("Linia:Kod{k") + static_cast<char>(b) + "}CenaSp{b1.00}\n";
    glavro::PriceFileReading reading = glavro::ReadPriceFile(file, PluginServices());
    glavro::PriceFileReading scan = glavro::ScanPriceFile(file);
    // With 128 items in both readings, index i stands for byte 0x80 + i, so item 5 is byte 0x85 in
    // the messages below.
    ASSERT_EQ(scan.items.size(), 128u);
    ASSERT_EQ(reading.items.size(), 128u);
    int spelt = 0;
    for (std::size_t i = 0; i < scan.items.size(); ++i) {
        EXPECT_EQ(scan.items[i].host_code, reading.items[i].host_code) << "byte " << 0x80 + i;
        EXPECT_EQ(scan.items[i].key, reading.items[i].key) << "byte " << 0x80 + i;
        spelt += reading.items[i].host_code;
    }
    // More than the 18 Polish letters, fewer than all.
    EXPECT_GT(spelt, 18);
    // A conversion that accepted every byte would give 128 and fail here.
    EXPECT_LT(spelt, 128);
}
