//===- texts_test.cpp - Text and amount services --------------------------===//
//
// The host's text and amount services, called as the plug-in calls them:
// comparison and copy, dates, VAT codes, numbers, rounding and conversion.
//
//===----------------------------------------------------------------------===//
#include <cmath>
#include <cstring>
#include <string>

#include "host/TablicaFunkcjiHosta.h"
#include "unit/host_fixture.h"

namespace {

using HostTexts = HostTest;

TEST_F(HostTexts, CompareAndCopy) {
    EXPECT_EQ(text_compare("Linia:", "Linia:"), 0);
    EXPECT_LT(text_compare("Kod", "Koe"), 0);
    EXPECT_NE(text_compare("linia:", "Linia:"), 0);  // letter case counts
    EXPECT_GT(text_compare("\x86", "a"), 0);         // bytes compare unsigned
    // The names agree in their first seven characters and part at the eighth, b against n, so a
    // limit of 7 finds them equal and 8 does not.
    EXPECT_EQ(text_compare_n("CenaSp{b12", "CenaSp{n12", 7), 0);
    EXPECT_NE(text_compare_n("CenaSp{b12", "CenaSp{n12", 8), 0);
    EXPECT_EQ(text_compare_n("a", "b", 0), 0);

    // n counts characters without the terminator: 3 characters of abcdef take four bytes of dest.
    // Zero and negative counts still write an empty string.
    struct Case {
        const char* src;
        int n;
        const char* expected;
    } cases[] = {
        {"abcdef", 3, "abc"}, {"ab", 5, "ab"}, {"abc", 0, ""}, {"abc", -4, ""}, {"", 4, ""},
    };
    for (const Case& c : cases) {
        char dest[16];
        // The fill makes stray writes visible: for "ab" with n = 5, dest[3] must still hold X, so
        // the copy may not pad with zeros up to n as strncpy does.
        std::memset(dest, 'X', sizeof dest);
        EXPECT_EQ(copy_text(dest, c.src, c.n), dest);
        EXPECT_STREQ(dest, c.expected) << c.src << " " << c.n;
        EXPECT_EQ(dest[std::strlen(c.expected) + 1], 'X') << "wrote past the terminator";
    }
}

// A date is eight digits with the year first, or has the year or the day first with the same
// separator in both places. Whitespace around it is skipped, but month and day need two digits and
// the day must exist: 2000 is a leap year, 1900 is not.
TEST_F(HostTexts, DateFormsAcceptedAndRejected) {
    struct Case {
        const char* src;
        const char* expected;  // nullptr: rejected
    } cases[] = {
        {"2026-12-18", "20261218"},   {"2026.12.18", "20261218"},
        {"2026/12/18", "20261218"},   {"20261218", "20261218"},
        {"18-12-2026", "20261218"},   {"18.12.2026", "20261218"},
        {"18/12/2026", "20261218"},   {"  2024-02-29 \r\n", "20240229"},
        {"\t01.01.0001", "00010101"}, {"2000-02-29", "20000229"},
        {"2026-12-31", "20261231"},   {"", nullptr},
        {"2026-13-01", nullptr},      {"2026-00-10", nullptr},
        {"2026-04-31", nullptr},      {"2023-02-29", nullptr},
        {"1900-02-29", nullptr},      {"2026-12-00", nullptr},
        {"2026-12.18", nullptr},      {"2026-1-18", nullptr},
        {"26-12-18", nullptr},        {"2026121", nullptr},
        {"202612180", nullptr},       {"2026-12-18x", nullptr},
        {"x2026-12-18", nullptr},     {"2026 12 18", nullptr},
        {"2026-12-1a", nullptr},      {"18-12.2026", nullptr},
        {"0000-01-01", nullptr},
    };
    for (const Case& c : cases) {
        char dest[32];
        // Because dest is filled beforehand, the empty string expected after a rejection proves
        // that the function clears dest and does not merely return null.
        std::memset(dest, 'X', sizeof dest);
        char* answer = date_text_convert(dest, c.src);
        if (c.expected) {
            EXPECT_EQ(answer, dest) << c.src;
            EXPECT_STREQ(dest, c.expected) << c.src;
        } else {
            EXPECT_EQ(answer, nullptr) << c.src;
            EXPECT_STREQ(dest, "") << c.src;
        }
    }
}

// Codes 1 to 5 stand for 23, 8, 5, 0 and zw; 99 means no match. Numbers count by value, so 08 and
// 8,0 both give 2. One percent sign may follow a number but not zw, and a decimal mark needs a
// digit after it.
TEST_F(HostTexts, VatCodes) {
    struct Case {
        const char* rate;
        int code;
    } cases[] = {
        {"23", 1},   {"8", 2},    {"5", 3},     {"0", 4},     {"zw", 5},   {"ZW", 5},   {"Zw", 5},
        {" 23 ", 1}, {"23%", 1},  {"23 %", 1},  {"23.00", 1}, {"8,0", 2},  {"08", 2},   {"0.0", 4},
        {" zw ", 5}, {"22", 99},  {"7", 99},    {"23.5", 99}, {"23.", 99}, {"-23", 99}, {"%", 99},
        {"zw%", 99}, {"z w", 99}, {"23%%", 99}, {"2 3", 99},  {"", 99},    {"abc", 99}, {"23,01", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vat_code_from_text(c.rate), c.code) << "'" << c.rate << "'";
}

TEST_F(HostTexts, TextToDouble) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12.99", 12.99}, {"12,99", 12.99}, {" 7 ", 7.0},
        {"-3,5", -3.5},   {"+2", 2.0},      {".5", 0.5},
        {"5.", 5.0},      {"0.1", 0.1},     {"1 234,50", 0.0},
        {"12.3.4", 0.0},  {"1e3", 0.0},     {"abc", 0.0},
        {"", 0.0},        {"-", 0.0},       {",", 0.0},
        {"12.99zl", 0.0}, {"0x10", 0.0},    {"\t100.25\r\n", 100.25},
    };
    // The comparison is exact, so the result must be the same double as the literal, down to the
    // last bit. Malformed text gives 0.0, which a caller cannot tell from a real zero.
    for (const Case& c : cases)
        EXPECT_EQ(text_to_double(c.text), c.value) << "'" << c.text << "'";
    // -0.0 == 0.0 holds, so only the sign bit shows that no negative zero is returned.
    EXPECT_FALSE(std::signbit(text_to_double("-0")));
}

// precision is the rounding step in the units of amount: 12345 with step 1000 is 12.345 steps,
// rounded to 12 and returned as 12000. A step of zero or less returns the amount unchanged.
TEST_F(HostTexts, RoundAmountHalvesAwayFromZero) {
    struct Case {
        double amount;
        int precision;
        double expected;
    } cases[] = {
        {12.99 * 10000.0, 100, 129900.0},  // 129899.99999999999 in binary
        {1.005 * 10000.0, 100, 10100.0},   // a decimal half that binary puts below
        {129850.0, 100, 129900.0},
        {129849.0, 100, 129800.0},
        {-129850.0, 100, -129900.0},
        {-129849.0, 100, -129800.0},
        {-1.005 * 10000.0, 100, -10100.0},
        {2.5, 1, 3.0},
        {-2.5, 1, -3.0},
        {0.4, 1, 0.0},
        {12345.0, 1000, 12000.0},
        {12500.0, 1000, 13000.0},
        {7.0, 0, 7.0},
        {7.3, -5, 7.3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_amount(c.amount, c.precision), c.expected) << c.amount << " / " << c.precision;
    EXPECT_FALSE(std::signbit(round_amount(-0.3, 1)));
}

// Kind 1 divides a gross amount by 1 + rate, kind 2 multiplies a net one, and the result is
// rounded to the step: 105600 * 1.23 is 129888, which becomes 129900.
TEST_F(HostTexts, GrossNetConversion) {
    struct Case {
        int kind, code;
        double amount;
        double expected;
    } cases[] = {
        {1, 1, 129900.0, 105600.0},  // 12.99 gross at 23%: 10.5609... net
        {2, 1, 105600.0, 129900.0},  // 10.56 net at 23%: 12.9888 gross
        {1, 2, 1350.0, 1300.0},      // 1350 / 1.08 is 1250, a half, in binary 1249.999...
        {2, 2, 1250.0, 1400.0},      // 1350 gross, a half
        {1, 3, -105000.0, -100000.0}, {2, 1, -100000.0, -123000.0},
        {1, 1, -1230.0, -1000.0},     {2, 3, 1000.0, 1100.0},  // 1050, a half
        {1, 4, 129950.0, 130000.0},                            // rate 0, rounded all the same
        {2, 5, 129949.0, 129900.0},   {1, 33, 5000.0, 5000.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert_gross_net(c.kind, c.code, c.amount, 100), c.expected)
            << "kind " << c.kind << " code " << c.code << " amount " << c.amount;
    // This has to run before the call with code 99, because the whole transcript is searched and
    // that call adds the message. It also covers code 33, which converts at rate 0 without a
    // complaint.
    EXPECT_EQ(Transcript().find("unknown"), std::string::npos) << Transcript();
    // An unknown code converts at rate 0 and says so; an unknown kind fails.
    EXPECT_EQ(convert_gross_net(1, 99, 12345.0, 100), 12300.0);
    EXPECT_NE(Transcript().find("unknown VAT code 99"), std::string::npos) << Transcript();
    EXPECT_EQ(convert_gross_net(3, 1, 12345.0, 100), 0.0);
}

// Values go to the nearest long, halves away from zero, so 0.29 * 100.0, slightly below 29 in
// binary, does not drop to 28 as truncation would make it. Values out of range stop at the ends of
// a 32-bit long, and NaN gives 0.
TEST_F(HostTexts, DoubleToLong) {
    struct Case {
        double value;
        long expected;
    } cases[] = {
        {105600.0, 105600},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-0.4, 0},
        {0.29 * 100.0, 29},
        {1.005 * 1000.0, 1005},
        {4.35 * 100.0, 435},
        {1e12, 2147483647L},
        {-1e12, -2147483647L - 1},
        {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(double_to_long(c.value), c.expected) << c.value;
}

}  // namespace
