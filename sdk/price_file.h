//===- price_file.h - The price file's rules --------------------*- C++ -*-===//
//
// The price file as the plug-in reads it: the item-line prefix, the line
// length, the header keys with their kinds and widths, the item fields with
// their widths, the document types and the price scale. The plug-in's reader
// and the host's price-file check both read files by these rules.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>

namespace sdk::price_file {

/// A line beginning with this (letter case included) is an item line.
inline constexpr char kItemPrefix[] = "Linia:";
inline constexpr std::size_t kItemPrefixLength = sizeof kItemPrefix - 1;
/// The reader's line buffer: a line and its line end take at most one byte
/// less; the rest of a longer line is skipped up to its line end.
inline constexpr std::size_t kLineBuffer = 1024;
/// The fields of an item line that are looked at; later ones are not read.
inline constexpr int kFieldsRead = 7;
/// The reader's working space: a longer key is no known key, a longer value
/// is cut.
inline constexpr std::size_t kLongestKey = 255;
inline constexpr std::size_t kLongestValue = 511;
/// A time is cut to this many characters so that its normalised form fits.
inline constexpr std::size_t kLongestTime = 27;

/// The two document types: a price change (menu item 2) and a promotion
/// (menu item 3).
inline constexpr char kTypeChange[] = "HZC_ZMIANA";
inline constexpr char kTypePromotion[] = "HZC_PROMOCJA";

/// What a header key's value becomes.
enum class HeaderKind {
    kText,     ///< the text, cut to the width
    kLetters,  ///< the text in the host's letters, cut to the width
    kDate,     ///< the host's form of the date
    kTime,     ///< the normalised time
};

struct HeaderKey {
    const char* name;  ///< the key, compared whole
    HeaderKind kind;
    int width;  ///< characters the document's field keeps
};

/// Every header key, in the order of the document's fields.
inline constexpr HeaderKey kHeaderKeys[] = {
    {"TypPolskichLiter", HeaderKind::kText, 31}, {"TypDok", HeaderKind::kText, 2559},
    {"NazwaHZC", HeaderKind::kLetters, 255},     {"Data", HeaderKind::kDate, 31},
    {"DataOdCzas", HeaderKind::kTime, 31},       {"Data2", HeaderKind::kDate, 31},
    {"DataDoCzas", HeaderKind::kTime, 31},       {"Data3", HeaderKind::kDate, 31},
    {"Data3OdCzas", HeaderKind::kTime, 31},      {"Data4", HeaderKind::kDate, 31},
    {"Data4DoCzas", HeaderKind::kTime, 31},
};

/// The item fields, in the order of the item record.
enum ItemFieldId { kName, kCode, kVat, kUnit, kGross, kNet, kAssortment, kItemFieldCount };

struct ItemField {
    const char* name;  ///< the field's beginning, up to its value
    int width;         ///< characters the item keeps of the value
    bool key;          ///< goods are found by it: a cut value would find other goods
};

/// Every item field, indexed by ItemFieldId.
inline constexpr ItemField kItemFields[kItemFieldCount] = {
    {"Nazwa{", 120, false},  {"Kod{", 16, true},      {"VAT{", 9, false},        {"JM{", 9, false},
    {"CenaSp{b", 31, false}, {"CenaSp{n", 31, false}, {"Asortyment{", 9, false},
};

/// The host's VAT code of an item without a rate.
inline constexpr int kNoVatCode = 33;
/// Prices travel as the price times this.
inline constexpr double kPriceScale = 10000.0;
/// The precision argument of the host's rounding and gross-net conversion.
inline constexpr int kPricePrecision = 100;
/// The host makes a price a whole number of units within 32 bits; a price at
/// that end was clamped there and is not the file's.
inline constexpr double kPriceLimit = 2147483647.0;
/// Whether a price (times kPriceScale) may be written: one of 0 or less (no
/// number, or a negative one) or a clamped one would stand for a wrong one.
constexpr bool PriceAccepted(double price) { return price > 0.0 && price < kPriceLimit; }

/// The form of a price text, as a head office should write it: digits with
/// at most one decimal point.
enum class PriceForm {
    kPlain,      ///< digits, optionally a point and digits
    kEmpty,      ///< nothing
    kComma,      ///< digits with a comma (a decimal comma or a thousands separator)
    kSigned,     ///< a leading sign
    kNotNumber,  ///< anything else (blanks, letters, two points)
};

/// The form of text (zero-terminated).
constexpr PriceForm FormOfPrice(const char* text) {
    if (text[0] == '\0')
        return PriceForm::kEmpty;
    bool sign = text[0] == '+' || text[0] == '-';
    bool digits = false, point = false, comma = false;
    for (const char* c = text + (sign ? 1 : 0); *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9')
            digits = true;
        else if (*c == '.' && !point)
            point = true;
        else if (*c == ',')
            comma = true;
        else
            return PriceForm::kNotNumber;
    }
    if (!digits)
        return PriceForm::kNotNumber;
    return comma ? PriceForm::kComma : sign ? PriceForm::kSigned : PriceForm::kPlain;
}

}  // namespace sdk::price_file
