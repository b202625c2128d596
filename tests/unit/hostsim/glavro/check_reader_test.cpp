//===- check_reader_test.cpp - The readings of price files ----------------===//
//
// The run summary's reading of codes and keys against the check's reading
// without services, on the lines a head office's files hold: line ends of
// either kind, a last line without one, codes in lower case or in Polish
// letters, a NUL, a line longer than the reader's buffer.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostsim/glavro/byte_search.h"
#include "hostsim/glavro/check_reader.h"

namespace {

// Reads price files held in memory with two scanners and requires the same result from both:
// ScanPriceFile, which also gathers findings, and ScanPriceFileKeys, which yields types, codes and
// keys. A table of small files gives the expected type, codes and keys for each kind of line, and
// every case goes through both scanners. A second test checks the wording of findings at line
// ends. The last compares FindByte with the standard searches over short texts.
TEST(CheckReader, TheSummarysKeysAreTheChecksOnEveryKindOfLine) {
    struct Case {
        const char* name;
        // A std::string can hold a NUL. That case gives its length, 54 = 18 + 22 + 14 bytes for
        // its three lines, since a plain literal would end at the NUL; N2, which follows it, is
        // not read.
        std::string bytes;
        // given is the code as the file spells it and keys its form for comparing: Latin letters
        // in capitals, Polish ones in the host's letters, so B9 b becomes 86 B. A code may have 16
        // characters; with 17, or none, the item is kept but its key is empty.
        std::vector<std::string> given, keys;  // of the items kept
        // Where a TypDok line follows the items, the type expected is the one that stood before
        // them: empty if there was none.
        std::string type;
        int left_at;
    } cases[] = {
        {"line feeds",
         "TypDok:HZC_ZMIANA\nLinia:Kod{AB-1}CenaSp{b1.00}\nLinia:Kod{ab-2}CenaSp{b1.00}\n",
         {"AB-1", "ab-2"},
         {"AB-1", "AB-2"},
         "HZC_ZMIANA",
         0},
        {"CR LF",
         "TypDok:HZC_ZMIANA\r\nLinia:Kod{x1}CenaSp{b1.00}\r\nLinia:Kod{X2}\r\n",
         {"x1", "X2"},
         {"X1", "X2"},
         "HZC_ZMIANA",
         0},
        {"the last line without its line end", "TypDok:HZC_ZMIANA\nLinia:Kod{q9}", {"q9"}, {"Q9"}, "HZC_ZMIANA", 0},
        {"the type without its line end, CR", "Linia:Kod{A}\nTypDok:HZC_ZMIANA\r", {"A"}, {"A"}, "", 0},
        {"a CR before CR LF stays in the type",
         "TypDok:HZC_ZMIANA\r\r\nLinia:Kod{A}\n",
         {"A"},
         {"A"},
         "HZC_ZMIANA\r",
         0},
        {"a Polish letter in the host's letters",
         "TypDok:HZC_ZMIANA\nLinia:Kod{\xB9"
         "b}\n",
         {"\xB9"
          "b"},
         {"\x86"
          "B"},
         "HZC_ZMIANA",
         0},
        {"a NUL ends the line",
         std::string("TypDok:HZC_ZMIANA\nLinia:Kod{N1}\0Kod{N2}\nLinia:Kod{N3}\n", 54),
         {"N1", "N3"},
         {"N1", "N3"},
         "HZC_ZMIANA",
         0},
        {"a code too long has no key",
         "TypDok:HZC_ZMIANA\nLinia:Kod{ABCDEFGHIJKLMNOPQ}\nLinia:Kod{}\n",
         {"ABCDEFGHIJKLMNOPQ", ""},
         {"", ""},
         "HZC_ZMIANA",
         0},
        {"a code at the longest",
         "TypDok:HZC_ZMIANA\nLinia:Kod{abcdefghijklmnop}\n",
         {"abcdefghijklmnop"},
         {"ABCDEFGHIJKLMNOP"},
         "HZC_ZMIANA",
         0},
        {"the rest of a long line is skipped",
         "TypDok:HZC_ZMIANA\nLinia:Kod{L1}Nazwa{" + std::string(1100, 'n') + "}Kod{L2}\nLinia:Kod{L3}\n",
         {"L1", "L3"},
         {"L1", "L3"},
         "HZC_ZMIANA",
         0},
        {"another type after the items keeps none",
         "TypDok:HZC_ZMIANA\nLinia:Kod{A}\nTypDok:HZC_PROMOCJA\nLinia:Kod{B}\n",
         {},
         {},
         "HZC_ZMIANA",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glavro::PriceFileReading scan = glavro::ScanPriceFile(c.bytes);
        glavro::PriceFileKeys keys = glavro::ScanPriceFileKeys(c.bytes);
        EXPECT_EQ(scan.type, c.type);
        EXPECT_EQ(scan.left_at, c.left_at);
        EXPECT_EQ(keys.type, scan.type);
        // The final type and the count of item lines have no column in the table; they are checked
        // only for agreement between the two scanners.
        EXPECT_EQ(keys.final_type, scan.final_type);
        EXPECT_EQ(keys.item_lines, scan.item_lines);
        EXPECT_EQ(keys.left_at, scan.left_at);
        std::vector<std::string> given, key, scanned_given, scanned_key;
        for (const glavro::CheckedItem& item : scan.items) {
            given.push_back(item.given_code);
            key.push_back(item.key);
        }
        for (const glavro::ScannedKey& item : keys.items) {
            scanned_given.emplace_back(item.given_code);
            scanned_key.emplace_back(item.Key());
        }
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(key, c.keys);
        EXPECT_EQ(scanned_given, given);
        EXPECT_EQ(scanned_key, key);
    }
}

// What the check says of a line's end, whichever line end it has.
TEST(CheckReader, FindingsLeaveTheLineEndOut) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string finding;
    } cases[] = {
        {"no closing brace, CR LF", "TypDok:HZC_ZMIANA\r\nLinia:Kod{A}Nazwa{x\r\n", "'Nazwa{x' has no closing brace"},
        {"no closing brace at the end", "TypDok:HZC_ZMIANA\nLinia:Kod{A}Nazwa{x", "'Nazwa{x' has no closing brace"},
        {"fields after the seventh", "TypDok:HZC_ZMIANA\r\nLinia:Kod{A}JM{a}JM{b}JM{c}JM{d}JM{e}JM{f}VAT{5}\r\n",
         "the fields after the 7th are not read: 'VAT{5}'"},
        {"a code again", "TypDok:HZC_ZMIANA\nLinia:Kod{ab}\nLinia:Kod{AB}", "the code 'AB' again (first on line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glavro::PriceFileReading scan = glavro::ScanPriceFile(c.bytes);
        // A finding counts only if it begins with the expected text; what follows may differ, and
        // other findings may stand beside it.
        bool found = false;
        for (const glavro::Finding& f : scan.findings)
            found = found || f.text.find(c.finding) == 0;
        EXPECT_TRUE(found) << c.finding;
    }
}

// The word-at-a-time search finds what a byte-by-byte one finds, at every
// place and length around its four-byte steps, among bytes of any value.
TEST(CheckReader, BytesAreFoundAtEveryPlace) {
    for (std::size_t size = 0; size <= 13; ++size)
        for (std::size_t at = 0; at <= size; ++at)
            for (char fill : {'a', '\x80', '\xFF', '\x01', '\x7F'}) {
                // The fill bytes lie next to zero and around the sign bit, where a search working
                // on whole words could take a carry or borrow from a neighbouring byte for a
                // match. Sizes up to 13 cover three full steps of four and each possible
                // remainder.
                std::string text(size, fill);
                // With at equal to size nothing is placed, and both searches must answer end; size
                // 0 is the empty range.
                if (at < size)
                    text[at] = '}';
                const char* begin = text.data();
                const char* end = begin + text.size();
                EXPECT_EQ(glavro::FindByte(begin, end, '}'), std::find(begin, end, '}'))
                    << size << " " << at << " " << int(fill);
                // The same place now holds a NUL, the second of the two bytes looked for, so the
                // '}' of the first search is gone.
                if (at < size)
                    text[at] = '\0';
                EXPECT_EQ(glavro::FindByte(begin, end, '\n', '\0'),
                          std::find_if(begin, end, [](char c) { return c == '\n' || c == '\0'; }))
                    << size << " " << at << " " << int(fill);
            }
}

}  // namespace
