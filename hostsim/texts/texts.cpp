//===- texts.cpp - Texts, dates and numbers -------------------------------===//
//
// Texts: comparison, bounded copy, the price files' dates and numbers.
//
//===----------------------------------------------------------------------===//
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/texts/texts.h"

namespace glavro {

// A fixed set that depends on no locale and takes negative char values, which std::isspace does
// not allow.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Null gives an empty text, and so does a text of blanks only: b runs up to e, and the second loop
// has nothing left to cut.
std::string TrimBlanks(const char* text) {
    std::string s = text ? text : "";
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Null sorts before every text, and two nulls are equal. Otherwise bytes are compared by value, so
// national letters follow their codes and not the alphabet; only the sign of the result has a
// meaning.
int text_compare(const char* a, const char* b) {
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    return std::strcmp(a, b);
}

// A count of 0 or less compares nothing and answers equal, even for null texts. It also keeps a
// negative count from becoming a huge size_t in the cast below.
int text_compare_n(const char* a, const char* b, int count) {
    if (count <= 0)
        return 0;
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    return std::strncmp(a, b, static_cast<size_t>(count));
}

// max_chars does not include the NUL, so dest needs max_chars + 1 bytes: "ABCDE" with 3 writes
// "ABC" and the NUL. A null src or a max_chars of 0 or less still writes the NUL, leaving an empty
// text.
char* copy_text(char* dest, const char* src, int max_chars) {
    if (!dest)
        return nullptr;
    std::size_t n = 0;
    if (src && max_chars > 0) {
        std::size_t most = static_cast<std::size_t>(max_chars);
        // With dest inside the range being read, a forward copy would overwrite bytes of src, its
        // NUL included, before reading them. With dest at or below src, the plain loop reads each
        // byte before it is overwritten.
        if (dest > src && dest < src + most) {
            // Overlapping forwards: measure first, then move.
            while (n < most && src[n])
                ++n;
            std::memmove(dest, src, n);
        } else {
            for (; n < most && src[n]; ++n)
                dest[n] = src[n];
        }
    }
    dest[n] = '\0';
    return dest;
}

// --- dates -------------------------------------------------------------------

int Number(const std::string& s, std::size_t at, std::size_t len) {
    // The caller has checked that at + len lies within s. A character that is no digit gives -1,
    // which ValidDate refuses; the fields here have at most four digits, so v cannot overflow.
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
        if (!IsDigit(s[i]))
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool ValidDate(int y, int m, int d) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays. February gets its extra day by the Gregorian
    // rule: 2000 is a leap year, 1900 is not.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// YYYY-MM-DD, YYYY.MM.DD, YYYY/MM/DD, YYYYMMDD, DD-MM-YYYY, DD.MM.YYYY,
// DD/MM/YYYY: the same separator twice, exactly these digit counts.
bool ParseDate(const std::string& s, int& y, int& m, int& d) {
    // A text of no known shape keeps these values and so fails ValidDate. The separator's place
    // tells the two long forms apart: index 4 for year first, index 2 for day first.
    y = m = d = -1;
    if (s.size() == 8) {
        y = Number(s, 0, 4), m = Number(s, 4, 2), d = Number(s, 6, 2);
    } else if (s.size() == 10 && std::strchr("-./", s[4]) && s[7] == s[4]) {
        y = Number(s, 0, 4), m = Number(s, 5, 2), d = Number(s, 8, 2);
    } else if (s.size() == 10 && std::strchr("-./", s[2]) && s[5] == s[2]) {
        d = Number(s, 0, 2), m = Number(s, 3, 2), y = Number(s, 6, 4);
    }
    return ValidDate(y, m, d);
}

char* date_text_convert(char* dest, const char* src) {
    if (!dest)
        return nullptr;
    // src is copied by TrimBlanks before dest is written, so both may be the same buffer. A text
    // that is no date empties dest and answers null.
    int y, m, d;
    if (!ParseDate(TrimBlanks(src), y, m, d)) {
        dest[0] = '\0';
        return nullptr;
    }
    // Eight digits and the NUL, so dest needs nine bytes: "05.03.2024" becomes "20240305". The
    // remainders change nothing in a date that passed ValidDate.
    std::snprintf(dest, 32, "%04d%02d%02d", y % 10000, m % 100, d % 100);
    return dest;
}

// Up to 15 significant digits and 22 decimals the value is one exact integer
// divided by one exact power of ten, which IEEE division rounds correctly;
// anything else takes the general way. Answers false when it cannot tell.
bool FastDecimal(const char* t, double& out) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!t)
        return false;
    const char* p = t;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned long long mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false, any = false;
    for (;; ++p) {
        if (IsDigit(*p)) {
            any = true;
            // Leading zeros do not use up the 15 digits, but after the point they still shift the
            // value: "0.05" ends with mantissa 5 and decimals 2.
            if (mantissa == 0 && *p == '0') {
                if (point)
                    ++decimals;
                continue;
            }
            // Fifteen digits stay below 2^53, so the mantissa is exact as a double. Zeros at the
            // end count too, and a longer number goes to ParseDecimal.
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            if (point)
                ++decimals;
        } else if ((*p == '.' || *p == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (IsBlank(*p))
        ++p;
    // Anything left after the blanks, such as a second point or a unit, means no answer here. The
    // limit of 22 also keeps decimals inside kPow10.
    if (*p != '\0' || !any || decimals > 22)
        return false;
    // "12,50" arrives as 1250 with 2 decimals and gives 1250 / 100 = 12.5.
    double v = static_cast<double>(mantissa) / kPow10[decimals];
    out = negative ? -v : v;
    return true;
}

// Text that is no number, a null included, gives 0.0 just like a real zero; ParseDecimal is the
// one that tells them apart. Blanks are allowed only around the number, so "1 000" gives 0.0.
double text_to_double(const char* text) {
    double v = 0.0;
    if (FastDecimal(text, v))
        return v + 0.0;                                        // no negative zero
    return ParseDecimal(TrimBlanks(text), v) ? v + 0.0 : 0.0;  // no negative zero
}

GLAVRO_PROVIDE(text_compare, text_compare);
GLAVRO_PROVIDE(text_compare_n, text_compare_n);
GLAVRO_PROVIDE(copy_text, copy_text);
GLAVRO_PROVIDE(date_text_convert, date_text_convert);
GLAVRO_PROVIDE(text_to_double, text_to_double);

}  // namespace

// An optional sign, digits, optionally a point or a comma and more digits;
// at least one digit. Converted exactly (correct rounding, no locale).
bool ParseDecimal(const std::string& s, double& out) {
    // The number is rebuilt with a '.' because std::from_chars knows no comma. Checking the form
    // here also keeps out what from_chars would accept, such as exponents, "inf" and "nan". Blanks
    // are refused, so the caller trims first.
    std::string plain;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        plain += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            plain += s[i];
            digits = true;
        } else if ((s[i] == '.' || s[i] == ',') && !point) {
            plain += '.';
            point = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    // std::from_chars takes a leading '-' but no '+'. plain holds at least one digit by now, so
    // plain[0] exists.
    const char* b = plain.data() + (plain[0] == '+' ? 1 : 0);
    // A value out of a double's range sets ec and leaves out untouched, so out counts only when
    // the answer is true.
    auto [end, ec] = std::from_chars(b, plain.data() + plain.size(), out);
    return ec == std::errc() && end == plain.data() + plain.size();
}

}  // namespace glavro
