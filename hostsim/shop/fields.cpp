//===- fields.cpp - A load file field into its record ---------------------===//
//
// A field of a load file into its record column, with the checks of its
// kind, and a record column back into a dump's field.
//
//===----------------------------------------------------------------------===//
#include "hostsim/shop/fields.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "hostsim/storage/table_file.h"
#include "hostsim/texts/csv.h"
#include "hostsim/texts/letters.h"
#include "hostsim/texts/vat.h"

namespace glavro {
namespace {

bool IsDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A whole number from lo to hi, digits only.
bool WholeNumber(const std::string& s, long lo, long hi, long& v) {
    std::size_t nz = s.find_first_not_of('0');
    if (!IsDigits(s) || (nz != std::string::npos && s.size() - nz > 9))
        return false;
    v = std::strtol(s.c_str(), nullptr, 10);
    return v >= lo && v <= hi;
}

// A text of the file in the host's letters, for a field of width bytes
// (with its NUL): an empty text, or why the row is refused.
std::string HostText(const std::string& column, const std::string& utf8, int width, std::string& out) {
    if (utf8.find('\0') != std::string::npos)
        return "NUL byte in the " + column;
    for (unsigned char c : utf8)
        if (c < 0x20 || c == 0x7F)
            return "control character in the " + column;
    if (!IsUtf8(utf8))
        return "the " + column + " is not UTF-8";
    // C1 controls are valid UTF-8 but no letters either.
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t u = 0;
        i += static_cast<std::size_t>(Utf8Sequence(utf8, i, u));
        if (u >= 0x80 && u <= 0x9F)
            return "control character in the " + column;
    }
    std::optional<std::string> host = Utf8ToKindExact(utf8, sdk::kLettersHost);
    if (!host)
        return "the " + column + " " + ShownValue(utf8) + " holds a letter that the host's letters (Mazovia) lack";
    if (host->size() > static_cast<std::size_t>(width - 1))
        return "the " + column + " is longer than " + std::to_string(width - 1) + " bytes in the host's letters";
    out = *host;
    return {};
}

// Decimal currency with a point or a comma, times 10000, from its digits (a
// binary product would give 129899.99999999999 for 12.99).
std::string Price(const Column& c, const std::string& s, double& scaled) {
    const std::string what = std::string("the ") + c.name + " price " + ShownValue(s);
    bool negative = !s.empty() && s[0] == '-';
    std::string t = negative ? s.substr(1) : s;
    std::size_t sep = t.find_first_of(".,");
    std::string whole = t.substr(0, sep);
    std::string frac = sep == std::string::npos ? "" : t.substr(sep + 1);
    if (!IsDigits(whole) || (sep != std::string::npos && !IsDigits(frac)))
        return what + " is not a price";
    if (negative)
        return what + " is negative";
    if (frac.size() > static_cast<std::size_t>(kPriceDecimals))
        return what + " has more than " + std::to_string(kPriceDecimals) + " decimals";
    std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    if (whole.size() > 9 || std::strtol(whole.c_str(), nullptr, 10) > c.hi)
        return what + " is not below " + std::to_string(c.hi + 1);
    frac.resize(kPriceDecimals, '0');
    long long units = std::strtoll(whole.c_str(), nullptr, 10) * 10000 + std::strtoll(frac.c_str(), nullptr, 10);
    scaled = static_cast<double>(units);  // below 2^53: exact
    return {};
}

}  // namespace

std::string StoreField(const Column& c, const std::string& text, unsigned char* record) {
    switch (c.kind) {
    case ColumnKind::kText: {
        std::string host;
        if (std::string why = HostText(c.name, text, c.width, host); !why.empty())
            return why;
        if (host.empty() && (c.flags & kNotEmpty))
            return std::string("empty ") + c.name;
        SetRecordText(record, c.offset, c.width, host);
        return {};
    }
    case ColumnKind::kNumber:
    case ColumnKind::kWarehouse:
    case ColumnKind::kGoods: {
        long v = 0;
        if (!WholeNumber(text, c.lo, c.hi, v))
            return std::string("the ") + c.name + " " + ShownValue(text) + " is not a " + KindName(c.kind) + " from " +
                   std::to_string(c.lo) + " to " + std::to_string(c.hi);
        SetRecordShort(record, c.offset, static_cast<std::int16_t>(v));
        return {};
    }
    case ColumnKind::kVat: {
        // The rate is read as a C text: a NUL would hide what follows it.
        int code = text.find('\0') == std::string::npos ? VatCodeFromText(text.c_str()) : kVatUnknown;
        if (code == kVatUnknown)
            return "unknown VAT rate " + ShownValue(text);
        SetRecordShort(record, c.offset, static_cast<std::int16_t>(code));
        return {};
    }
    case ColumnKind::kPrice: {
        double scaled = 0;
        if (std::string why = Price(c, text, scaled); !why.empty())
            return why;
        SetRecordDouble(record, c.offset, scaled);
        return {};
    }
    case ColumnKind::kNumber32:
    case ColumnKind::kBitSet:
    case ColumnKind::kVariant:
        break;
    }
    return std::string("the ") + c.name + " is not loaded from a file";
}

std::string FieldText(const Column& c, const unsigned char* record, int variant) {
    switch (StorageOf(c.kind)) {
    case ColumnStorage::kLong: {
        std::int32_t v;
        std::memcpy(&v, record + c.offset, sizeof v);
        return std::to_string(v);
    }
    case ColumnStorage::kBits: {
        std::string numbers;
        for (long n = c.lo; n <= c.hi && n / 8 < c.width; ++n)
            if (record[c.offset + n / 8] & (1u << (n % 8)))
                numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
        return numbers;
    }
    case ColumnStorage::kNone:
        return std::to_string(variant);
    case ColumnStorage::kText:
        return MazoviaToUtf8(RecordText(record, c.offset, c.width));
    case ColumnStorage::kShort:
        return std::to_string(RecordShort(record, c.offset));
    case ColumnStorage::kDouble:
        return PriceText(RecordDouble(record, c.offset));
    }
    return {};
}

}  // namespace glavro
