//===- journal_lines_test.cpp - The journal's records of a run ------------===//
//
// The journal's records a run added, as glavro.exe's summary and dry run
// count and print them: records end at a line feed outside quotes.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "hostsim/glavro/journal_lines.h"

namespace {

// The cases put this record at the start of both texts, and none of them expects it back, not even
// the journal written anew, where the old text is no longer the start of the new one.
const std::string kHeader = "warehouse;goods;code;old net;old gross;new net;new gross;description\n";

TEST(JournalLines, RecordsAddedByARun) {
    struct Case {
        const char* name;
        std::string before, after;
        std::vector<std::string> added;
    } cases[] = {
        {"nothing added", kHeader, kHeader, {}},
        {"a new journal", kHeader, kHeader + "1;5;A;1.00;1.23;2.00;2.46;x\n", {"1;5;A;1.00;1.23;2.00;2.46;x\n"}},
        {"two after one",
         kHeader + "1;1;A;1;1;2;2;x\n",
         kHeader + "1;1;A;1;1;2;2;x\n1;2;B;1;1;3;3;y\n1;1;A;2;2;4;4;z\n",
         {"1;2;B;1;1;3;3;y\n", "1;1;A;2;2;4;4;z\n"}},
        {"a quoted line break is one record",
         kHeader,
         kHeader + "1;1;\"A\nB\";1;1;2;2;\"say \"\"x\"\"\"\n1;2;C;1;1;2;2;d\n",
         {"1;1;\"A\nB\";1;1;2;2;\"say \"\"x\"\"\"\n", "1;2;C;1;1;2;2;d\n"}},
        {"a last record without its line feed", kHeader, kHeader + "1;1;A;1;1;2;2;x", {"1;1;A;1;1;2;2;x"}},
        {"a journal written anew", kHeader + "1;1;A;1;1;2;2;x\n", kHeader + "2;7;Q;1;1;2;2;n\n", {"2;7;Q;1;1;2;2;n\n"}},
        {"quoted line breaks at every place of a word",
         kHeader,
         kHeader + "\"\n\";\"a\n\"\n\"ab\n\"\n\"abc\n\"\n\"abcd\n\"\n\"\"\"\n\n",
         {"\"\n\";\"a\n\"\n", "\"ab\n\"\n", "\"abc\n\"\n", "\"abcd\n\"\n", "\"\"\"\n\n"}},
    };
    // The cases fix where a record ends. A quote switches the quoted state, so a doubled quote
    // leaves it as it was; in the last case three quotes leave it on, and both line feeds after
    // them stay inside one record. Text after the last line feed still counts as a record, and no
    // line feed is added to it.
    for (const Case& c : cases)
        EXPECT_EQ(glavro::AddedJournalRecords(c.before, c.after), c.added) << c.name;
}

// Whether a record sets the prices they had, its fields split as
// RecordFields splits them.
TEST(JournalLines, PricesSetToWhatTheyWere) {
    struct Case {
        const char* name;
        std::string record;
        bool same;
    } cases[] = {
        {"the same", "1;5;A;1.00;1.23;1.00;1.23;x\n", true},
        {"a new net price", "1;5;A;1.00;1.23;2.00;1.23;x\n", false},
        {"a new gross price", "1;5;A;1.00;1.23;1.00;2.46;x\n", false},
        {"no description", "1;5;A;1.00;1.23;1.00;1.23", true},
        {"six fields", "1;5;A;1.00;1.23;1.00\n", false},
        {"a quoted code with separators", "1;5;\"A;B;C\";1.00;1.23;1.00;1.23;x\n", true},
        {"a quoted code shifts no field", "1;5;\"A;1\";2;3;2;3;x\n", true},
        {"line ends inside fields are left out", "1;5;A;1.0\r0;1.23;1.00;1.2\n3;x\r\n", true},
        {"a field longer by a line end only", "1;5;A;1.00\r\n;1.23;1.00;1.23\n", true},
        {"an empty price against one", "1;5;A;;1.23;0;1.23;x\n", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> f = glavro::RecordFields(c.record);
        // Fields 3 and 4 are the old net and gross prices, 5 and 6 the new ones, so seven fields
        // must be there before they are read; the six-field case stops at the size test. Prices
        // are compared as text, so an empty one differs from 0.
        EXPECT_EQ(f.size() >= 7 && f[3] == f[5] && f[4] == f[6], c.same) << c.name;
        // SamePrices must agree with the fields split above, also where a CR lies inside a price:
        // 1.0, CR, 0 reads as 1.00 in both.
        EXPECT_EQ(glavro::SamePrices(c.record), c.same) << c.name;
    }
}

}  // namespace
