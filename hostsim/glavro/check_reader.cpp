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

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "hostsim/texts/vat.h"
#include "sdk/host_types.h"
#include "sdk/mazovia.h"
#include "sdk/price_file.h"

namespace glavro {
namespace {

namespace pf = sdk::price_file;

// A text of the file in quotes; a long one by its beginning.
std::string Quoted(const std::string& bytes) {
    constexpr std::size_t kShown = 40;
    return "'" + (bytes.size() > kShown ? Shown(bytes.substr(0, kShown)) + "..." : Shown(bytes)) + "'";
}

std::string Amount(double times10000) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", times10000 / pf::kPriceScale);
    return text;
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The length of a UTF-8 sequence of two or more bytes at s[at]; 0 when there
// is none (a Windows-1250 letter alone is no such sequence).
std::size_t Utf8At(const std::string& s, std::size_t at) {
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
std::string Utf8Words(const std::string& line) {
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
        words += (words.empty() ? "" : ", ") + line.substr(begin, end - begin);
        shown_to = end;
    }
    return words;
}

// The reading that needs no service: lines, header keys and item fields as
// the rules take them, the type followed to the item lines, the codes. The
// steps that ask the host are virtual; here they ask nothing.
class Scanner {
public:
    explicit Scanner(PriceFileReading& out) : out_(out) {}
    virtual ~Scanner() = default;
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    void Line(int number, std::string text, bool cut, bool nul) {
        line_ = number;
        if (cut)
            Say("longer than " + std::to_string(pf::kLineBuffer - 2) +
                " bytes and its line end: the rest of the line is not read");
        if (nul)
            Say("a NUL byte: the rest of the line is not read");
        if (text.size() > 1 && text[text.size() - 2] == '\r' && text.back() == '\n')
            text.replace(text.size() - 2, 2, "\n");
        std::string words = Utf8Words(text);
        if (!words.empty())
            Say("UTF-8 text in a file read as Windows-1250: " + words + " would be garbled");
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
            out_.items.clear();
    }

protected:
    /// The item's values as the line gives them.
    struct Values {
        std::string value[pf::kItemFieldCount];  ///< cut to their widths
        int seen[pf::kItemFieldCount] = {};
        std::string whole_code;  ///< Kod{} not cut
        bool code_cut = false;
    };

    void Say(const std::string& text, bool loss = true) { out_.findings.push_back({line_, text, loss}); }

    /// The host's comparison of count characters; this host compares bytes.
    virtual bool Equal(const char* a, const char* b, int count) const {
        return count < 1 || std::strncmp(a, b, static_cast<std::size_t>(count)) == 0;
    }
    /// A date value of a known key, not empty.
    virtual void Date(const pf::HeaderKey&, const std::string&) {}
    /// The item's VAT code and prices from its values, with their findings.
    virtual void Prices(CheckedItem&, const Values&) {}
    /// The code (the file's letters) in the host's letters; false when the
    /// host's letters cannot spell it exactly.
    virtual bool Spelt(const std::string& code, std::string& host) const {
        host.clear();
        for (unsigned char c : code) {
            int byte = c < 0x80 ? c : MazoviaByte(c);
            if (byte < 0)
                return false;
            host += static_cast<char>(byte);
        }
        return true;
    }

private:
    // The Mazovia byte of a Windows-1250 byte's character; -1: none.
    static int MazoviaByte(unsigned char c) {
        char byte = static_cast<char>(c);
        wchar_t u = 0;
        if (MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &byte, 1, &u, 1) != 1)
            return -1;
        for (int m = 0x80; m < 0x100; ++m)
            if (sdk::MazoviaChar(static_cast<unsigned char>(m)) == static_cast<char32_t>(u))
                return m;
        return -1;
    }

    void Header(const std::string& text) {
        std::size_t colon = text.find(':');
        if (colon == std::string::npos) {
            if (!Blank(text))
                Say("no colon: not a header line, and not read", false);
            return;
        }
        std::string key = text.substr(0, colon);
        std::string value = text.substr(colon + 1);
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        if (value.size() > pf::kLongestValue) {
            Say("the value is cut to " + std::to_string(pf::kLongestValue) + " characters");
            value.resize(pf::kLongestValue);
        }
        const pf::HeaderKey* found = nullptr;
        if (key.size() <= pf::kLongestKey)
            for (const pf::HeaderKey& k : pf::kHeaderKeys)
                if (Equal(key.c_str(), k.name, static_cast<int>(std::strlen(k.name)) + 1))
                    found = &k;
        if (!found) {
            UnknownKey(key);
            return;
        }
        if (found->kind == pf::HeaderKind::kDate && !value.empty())
            Date(*found, value);
        if (found->kind == pf::HeaderKind::kText && value.size() > static_cast<std::size_t>(found->width))
            Say(std::string(found->name) + " is cut to " + std::to_string(found->width) + " characters");
        if (std::strcmp(found->name, "TypDok") == 0)
            type_ = value.substr(0, static_cast<std::size_t>(found->width));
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
            if (!why.empty() && Equal(bare.c_str(), k.name, static_cast<int>(std::strlen(k.name)) + 1)) {
                Say("the header line matches no key (" + why + "): " + k.name + " is not set");
                return;
            }
        Say("the header line matches no key: " + Quoted(key) + " is no key of the format; ignored", false);
    }

    void Item(const std::string& text) {
        ++out_.item_lines;
        if (out_.item_lines == 1)
            out_.type = type_;
        else if (type_ != out_.type && out_.left_at == 0) {
            out_.left_at = line_;
            Say("TypDok is now " + Quoted(type_) + ", not " + Quoted(out_.type) +
                ": the import stops here and leaves the file in the input directory");
        }
        if (out_.left_at != 0)
            return;

        Values values;
        const char* r = text.c_str() + pf::kItemPrefixLength;
        int n = 0;
        for (; n < pf::kFieldsRead; ++n) {
            if (*r == '\n')
                break;
            const char* brace = std::strchr(r, '}');
            if (!brace) {
                std::string rest(r);
                if (!rest.empty() && rest.back() == '\n')
                    rest.pop_back();
                if (!rest.empty())
                    Say(Quoted(rest) + " has no closing brace: not read");
                break;
            }
            Field(std::string(r, brace), values);
            r = brace + 1;
        }
        if (n == pf::kFieldsRead && *r != '\n' && *r != '\0')
            Say("the fields after the " + std::to_string(pf::kFieldsRead) +
                "th are not read: " + Quoted(std::string(r).substr(0, std::string(r).find('\n'))));
        CheckedItem item;
        item.line = line_;
        item.code = values.value[pf::kCode];
        item.given_code = values.whole_code;
        Prices(item, values);
        Code(item, values.code_cut);
        out_.items.push_back(item);
    }

    void Field(const std::string& field, Values& values) {
        for (int id = 0; id < pf::kItemFieldCount; ++id) {
            const pf::ItemField& f = pf::kItemFields[id];
            int name_length = static_cast<int>(std::strlen(f.name));
            if (!Equal(field.c_str(), f.name, name_length))
                continue;
            std::string value = field.substr(static_cast<std::size_t>(name_length));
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
                value.resize(static_cast<std::size_t>(f.width));
            }
            values.value[id] = value;
            return;
        }
        std::string why = !field.empty() && (field[0] == ' ' || field[0] == '\t') ? "a blank before the field's name"
                          : field.find('{') == std::string::npos                  ? "no field name"
                                                                                  : "no field of the format";
        Say("the field " + Quoted(field + "}") + " is not read (" + why + ")");
    }

    void Code(CheckedItem& item, bool cut) {
        if (item.code.empty()) {
            Say("no code: the item cannot be recognised");
            return;
        }
        if (cut)
            return;
        // As the plug-in seeks it: in the host's letters, exactly.
        std::string host;
        if (!Spelt(item.code, host)) {
            Say("the code " + Quoted(item.code) + " has letters the host cannot spell: the item is not priced");
            return;
        }
        item.host_code = true;
        item.key = CaseFolded(host);
        auto [at, fresh] = first_line_.emplace(item.key, line_);
        if (!fresh)
            Say("the code " + Quoted(item.code) + " again (first on line " + std::to_string(at->second) +
                "): the goods get the later price");
    }

    PriceFileReading& out_;
    int line_ = 0;
    std::string type_;
    std::map<std::string, int> first_line_;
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
class Reader : public Scanner {
public:
    Reader(const PriceServices& host, PriceFileReading& out) : Scanner(out), host_(host) {}

private:
    bool Equal(const char* a, const char* b, int count) const override {
        return host_.text_compare_n(a, b, count) == 0;
    }

    void Date(const pf::HeaderKey& key, const std::string& value) override {
        char date[64] = {};
        host_.date_text_convert(date, value.c_str());
        if (date[0] == '\0')
            Say(std::string(key.name) + " " + Quoted(value) + " is no date the host reads: it is left empty");
    }

    void Prices(CheckedItem& item, const Values& values) override {
        const std::string& vat = values.value[pf::kVat];
        int vat_code = pf::kNoVatCode;
        if (!vat.empty()) {
            vat_code = host_.vat_code_from_text(vat.c_str());
            if (vat_code < 0)
                Say("the VAT rate " + Quoted(vat) + " is unknown to the host: the item gets no price");
        }
        bool gross = !values.value[pf::kGross].empty();
        const std::string& price = gross ? values.value[pf::kGross] : values.value[pf::kNet];
        if (gross && !values.value[pf::kNet].empty())
            Say("both prices: the gross one counts, CenaSp{n" + values.value[pf::kNet] + "} is not read", false);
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

    bool Spelt(const std::string& code, std::string& host) const override {
        char converted[4 * (pf::kItemFields[pf::kCode].width + 1)] = {};
        std::memcpy(converted, code.c_str(), code.size() + 1);
        bool spelt = true;
        for (unsigned char c : code)
            spelt = spelt && c < 0x80;
        if (!spelt) {
            spelt =
                host_.convert_letters(converted, code.c_str(), sdk::kLettersPriceFile, sdk::kLettersHost) != nullptr &&
                std::strlen(converted) == code.size();
            for (std::size_t i = 0; spelt && i < code.size(); ++i)
                spelt = converted[i] != '?' || code[i] == '?';
        }
        host = converted;
        return spelt;
    }

    const PriceServices& host_;
};

// Reads bytes line by line as the plug-in's line reader cuts them.
void ReadLines(const std::string& bytes, Scanner& reader) {
    const std::size_t most = pf::kLineBuffer - 1;
    bool rest = false;
    int number = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        if (end - at > most)
            end = at + most;
        std::string chunk = bytes.substr(at, end - at);
        at = end;
        bool skipped = rest;
        rest = chunk.size() == most && chunk.back() != '\n';
        if (skipped)
            continue;
        ++number;
        std::size_t nul = chunk.find('\0');
        bool has_nul = nul != std::string::npos;
        if (has_nul)
            chunk.resize(nul);
        reader.Line(number, chunk, rest, has_nul);
    }
    reader.Finish();
}
}  // namespace

int PriceFileReading::Command() const {
    if (left_at != 0)
        return 0;
    if (type == pf::kTypeChange)
        return 2;
    if (type == pf::kTypePromotion)
        return 3;
    return 0;
}

bool PriceFileReading::ImportedBy(int command) const {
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
    Scanner scanner(out);
    ReadLines(bytes, scanner);
    return out;
}

std::string CaseFolded(std::string code) {
    for (char& c : code)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return code;
}

std::string Shown(const std::string& bytes) {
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
