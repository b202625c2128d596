//===- check_reader.cpp - Price files read as the plug-in will ------------===//
//
// Lines are cut as the plug-in's line reader cuts them (its buffer, its line
// ends, a NUL ending the text), header keys and field names are compared by
// the host's comparison, and prices are computed by the host's services, so
// that what is said of a line is what the import would make of it. The
// scan is the same reading with no service called: the run summary's, whose
// calls would count among those a fault sweep fails.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/check_reader.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "hostsim/glavro/byte_search.h"
#include "hostsim/texts/vat.h"
#include "sdk/host_types.h"
#include "sdk/mazovia.h"
#include "sdk/price_file.h"

namespace glavro {
namespace {

namespace pf = sdk::price_file;

// A text of the file in quotes; a long one by its beginning.
std::string Quoted(std::string_view bytes) {
    constexpr std::size_t kShown = 40;
    return "'" + (bytes.size() > kShown ? Shown(bytes.substr(0, kShown)) + "..." : Shown(bytes)) + "'";
}

std::string Amount(double times10000) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", times10000 / pf::kPriceScale);
    return text;
}

// The lengths of the item fields' names.
constexpr auto kFieldNameLength = [] {
    std::array<std::size_t, pf::kItemFieldCount> lengths{};
    for (int id = 0; id < pf::kItemFieldCount; ++id)
        lengths[static_cast<std::size_t>(id)] = std::char_traits<char>::length(pf::kItemFields[id].name);
    return lengths;
}();

bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The length of a UTF-8 sequence of two or more bytes at s[at]; 0 when there
// is none (a Windows-1250 letter alone is no such sequence).
std::size_t Utf8At(std::string_view s, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(at);
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || at + n > s.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(at + i) & 0xC0) != 0x80)
            return 0;
    // Overlong and surrogate forms are not UTF-8.
    if ((c == 0xE0 && b(at + 1) < 0xA0) || (c == 0xED && b(at + 1) >= 0xA0) || (c == 0xF0 && b(at + 1) < 0x90) ||
        (c == 0xF4 && b(at + 1) >= 0x90))
        return 0;
    return n;
}

// The words of the line that are UTF-8 Latin letters (two bytes, U+00C0 to
// U+017F, where every Polish letter lies), when the whole line is UTF-8: read
// as Windows-1250, each such letter shows as two others. Windows-1250 text
// alone seldom passes both tests (a capital before a letter of 0x80 to 0xBF
// makes UTF-8, but not of that range).
std::string Utf8Words(std::string_view line) {
    std::vector<std::size_t> letters;
    for (std::size_t at = 0; at < line.size();) {
        if (static_cast<unsigned char>(line[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t n = Utf8At(line, at);
        if (n == 0)
            return {};
        unsigned char lead = static_cast<unsigned char>(line[at]);
        if (n == 2 && lead >= 0xC3 && lead <= 0xC5)
            letters.push_back(at);
        at += n;
    }
    auto stop = [&](std::size_t i) { return std::strchr(" {}:\r\n\t", line[i]) != nullptr; };
    std::string words;
    std::size_t shown_to = 0;
    for (std::size_t at : letters) {
        if (at < shown_to)
            continue;
        std::size_t begin = at, end = at;
        while (begin > 0 && !stop(begin - 1))
            --begin;
        while (end < line.size() && !stop(end))
            ++end;
        words += words.empty() ? "" : ", ";
        words += line.substr(begin, end - begin);
        shown_to = end;
    }
    return words;
}

// The reading that needs no service: lines, header keys and item fields as
// the rules take them, the type followed to the item lines, the codes. The
// steps that ask the host are virtual; here they ask nothing. Lines and
// fields are views into the file's bytes: a file of a million lines is read
// without a copy of each.
class Scanner {
public:
    /// findings: where what is said goes; none: nothing is said.
    Scanner(PriceFileType& out, std::vector<Finding>* findings) : out_(out), findings_(findings) {}
    virtual ~Scanner() = default;
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    void Line(int number, std::string_view text, bool cut, bool nul) {
        line_ = number;
        if (cut)
            Say("longer than " + std::to_string(pf::kLineBuffer - 2) +
                " bytes and its line end: the rest of the line is not read");
        if (nul)
            Say("a NUL byte: the rest of the line is not read");
        // The line without its line end, LF or CR LF.
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
        }
        if (findings_) {
            std::string words = Utf8Words(text);
            if (!words.empty())
                Say("UTF-8 text in a file read as Windows-1250: " + words + " would be garbled");
        }
        if (text.compare(0, pf::kItemPrefixLength, pf::kItemPrefix) == 0)
            Item(text);
        else
            Header(text);
    }

    void Finish() {
        out_.final_type = type_;
        if (out_.item_lines == 0) {
            out_.type = type_;
            line_ = 0;
            Say("no item lines: the file would be archived and change nothing", false);
        }
        if (out_.left_at != 0)
            ForgetItems();
    }

protected:
    /// The item's values as the line gives them.
    struct Values {
        std::string_view value[pf::kItemFieldCount];  ///< cut to their widths
        int seen[pf::kItemFieldCount] = {};
        std::string_view whole_code;  ///< Kod{} not cut
        bool code_cut = false;
    };

    /// An item line as the plug-in keeps it, its texts views into the line.
    struct LineItem {
        int line = 0;
        std::string_view code;        ///< CheckedItem's
        std::string_view given_code;  ///< CheckedItem's
        std::string_view key;         ///< CheckedItem's
        double gross = 0;
        double net = 0;
        bool priced = false;
        bool host_code = false;
    };

    /// Whether Equal compares bytes, as this host does: field names are then
    /// compared in line, five fields of a million lines each.
    bool bytes_compared_ = true;

    /// Room for a code in the host's letters, as convert_letters may write it.
    static constexpr std::size_t kSpeltRoom = 4 * (kLongestItemKey + 1);

    void Say(const std::string& text, bool loss = true) {
        if (findings_)
            findings_->push_back({line_, text, loss});
    }

    /// The host's comparison of count characters of a, as a C string, and b;
    /// this host compares bytes.
    virtual bool Equal(std::string_view a, const char* b, int count) const {
        // b's NUL within count ends the comparison, as a's end does.
        const std::size_t n = count < 1 ? 0 : static_cast<std::size_t>(count);
        const std::size_t length = strnlen(b, n);
        return length < n ? a == std::string_view(b, length) : a.substr(0, n) == std::string_view(b, n);
    }
    /// A date value of a known key, not empty.
    virtual void Date(const pf::HeaderKey&, std::string_view) {}
    /// The item's VAT code and prices from its values, with their findings.
    virtual void Prices(LineItem&, const Values&) {}
    /// The code (the file's letters, at most kLongestItemKey) in the host's
    /// letters, ended by a NUL in host (kSpeltRoom bytes); false when the
    /// host's letters cannot spell it exactly.
    virtual bool Spelt(std::string_view code, char* host) const {
        for (std::size_t i = 0; i < code.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(code[i]);
            int byte = c < 0x80 ? c : MazoviaByte(c);
            if (byte < 0)
                return false;
            host[i] = static_cast<char>(byte);
        }
        host[code.size()] = '\0';
        return true;
    }
    /// An item the plug-in keeps, until ForgetItems.
    virtual void Keep(const LineItem& item) = 0;
    /// The plug-in leaves the file: it keeps none of its items.
    virtual void ForgetItems() = 0;

private:
    // Whether field begins with name (n bytes, no NUL among them).
    static bool BytesEqual(std::string_view field, const char* name, std::size_t n) {
        if (field.size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (field[i] != name[i])
                return false;
        return true;
    }

    // The Mazovia byte of a Windows-1250 byte's character; -1: none.
    static int MazoviaByte(unsigned char c) {
        static const std::array<int, 0x80> bytes = [] {
            std::array<int, 0x80> table{};
            for (int b = 0x80; b < 0x100; ++b) {
                char byte = static_cast<char>(b);
                wchar_t u = 0;
                table[static_cast<std::size_t>(b - 0x80)] = -1;
                if (MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &byte, 1, &u, 1) != 1)
                    continue;
                for (int m = 0x80; m < 0x100; ++m)
                    if (sdk::MazoviaChar(static_cast<unsigned char>(m)) == static_cast<char32_t>(u)) {
                        table[static_cast<std::size_t>(b - 0x80)] = m;
                        break;
                    }
            }
            return table;
        }();
        return bytes[static_cast<std::size_t>(c - 0x80)];
    }

    void Header(std::string_view text) {
        std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            if (!Blank(text))
                Say("no colon: not a header line, and not read", false);
            return;
        }
        std::string_view key = text.substr(0, colon);
        std::string_view value = text.substr(colon + 1);
        if (value.size() > pf::kLongestValue) {
            Say("the value is cut to " + std::to_string(pf::kLongestValue) + " characters");
            value = value.substr(0, pf::kLongestValue);
        }
        const pf::HeaderKey* found = nullptr;
        if (key.size() <= pf::kLongestKey)
            for (const pf::HeaderKey& k : pf::kHeaderKeys)
                if (Equal(key, k.name, static_cast<int>(std::strlen(k.name)) + 1))
                    found = &k;
        if (!found) {
            UnknownKey(std::string(key));
            return;
        }
        if (found->kind == pf::HeaderKind::kDate && !value.empty())
            Date(*found, value);
        if (found->kind == pf::HeaderKind::kText && value.size() > static_cast<std::size_t>(found->width))
            Say(std::string(found->name) + " is cut to " + std::to_string(found->width) + " characters");
        if (std::strcmp(found->name, "TypDok") == 0) {
            type_ = value.substr(0, static_cast<std::size_t>(found->width));
            type_differs_ = type_ != out_.type;
        }
    }

    // A key that matches none: a known key behind a byte-order mark or
    // before a blank loses its value; any other is no key of the format.
    void UnknownKey(const std::string& key) {
        std::string bare = key;
        std::string why;
        if (bare.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            bare.erase(0, 3);
            why = "a byte-order mark before the key";
        }
        std::size_t end = bare.find_last_not_of(" \t");
        if (end != std::string::npos && end + 1 < bare.size()) {
            bare.erase(end + 1);
            why += std::string(why.empty() ? "" : ", ") + "a blank before the colon";
        }
        std::size_t begin = bare.find_first_not_of(" \t");
        if (begin != std::string::npos && begin > 0) {
            bare.erase(0, begin);
            why += std::string(why.empty() ? "" : ", ") + "a blank before the key";
        }
        for (const pf::HeaderKey& k : pf::kHeaderKeys)
            if (!why.empty() && Equal(bare, k.name, static_cast<int>(std::strlen(k.name)) + 1)) {
                Say("the header line matches no key (" + why + "): " + k.name + " is not set");
                return;
            }
        Say("the header line matches no key: " + Quoted(key) + " is no key of the format; ignored", false);
    }

    void Item(std::string_view text) {
        ++out_.item_lines;
        if (out_.item_lines == 1) {
            out_.type = type_;
            type_differs_ = false;
        } else if (type_differs_ && out_.left_at == 0) {
            out_.left_at = line_;
            Say("TypDok is now " + Quoted(type_) + ", not " + Quoted(out_.type) +
                ": the import stops here and leaves the file in the input directory");
        }
        if (out_.left_at != 0)
            return;

        Values values;
        std::size_t at = pf::kItemPrefixLength;
        int n = 0;
        for (; n < pf::kFieldsRead && at < text.size(); ++n) {
            std::size_t brace =
                static_cast<std::size_t>(FindByte(text.data() + at, text.data() + text.size(), '}') - text.data());
            if (brace == text.size()) {
                Say(Quoted(text.substr(at)) + " has no closing brace: not read");
                break;
            }
            Field(text.substr(at, brace - at), values);
            at = brace + 1;
        }
        if (n == pf::kFieldsRead && at < text.size())
            Say("the fields after the " + std::to_string(pf::kFieldsRead) +
                "th are not read: " + Quoted(text.substr(at)));
        LineItem item;
        item.line = line_;
        item.code = values.value[pf::kCode];
        item.given_code = values.whole_code;
        Prices(item, values);
        char host[kSpeltRoom];
        Code(item, values.code_cut, host);
        Keep(item);
    }

    void Field(std::string_view field, Values& values) {
        for (int id = 0; id < pf::kItemFieldCount; ++id) {
            const pf::ItemField& f = pf::kItemFields[id];
            const std::size_t name_length = kFieldNameLength[static_cast<std::size_t>(id)];
            if (!(bytes_compared_ ? BytesEqual(field, f.name, name_length)
                                  : Equal(field, f.name, static_cast<int>(name_length))))
                continue;
            std::string_view value = field.substr(name_length);
            if (values.seen[id]++ > 0)
                Say(std::string(f.name) + "} is given again: the later value counts", false);
            bool cut = value.size() > static_cast<std::size_t>(f.width);
            if (f.key) {
                values.code_cut = cut;
                values.whole_code = value;
            }
            if (cut) {
                if (f.key)
                    Say("the code " + Quoted(value) + " is longer than the host keeps (" + std::to_string(f.width) +
                        " characters): the item is not priced");
                else
                    Say(std::string(f.name) + "} " + Quoted(value) + " is cut to " + std::to_string(f.width) +
                            " characters",
                        id != pf::kName && id != pf::kAssortment);
                value = value.substr(0, static_cast<std::size_t>(f.width));
            }
            values.value[id] = value;
            return;
        }
        std::string why = !field.empty() && (field[0] == ' ' || field[0] == '\t') ? "a blank before the field's name"
                          : field.find('{') == std::string_view::npos             ? "no field name"
                                                                                  : "no field of the format";
        Say("the field " + Quoted(std::string(field) + "}") + " is not read (" + why + ")");
    }

    // host: kSpeltRoom bytes, which the key is a view into.
    void Code(LineItem& item, bool cut, char* host) {
        if (item.code.empty()) {
            Say("no code: the item cannot be recognised");
            return;
        }
        if (cut)
            return;
        // As the plug-in seeks it: in the host's letters, exactly.
        if (!Spelt(item.code, host)) {
            Say("the code " + Quoted(item.code) + " has letters the host cannot spell: the item is not priced");
            return;
        }
        item.host_code = true;
        FoldCase(host, item.code.size());
        item.key = std::string_view(host, item.code.size());
        // Only the finding needs the lines seen.
        if (!findings_)
            return;
        if (auto at = first_line_.find(item.key); at != first_line_.end())
            Say("the code " + Quoted(item.code) + " again (first on line " + std::to_string(at->second) +
                "): the goods get the later price");
        else
            first_line_.emplace(std::string(item.key), line_);
    }

    PriceFileType& out_;
    std::vector<Finding>* findings_;
    int line_ = 0;
    std::string type_;
    bool type_differs_ = false;  // type_ is not the type of the first item line
    std::map<std::string, int, std::less<>> first_line_;
};

// The scan into a reading: items as CheckedItems, with the findings.
class Collector : public Scanner {
public:
    explicit Collector(PriceFileReading& out) : Scanner(out, &out.findings), reading_(out) {}

private:
    void Keep(const LineItem& item) override {
        reading_.items.push_back({item.line, std::string(item.code), std::string(item.given_code),
                                  std::string(item.key), item.gross, item.net, item.priced, item.host_code});
    }
    void ForgetItems() override { reading_.items.clear(); }

    PriceFileReading& reading_;
};

// The scan for codes and keys alone.
class KeyScanner : public Scanner {
public:
    explicit KeyScanner(PriceFileKeys& out) : Scanner(out, nullptr), keys_(out) {}

private:
    void Keep(const LineItem& item) override {
        ScannedKey& kept = keys_.items.emplace_back();
        kept.given_code = item.given_code;
        kept.key_size = static_cast<unsigned char>(item.key.size());
        // The key lies in a buffer of kSpeltRoom: a copy of a fixed size is
        // made in line.
        if (!item.key.empty())
            std::memcpy(kept.key, item.key.data(), sizeof kept.key);
    }
    void ForgetItems() override { keys_.items.clear(); }

    PriceFileKeys& keys_;
};

// Whether the host's VAT table has the code (33: no rate given).
bool VatCodeKnown(int code) {
    if (code == kVatNotGiven)
        return true;
    for (const Vat& v : kVatTable)
        if (v.code == code)
            return true;
    return false;
}

// The whole reading: dates, VAT rates, prices and letters by the host's
// services, as the plug-in calls them.
class Reader : public Collector {
public:
    Reader(const PriceServices& host, PriceFileReading& out) : Collector(out), host_(host) { bytes_compared_ = false; }

private:
    bool Equal(std::string_view a, const char* b, int count) const override {
        // The host reads a C string: a piece of a line fits a line buffer.
        char text[pf::kLineBuffer];
        std::size_t n = std::min(a.size(), sizeof text - 1);
        std::memcpy(text, a.data(), n);
        text[n] = '\0';
        return host_.text_compare_n(text, b, count) == 0;
    }

    void Date(const pf::HeaderKey& key, std::string_view text) override {
        std::string value(text);
        char date[64] = {};
        host_.date_text_convert(date, value.c_str());
        if (date[0] == '\0')
            Say(std::string(key.name) + " " + Quoted(value) + " is no date the host reads: it is left empty");
    }

    void Prices(LineItem& item, const Values& values) override {
        const std::string vat(values.value[pf::kVat]);
        int vat_code = pf::kNoVatCode;
        if (!vat.empty()) {
            vat_code = host_.vat_code_from_text(vat.c_str());
            if (vat_code < 0)
                Say("the VAT rate " + Quoted(vat) + " is unknown to the host: the item gets no price");
        }
        bool gross = !values.value[pf::kGross].empty();
        const std::string price(gross ? values.value[pf::kGross] : values.value[pf::kNet]);
        if (gross && !values.value[pf::kNet].empty())
            Say("both prices: the gross one counts, CenaSp{n" + std::string(values.value[pf::kNet]) + "} is not read",
                false);
        if (gross) {
            item.gross = host_.round_amount(host_.text_to_double(price.c_str()) * pf::kPriceScale, pf::kPricePrecision);
            item.net = static_cast<double>(
                host_.double_to_long(host_.convert_gross_net(1, vat_code, item.gross, pf::kPricePrecision)));
        } else {
            item.net = host_.round_amount(host_.text_to_double(price.c_str()) * pf::kPriceScale, pf::kPricePrecision);
            item.gross = static_cast<double>(
                host_.double_to_long(host_.convert_gross_net(2, vat_code, item.net, pf::kPricePrecision)));
        }
        if (vat_code < 0 || (item.gross > 0.0) != (item.net > 0.0))
            item.gross = item.net = 0.0;
        item.priced = pf::PriceAccepted(item.gross) && pf::PriceAccepted(item.net);
        // The host answers a code for any rate; one its table lacks converts
        // the other price at whatever that code gives, and the plug-in
        // writes it without a word.
        if (vat_code >= 0 && !VatCodeKnown(vat_code))
            Say("the VAT rate " + Quoted(vat) + " is not one the host knows" +
                (item.priced ? ": the other price would be computed as " +
                                   (gross ? Amount(item.net) + " net from " + Amount(item.gross) + " gross"
                                          : Amount(item.gross) + " gross from " + Amount(item.net) + " net")
                             : ""));
        PriceFindings(price, gross ? item.gross : item.net, item.priced, vat_code >= 0);
    }

    void PriceFindings(const std::string& text, double read, bool priced, bool vat_known) {
        std::string field = Quoted(text);
        switch (pf::FormOfPrice(text.c_str())) {
        case pf::PriceForm::kEmpty:
            Say("no price: the item is not priced");
            return;
        case pf::PriceForm::kNotNumber:
            Say("the price " + field + " is not a number" + (priced ? ": read as " + Amount(read) : ": not priced"));
            return;
        case pf::PriceForm::kComma:
            Say("the price " + field + " has a comma where a point is meant" +
                (priced ? ": read as " + Amount(read) : ": not priced"));
            return;
        case pf::PriceForm::kSigned:
        case pf::PriceForm::kPlain:
            break;
        }
        if (!vat_known)
            return;
        if (read <= 0.0)
            Say("the price " + field + " is 0 or less: not priced");
        else if (!priced)
            Say("the price " + field + " is too large for the host: not priced");
        else if (std::fabs(read / pf::kPriceScale - std::strtod(text.c_str(), nullptr)) > 1e-6)
            Say("the price " + field + " is changed: read as " + Amount(read));
    }

    bool Spelt(std::string_view code, char* host) const override {
        char given[kLongestItemKey + 1];
        std::memcpy(given, code.data(), code.size());
        given[code.size()] = '\0';
        std::memset(host, 0, kSpeltRoom);
        std::memcpy(host, given, code.size() + 1);
        bool spelt = true;
        for (unsigned char c : code)
            spelt = spelt && c < 0x80;
        if (!spelt) {
            spelt = host_.convert_letters(host, given, sdk::kLettersPriceFile, sdk::kLettersHost) != nullptr &&
                    std::strlen(host) == code.size();
            for (std::size_t i = 0; spelt && i < code.size(); ++i)
                spelt = host[i] != '?' || code[i] == '?';
        }
        return spelt;
    }

    const PriceServices& host_;
};

// Reads bytes line by line as the plug-in's line reader cuts them.
void ReadLines(std::string_view bytes, Scanner& reader) {
    const std::size_t most = pf::kLineBuffer - 1;
    bool rest = false;
    int number = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // A line end is sought no further than the buffer holds.
        const char* begin = bytes.data() + at;
        const char* end = begin + std::min(most, bytes.size() - at);
        const char* stop = FindByte(begin, end, '\n', '\0');
        const char* nul = stop < end && *stop == '\0' ? stop : nullptr;
        if (nul)
            stop = FindByte(stop, end, '\n');
        std::string_view chunk(begin, static_cast<std::size_t>((stop < end ? stop + 1 : end) - begin));
        at += chunk.size();
        bool skipped = rest;
        rest = chunk.size() == most && chunk.back() != '\n';
        if (skipped)
            continue;
        ++number;
        if (nul)
            chunk = chunk.substr(0, static_cast<std::size_t>(nul - begin));
        reader.Line(number, chunk, rest, nul != nullptr);
    }
    reader.Finish();
}
}  // namespace

int PriceFileType::Command() const {
    if (left_at != 0)
        return 0;
    if (type == pf::kTypeChange)
        return 2;
    if (type == pf::kTypePromotion)
        return 3;
    return 0;
}

bool PriceFileType::ImportedBy(int command) const {
    const char* own = command == 2 ? pf::kTypeChange : command == 3 ? pf::kTypePromotion : nullptr;
    return own && left_at == 0 && final_type == own && (item_lines == 0 || type == own);
}

bool PriceFileReading::Loses() const {
    for (const Finding& f : findings)
        if (f.loss)
            return true;
    return false;
}

PriceFileReading ReadPriceFile(const std::string& bytes, const PriceServices& host) {
    PriceFileReading out;
    Reader reader(host, out);
    ReadLines(bytes, reader);
    return out;
}

PriceFileReading ScanPriceFile(const std::string& bytes) {
    PriceFileReading out;
    Collector scanner(out);
    ReadLines(bytes, scanner);
    return out;
}

PriceFileKeys ScanPriceFileKeys(std::string_view bytes) {
    PriceFileKeys out;
    KeyScanner scanner(out);
    ReadLines(bytes, scanner);
    return out;
}

void FoldCase(char* code, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (code[i] >= 'a' && code[i] <= 'z')
            code[i] = static_cast<char>(code[i] - 'a' + 'A');
}

std::string CaseFolded(std::string code) {
    FoldCase(code.data(), code.size());
    return code;
}

std::string Shown(std::string_view bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        const sdk::PolishLetter* letter = nullptr;
        for (const sdk::PolishLetter& l : sdk::kPolishLetters)
            if (l.cp1250 == c)
                letter = &l;
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else if (letter) {
            // Every Polish letter lies below U+0800: two bytes of UTF-8.
            shown += static_cast<char>(0xC0 | (letter->unicode >> 6));
            shown += static_cast<char>(0x80 | (letter->unicode & 0x3F));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

}  // namespace glavro
