//===- amounts.cpp - Amounts, VAT and rounding ----------------------------===//
//
// Amounts: the host's VAT table, rounding and the gross/net conversion.
// Amounts arrive as doubles that carry the binary error of their decimal
// source (12.99 * 10000 is 129899.99999999999), so a quotient is first
// snapped to 15 significant digits; a decimal half then rounds as a half.
//
//===----------------------------------------------------------------------===//
#include <cctype>
#include <climits>
#include <cmath>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/texts/texts.h"
#include "hostsim/texts/vat.h"

namespace glavro {
namespace {

// "23", " 23 % ", "23.00", "8,0", "ZW": the rate's digits without leading
// zeros (or "zw"); empty when the text is no rate.
std::string RateKey(const char* rate) {
    std::string s = TrimBlanks(rate);
    if (!s.empty() && s.back() == '%') {
        s.pop_back();
        s = TrimBlanks(s.c_str());
        if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
            return {};
    }
    if (s.size() == 2 && std::tolower(static_cast<unsigned char>(s[0])) == 'z' &&
        std::tolower(static_cast<unsigned char>(s[1])) == 'w')
        return "zw";
    std::size_t i = 0;
    std::string digits;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        digits += s[i];
    if (digits.empty())
        return {};
    if (i < s.size()) {
        if ((s[i] != '.' && s[i] != ',') || i + 1 == s.size())
            return {};
        for (++i; i < s.size(); ++i)
            if (s[i] != '0')
                return {};
    }
    std::size_t nz = digits.find_first_not_of('0');
    return nz == std::string::npos ? "0" : digits.substr(nz);
}

}  // namespace

int VatCodeFromText(const char* rate) {
    // The usual form, a bare rate of one or two digits, without building texts.
    if (rate && std::isdigit(static_cast<unsigned char>(rate[0])) &&
        (rate[1] == '\0' || (std::isdigit(static_cast<unsigned char>(rate[1])) && rate[2] == '\0'))) {
        int percent = rate[1] ? (rate[0] - '0') * 10 + (rate[1] - '0') : rate[0] - '0';
        for (const Vat& v : kVatTable)
            if (v.code != 5 && v.percent == percent)
                return v.code;
        return kVatUnknown;
    }
    std::string key = RateKey(rate);
    for (const Vat& v : kVatTable)
        if (key == v.text)
            return v.code;
    return kVatUnknown;
}

namespace {

// The quotient rounded to 15 significant digits. Scaling by an exact power
// of ten keeps this cheap; amounts are far inside the exact range.
double Snapped(double x) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double ax = std::fabs(x);
    if (ax == 0.0 || !std::isfinite(ax))
        return x;
    int digits = 0;
    if (ax >= 1.0 && ax < 1e22) {
        while (ax >= kPow10[digits + 1])
            ++digits;
    } else {
        digits = static_cast<int>(std::floor(std::log10(ax)));
    }
    auto nearest = [](double y) { return y >= 0 ? std::floor(y + 0.5) : -std::floor(-y + 0.5); };
    int shift = 14 - digits;
    if (shift >= 0 && shift <= 22)
        return nearest(x * kPow10[shift]) / kPow10[shift];
    if (shift < 0 && -shift <= 22)
        return nearest(x / kPow10[-shift]) * kPow10[-shift];
    return x;
}

double RoundTo(double amount, double precision) {
    if (!std::isfinite(amount) || !(precision > 0))
        return amount;
    double q = std::round(Snapped(amount / precision));  // std::round: halves away from zero
    return q * precision + 0.0;                          // no negative zero
}

double round_amount(double amount, int precision) { return RoundTo(amount, precision); }

double convert_gross_net(int kind, int vat_code, double amount, int precision) {
    int percent = -1;
    for (const Vat& v : kVatTable)
        if (v.code == vat_code)
            percent = v.percent;
    if (vat_code == kVatNotGiven)
        percent = 0;
    if (percent < 0) {
        Show("[host] convert_gross_net: unknown VAT code " + std::to_string(vat_code) + ", converted at rate 0");
        percent = 0;
    }
    // By whole percents, so 1350 gross at 8% is exactly 1250 net.
    if (kind == 1)
        return RoundTo(amount * 100.0 / (100 + percent), precision);
    if (kind == 2)
        return RoundTo(amount * (100 + percent) / 100.0, precision);
    Show("[host] convert_gross_net: unknown kind " + std::to_string(kind) + " (1 gross to net, 2 net to gross)");
    return 0.0;
}

long double_to_long(double value) {
    if (std::isnan(value))
        return 0;
    double r = std::round(Snapped(value));
    if (r >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    if (r <= static_cast<double>(LONG_MIN))
        return LONG_MIN;
    return static_cast<long>(r);
}

GLAVRO_PROVIDE(vat_code_from_text, VatCodeFromText);
GLAVRO_PROVIDE(round_amount, round_amount);
GLAVRO_PROVIDE(convert_gross_net, convert_gross_net);
GLAVRO_PROVIDE(double_to_long, double_to_long);

}  // namespace
}  // namespace glavro
