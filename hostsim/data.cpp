// The data commands of glavro.exe: CSV files into the host's table files and
// the tables back out as CSV. A file is checked whole before anything is
// stored, and each table is written whole through its .tmp file, so a refused
// or failed load leaves the tables as they were.
#include "data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "letters.h"
#include "tablefile.h"
#include "vat.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

using Bytes = std::vector<unsigned char>;

// A CSV file of goods for 32767 goods stays far below this.
constexpr long kLargestCsv = 64L * 1024 * 1024;
constexpr long long kPriceLimit = 100000000;  // prices stay below it
// Price pads the fraction to this many digits and then multiplies the whole part by 10000, ten to
// this power. Its refusal text also spells out the 4, so the three change together.
constexpr int kPriceDecimals = 4;
constexpr int kHighestGoods = sdk::k9::kMaxGoods;

// LoadGoods reads its fields by position, f[0] for the code up to f[7] for the category, so the
// order of the names here is the order of those indexes.
const char kGoodsHeader[] = "code;name;unit;vat;net;gross;group;category";
// The dump has a goods number and two VAT columns that the load header lacks. Csv::Open compares
// headers exactly, so a goods dump is not accepted as a goods file without being rearranged.
const char kGoodsDump[] = "goods;code;name;unit;vat1;vat2;net;gross;group;category\n";
// This header and the one for warehouses serve both directions: the loader demands it and the dump
// writes it.
const char kCodesHeader[] = "code;warehouse;goods";
const char kWarehousesHeader[] = "number;name";

// A value of the file as a message quotes it: bounded, control bytes shown as '?'.
std::string Shown(const std::string& value) {
    constexpr std::size_t kShown = 40;
    std::string v = value;
    bool cut = false;
    if (v.size() > kShown) {
        // v[n] is the first byte to be dropped. While it is a continuation byte the cut moves
        // back, until it falls in front of a lead byte. With a two-byte letter at 39 and 40, v[40]
        // is a continuation byte, so n becomes 39 and the whole letter goes.
        std::size_t n = kShown;
        while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80)
            --n;  // not inside a UTF-8 sequence
        v.resize(n);
        cut = true;
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // below 0x20, and turn every accented letter into '?'.
    for (char& c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return "\"" + v + (cut ? "...\"" : "\"");
}

// An empty text is not a number, so an empty field is refused by the callers instead of being read
// as 0.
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
    // Only digits after the leading zeros count towards the limit of nine, so 0000000000012 is
    // still 12. Nine digits reach 999999999 at most, which fits a 32-bit long, so strtol cannot
    // overflow. For a text of zeros only, nz is npos and the length test is skipped. On a false
    // answer v may already hold the value that was out of range.
    std::size_t nz = s.find_first_not_of('0');
    if (!IsDigits(s) || (nz != std::string::npos && s.size() - nz > 9))
        return false;
    v = std::strtol(s.c_str(), nullptr, 10);
    return v >= lo && v <= hi;
}

bool IsUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t n;
        // n is the number of continuation bytes the lead byte calls for. 0x80 to 0xC1 cannot begin
        // a sequence and neither can anything above 0xF4. The second and later bytes are tested
        // only for the 10xxxxxx form, so this checks the framing; HostText's comparison after the
        // round trip decides about the letters themselves.
        if (b < 0x80)
            n = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            n = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            n = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            n = 3;
        else
            return false;
        // The bound is tested before the byte is read, so a sequence cut off by the end of the
        // text is refused without reading past it.
        for (std::size_t k = 1; k <= n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

// A text of the file in the host's letters, for a field of width bytes
// (with its NUL): an empty text, or why the row is refused.
std::string HostText(const std::string& column, const std::string& utf8, int width, std::string& out) {
    // The control character loop would catch a NUL too; testing for it first gives it a message of
    // its own.
    if (utf8.find('\0') != std::string::npos)
        return "NUL byte in the " + column;
    for (unsigned char c : utf8)
        if (c < 0x20 || c == 0x7F)
            return "control character in the " + column;
    if (!IsUtf8(utf8))
        return "the " + column + " is not UTF-8";
    // The conversion is proved by converting back: a letter without a counterpart does not return
    // as the same bytes, and the row is refused instead of being stored altered. This also means
    // that a text which passes here is dumped later with the same letters.
    out = Utf8ToMazovia(utf8);
    if (MazoviaToUtf8(out) != utf8)
        return "the " + column + " " + Shown(utf8) + " holds a letter that the host's letters (Mazovia) lack";
    // The length is measured after the conversion, since the field stores the host's letters: a
    // Polish letter of two UTF-8 bytes takes one byte there. A field of width 16 takes 15 bytes
    // and keeps the last for the NUL.
    if (out.size() > static_cast<std::size_t>(width - 1))
        return "the " + column + " is longer than " + std::to_string(width - 1) + " bytes in the host's letters";
    return {};
}

// Decimal currency with a point or a comma, times 10000, from its digits (a
// binary product would give 129899.99999999999 for 12.99).
std::string Price(const std::string& column, const std::string& s, double& scaled) {
    // The sign is taken off first so that -5 is reported as negative and -abc as no price. A minus
    // in front of zero is refused as well.
    bool negative = !s.empty() && s[0] == '-';
    std::string t = negative ? s.substr(1) : s;
    // Only the first separator splits the text. In 1.234,50 the fraction becomes 234,50, which is
    // not all digits, so thousands separators are refused. Digits are needed on both sides:
    // neither .5 nor 5. is a price.
    std::size_t sep = t.find_first_of(".,");
    std::string whole = t.substr(0, sep);
    std::string frac = sep == std::string::npos ? "" : t.substr(sep + 1);
    if (!IsDigits(whole) || (sep != std::string::npos && !IsDigits(frac)))
        return "the " + column + " " + Shown(s) + " is not a price";
    if (negative)
        return "the " + column + " " + Shown(s) + " is negative";
    if (frac.size() > static_cast<std::size_t>(kPriceDecimals))
        return "the " + column + " " + Shown(s) + " has more than 4 decimals";
    // Leading zeros go before the length test, so 0000000012 is 12. The test for more than nine
    // digits comes before strtoll, which therefore never sees a number too long for it; the
    // comparison then refuses the nine-digit values, 100000000 being the smallest of them.
    std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    if (whole.size() > 9 || std::strtoll(whole.c_str(), nullptr, 10) >= kPriceLimit)
        return "the " + column + " " + Shown(s) + " is not below 100000000";
    // Padding on the right turns the fraction into ten-thousandths. For 12.99 the fraction 99
    // becomes 9900, and 12 * 10000 + 9900 gives 129900; for 12.5 it becomes 5000 and the result is
    // 125000. The largest price, 99999999.9999, gives 999999999999.
    frac.resize(kPriceDecimals, '0');
    long long units = std::strtoll(whole.c_str(), nullptr, 10) * 10000 + std::strtoll(frac.c_str(), nullptr, 10);
    scaled = static_cast<double>(units);  // below 2^53: exact
    return {};
}

// Codes compare with A-Z folded to a-z only, as the plug-in's index does.
std::string Folded(const std::string& code) {
    // Bytes outside A-Z stay as they are, accented letters included, so two codes that differ only
    // in the case of such a letter are different codes.
    std::string f = code;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// One CSV file: UTF-8 (a BOM allowed), LF or CR LF, ';' between fields,
// fields optionally quoted ("a;b", "" for a quote), a header line.
class Csv {
public:
    // Call Open once, then Next until it answers false. Line and Refuse speak of the line read
    // last, so a row has to be refused before the next one is fetched.
    explicit Csv(std::string path) : path_(std::move(path)) {}

    // Reads the file and checks its header against headers (the same
    // columns, each a shorter form of the first); sets columns.
    std::string Open(std::initializer_list<const char*> headers, const std::string& expected, std::size_t& columns) {
        // Binary mode keeps the bytes as they are in the file; the CR of a CR LF is cut in
        // NextLine.
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f)
            return path_ + ": cannot be opened";
        char chunk[65536];
        std::size_t n;
        bool large = false;
        // The limit is tested after each chunk, so an oversized file is given up at most one chunk
        // past the limit instead of being read to its end.
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            bytes_.append(chunk, n);
            if (static_cast<long>(bytes_.size()) > kLargestCsv) {
                large = true;
                break;
            }
        }
        // The error flag belongs to the open stream and has to be read before fclose. Without it a
        // read error would look like the end of the file, and a shortened file could be loaded as
        // if it were whole.
        bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed)
            return path_ + ": cannot be read";
        if (large)
            return path_ + ": is larger than " + std::to_string(kLargestCsv / (1024 * 1024)) + " MiB";
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        // Starting at 3 keeps the BOM out of the header, which would otherwise match none of the
        // accepted forms.
        if (bytes_.rfind("\xEF\xBB\xBF", 0) == 0)
            at_ = 3;
        // Line ends after the last row end nothing; an empty line before is refused.
        while (bytes_.size() > at_ && (bytes_.back() == '\n' || bytes_.back() == '\r'))
            bytes_.pop_back();
        std::string header;
        bool any = NextLine(header);
        for (const char* h : headers)
            if (any && header == h) {
                // The number of columns follows from the header that was found, one more than its
                // semicolons: the full goods header has seven and gives 8. Every later row must
                // have exactly this many fields.
                columns = 1 + static_cast<std::size_t>(std::count(header.begin(), header.end(), ';'));
                return {};
            }
        return Refuse("the header must be " + expected);
    }

    // The next row's fields; false at the end. A row that cannot be split
    // answers true with why set.
    bool Next(std::vector<std::string>& fields, std::string& why) {
        std::string line;
        if (!NextLine(line))
            return false;
        // why is assigned for each row, so nothing is left of the row before. For an empty line
        // Split is not called and fields still holds the previous row; callers look at why before
        // they touch a field.
        why = line.empty() ? "empty line" : Split(line, fields);
        return true;
    }

    int Line() const { return line_; }

    std::string Refuse(const std::string& reason) const {
        return path_ + " line " + std::to_string(line_) + ": " + reason;
    }

private:
    bool NextLine(std::string& line) {
        // The last line has no line end (cut in Open), so at_ passes the end.
        if (at_ >= bytes_.size()) {
            if (line_ == 0)
                line_ = 1;  // an empty file: its header is missing
            return false;
        }
        // Lines are cut at every LF before quotes are looked at, so a quoted field cannot contain
        // a line break; such a field ends in the message about the missing closing quote.
        std::size_t end = bytes_.find('\n', at_);
        if (end == std::string::npos)
            end = bytes_.size();
        line = bytes_.substr(at_, end - at_);
        // One CR at most is removed, so a blank line in a CR LF file becomes an empty text and
        // Next refuses it like any other empty line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at_ = end + 1;
        ++line_;
        return true;
    }

    static std::string Split(const std::string& line, std::vector<std::string>& out) {
        out.clear();
        std::size_t i = 0;
        // Each turn reads one field and ends either at the end of the line or on a semicolon. The
        // end is tested after the field is stored, so a line that ends in a semicolon has an empty
        // last field: a;b; gives three fields.
        for (;;) {
            std::string f;
            if (i < line.size() && line[i] == '"') {
                for (++i;; ++i) {
                    if (i >= line.size())
                        return "a quoted field lacks its closing quote";
                    if (line[i] == '"') {
                        // Two quotes in a row stand for one. The extra step passes the first and
                        // the loop's own step passes the second, so "x""y" gives x"y. A single
                        // quote closes the field.
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            f += '"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    f += line[i];
                }
                // After the closing quote only a semicolon or the end of the line may follow; "a"b
                // is refused, not joined to ab.
                if (i < line.size() && line[i] != ';')
                    return "a quoted field goes on after its closing quote";
            } else {
                for (; i < line.size() && line[i] != ';'; ++i) {
                    if (line[i] == '"')
                        return "a quote inside a field that is not quoted";
                    f += line[i];
                }
            }
            out.push_back(std::move(f));
            if (i >= line.size())
                return {};
            ++i;  // the ';'
        }
    }

    std::string path_;
    std::string bytes_;
    std::size_t at_ = 0;
    int line_ = 0;
};

std::string FieldCount(std::size_t expected, std::size_t found) {
    return std::to_string(expected) + " fields expected, " + std::to_string(found) + " found";
}

// A table file of the data directory; a missing file is an empty table.
std::string ReadTable(const std::string& name, int table, int record_size, Bytes& records) {
    // The vector is emptied first, so a missing file gives no records even when the caller passes
    // one that was used before.
    records.clear();
    std::error_code ec;
    if (!fs::exists(DataPath(name), ec))
        return {};
    std::string why = ReadTableFile(DataPath(name), table, record_size, records);
    return why.empty() ? why : name + " " + why;
}

std::string WriteTable(const std::string& name, int table, int record_size, const Bytes& records) {
    std::string why = WriteTableFile(DataPath(name), table, record_size, records);
    return why.empty() ? why : name + " " + why;
}

std::string ReadWarehouses(Bytes& records) {
    return ReadTable(kWarehousesFile, sdk::kTableWarehouses, sdk::warehouse_record::kSize, records);
}
std::string ReadGoods(int warehouse, Bytes& records) {
    return ReadTable(GoodsFileName(warehouse), sdk::kTableGoods, sdk::k9::kSize, records);
}
std::string ReadCodes(Bytes& records) {
    return ReadTable(kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, records);
}

template <class Fn>
void EachRecord(const Bytes& records, int size, Fn fn) {
    // Only whole records are handed to fn; bytes at the end that do not fill a record are passed
    // by. size must be above 0, or the loop would not advance.
    for (std::size_t at = 0; at + static_cast<std::size_t>(size) <= records.size(); at += static_cast<std::size_t>(size))
        fn(records.data() + at);
}

std::set<int> WarehouseNumbers(const Bytes& warehouses) {
    std::set<int> numbers;
    EachRecord(warehouses, sdk::warehouse_record::kSize,
               [&](const unsigned char* r) { numbers.insert(RecordShort(r, sdk::warehouse_record::kNumber)); });
    return numbers;
}

std::string Undefined(int warehouse) { return "warehouse " + std::to_string(warehouse) + " is not defined"; }

// The codes a warehouse already knows (folded), from its goods file and the
// code table; the value is the line of the file that added it, 0 for none.
using KnownCodes = std::map<std::string, int>;
void AddKnownCodes(KnownCodes& known, int warehouse, const Bytes& goods, const Bytes& codes) {
    // Records with goods number 0 or without a code claim nothing. The goods file needs no
    // warehouse test because the caller read it for this warehouse, while the code table holds all
    // warehouses and is filtered below. emplace leaves an entry that is already there untouched.
    EachRecord(goods, sdk::k9::kSize, [&](const unsigned char* r) {
        std::string code = RecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth);
        if (RecordShort(r, sdk::k9::kGoodsNumber) != 0 && !code.empty())
            known.emplace(Folded(code), 0);
    });
    EachRecord(codes, sdk::code_record::kSize, [&](const unsigned char* r) {
        std::string code = RecordText(r, sdk::code_record::kCode, sdk::code_record::kCodeWidth);
        if (RecordShort(r, sdk::code_record::kWarehouse) == warehouse &&
            RecordShort(r, sdk::code_record::kGoodsNumber) != 0 && !code.empty())
            known.emplace(Folded(code), 0);
    });
}

// Refuses a code that the warehouse knows already; else notes it.
std::string NewCode(KnownCodes& known, const std::string& code, const std::string& utf8, int warehouse, int line) {
    // One emplace does both the lookup and the noting. When the code is known, it points at the
    // older entry, whose line number tells the two messages apart: 0 is a code from the tables,
    // anything else an earlier line of the same file.
    auto [it, added] = known.emplace(Folded(code), line);
    if (added)
        return {};
    if (it->second == 0)
        return "the code " + Shown(utf8) + " is already a code of warehouse " + std::to_string(warehouse);
    return "the code " + Shown(utf8) + " repeats line " + std::to_string(it->second);
}

std::string LoadWarehouses(const std::string& path, int& loaded) {
    Bytes warehouses;
    if (std::string why = ReadWarehouses(warehouses); !why.empty())
        return why;
    std::map<int, int> defined;  // number -> line that adds it (0: already there)
    for (int n : WarehouseNumbers(warehouses))
        defined.emplace(n, 0);

    Csv csv(path);
    std::size_t columns = 0;
    if (std::string why = csv.Open({kWarehousesHeader}, "\"" + std::string(kWarehousesHeader) + "\"", columns);
        !why.empty())
        return why;
    std::vector<int> added;
    std::vector<std::string> f;
    std::string why;
    while (csv.Next(f, why)) {
        // From here on each check runs only while why is empty, so the first fault in a row is the
        // one reported. The field count has to come first: it is what makes f[0] and f[1] valid.
        if (why.empty() && f.size() != columns)
            why = FieldCount(columns, f.size());
        long number = 0;
        if (why.empty() && !WholeNumber(f[0], 0, kHighestWarehouse, number))
            why = "the number " + Shown(f[0]) + " is not a warehouse number from 0 to 999";
        std::string name;
        if (why.empty())
            why = HostText("name", f[1], sdk::warehouse_record::kNameWidth, name);
        if (why.empty()) {
            auto [it, fresh] = defined.emplace(static_cast<int>(number), csv.Line());
            if (!fresh)
                why = "warehouse " + std::to_string(number) +
                      (it->second == 0 ? " is already defined" : " repeats line " + std::to_string(it->second));
        }
        if (!why.empty())
            return csv.Refuse(why);
        // The record starts as zeros, so whatever is not set below stays zero. It is added only to
        // the copy in memory; a refusal in a later row returns before any file is written.
        Bytes r(sdk::warehouse_record::kSize, 0);
        SetRecordShort(r.data(), sdk::warehouse_record::kNumber, static_cast<std::int16_t>(number));
        SetRecordText(r.data(), sdk::warehouse_record::kName, sdk::warehouse_record::kNameWidth, name);
        warehouses.insert(warehouses.end(), r.begin(), r.end());
        added.push_back(static_cast<int>(number));
    }

    // Every file the plug-in reads of a new warehouse; a file already there
    // is kept as it is. Made first and taken back if the table cannot be written.
    std::vector<std::string> made;
    auto take_back = [&] {
        for (const std::string& name : made)
            std::remove(DataPath(name).c_str());
    };
    std::error_code ec;
    // The code table is one file for all warehouses, so it is listed once, after the goods files.
    // It is listed even when the CSV has a header and no rows.
    std::vector<std::pair<std::string, int>> files;
    for (int w : added)
        files.emplace_back(GoodsFileName(w), sdk::kTableGoods);
    files.emplace_back(kCodesFile, sdk::kTableCodes);
    for (auto& [name, table] : files) {
        if (fs::exists(DataPath(name), ec))
            continue;
        int size = table == sdk::kTableGoods ? sdk::k9::kSize : sdk::code_record::kSize;
        if (std::string w = WriteTable(name, table, size, {}); !w.empty()) {
            take_back();
            return w;
        }
        // Noted only after the write succeeded, so take_back removes just the files this load
        // created and never one that was there before.
        made.push_back(name);
    }
    // The warehouse table comes last: a warehouse is listed there only once its files exist, and
    // until this write succeeds the new goods files belong to no listed warehouse.
    if (std::string w = WriteTable(kWarehousesFile, sdk::kTableWarehouses, sdk::warehouse_record::kSize, warehouses);
        !w.empty()) {
        take_back();
        return w;
    }
    loaded = static_cast<int>(added.size());
    return {};
}

std::string LoadGoods(int warehouse, const std::string& path, int& loaded) {
    if (warehouse < 0 || warehouse > kHighestWarehouse)
        return "warehouse " + std::to_string(warehouse) + " is not a warehouse number from 0 to 999";
    Bytes warehouses, goods, codes;
    if (std::string why = ReadWarehouses(warehouses); !why.empty())
        return why;
    if (WarehouseNumbers(warehouses).count(warehouse) == 0)
        return Undefined(warehouse) + " in " + kWarehousesFile;
    if (std::string why = ReadGoods(warehouse, goods); !why.empty())
        return why;
    if (std::string why = ReadCodes(codes); !why.empty())
        return why;
    KnownCodes known;
    // Codes from the code table count as well as those in the goods file, so a new article cannot
    // take a code that already leads to another one in this warehouse.
    AddKnownCodes(known, warehouse, goods, codes);
    int highest = 0;
    // New goods are numbered from the highest number in use, and gaps are not filled: with 1, 2
    // and 5 in the file the next is 6. An empty file starts at 1.
    EachRecord(goods, sdk::k9::kSize,
               [&](const unsigned char* r) { highest = std::max<int>(highest, RecordShort(r, sdk::k9::kGoodsNumber)); });

    Csv csv(path);
    std::size_t columns = 0;
    const std::string expected = "\"" + std::string(kGoodsHeader) + "\" (group and category may be left out)";
    // The accepted forms have 8, 7 and 6 columns. Each shorter one is the full header cut at the
    // end, so a field has the same index in all three.
    if (std::string why = csv.Open({kGoodsHeader, "code;name;unit;vat;net;gross;group", "code;name;unit;vat;net;gross"},
                                   expected, columns);
        !why.empty())
        return why;
    int count = 0;
    std::vector<std::string> f;
    std::string why;
    while (csv.Next(f, why)) {
        if (why.empty() && f.size() != columns)
            why = FieldCount(columns, f.size());
        std::string code, name, unit;
        if (why.empty())
            why = HostText("code", f[0], sdk::k9::kCodeWidth, code);
        if (why.empty() && code.empty())
            why = "empty code";
        if (why.empty())
            why = HostText("name", f[1], sdk::k9::kNameWidth, name);
        if (why.empty())
            why = HostText("unit", f[2], sdk::k9::kUnitWidth, unit);
        int vat = kVatUnknown;
        // The assignment sits behind the test of why, so a row that is already refused does not
        // look at f[3], which may not exist when the field count was wrong.
        if (why.empty() && (vat = VatCodeFromText(f[3].c_str())) == kVatUnknown)
            why = "unknown VAT rate " + Shown(f[3]);
        double net = 0, gross = 0;
        if (why.empty())
            why = Price("net price", f[4], net);
        if (why.empty())
            why = Price("gross price", f[5], gross);
        long group = 0, category = 0;
        // f[6] and f[7] exist only with the longer headers, so columns is tested before they are
        // read. When left out, group and category stay 0. The upper bound is the largest value a
        // 16-bit record field holds.
        if (why.empty() && columns > 6 && !WholeNumber(f[6], 0, 32767, group))
            why = "the group " + Shown(f[6]) + " is not a number from 0 to 32767";
        if (why.empty() && columns > 7 && !WholeNumber(f[7], 0, 32767, category))
            why = "the category " + Shown(f[7]) + " is not a number from 0 to 32767";
        // This comes after the checks of the fields because it notes the code as taken.
        if (why.empty())
            why = NewCode(known, code, f[0], warehouse, csv.Line());
        if (why.empty() && highest >= kHighestGoods)
            why = "warehouse " + std::to_string(warehouse) + " would pass 32767 goods";
        if (!why.empty())
            return csv.Refuse(why);
        Bytes r(sdk::k9::kSize, 0);
        SetRecordText(r.data(), sdk::k9::kName, sdk::k9::kNameWidth, name);
        SetRecordText(r.data(), sdk::k9::kCode, sdk::k9::kCodeWidth, code);
        SetRecordText(r.data(), sdk::k9::kUnit, sdk::k9::kUnitWidth, unit);
        SetRecordShort(r.data(), sdk::k9::kVat1, static_cast<std::int16_t>(vat));
        SetRecordShort(r.data(), sdk::k9::kVat2, static_cast<std::int16_t>(vat));
        SetRecordDouble(r.data(), sdk::k9::kNet, net);
        SetRecordDouble(r.data(), sdk::k9::kGross, gross);
        SetRecordShort(r.data(), sdk::k9::kGroup, static_cast<std::int16_t>(group));
        SetRecordShort(r.data(), sdk::k9::kCategory, static_cast<std::int16_t>(category));
        // highest rises only here, after the test against kHighestGoods, so the number still fits
        // the 16-bit field.
        SetRecordShort(r.data(), sdk::k9::kGoodsNumber, static_cast<std::int16_t>(++highest));
        goods.insert(goods.end(), r.begin(), r.end());
        ++count;
    }
    // goods holds the old records followed by the new ones, and the file is replaced by the whole
    // of it. loaded is set only after the write succeeds.
    if (std::string w = WriteTable(GoodsFileName(warehouse), sdk::kTableGoods, sdk::k9::kSize, goods); !w.empty())
        return w;
    loaded = count;
    return {};
}

std::string LoadCodes(const std::string& path, int& loaded) {
    Bytes warehouses, codes;
    if (std::string why = ReadWarehouses(warehouses); !why.empty())
        return why;
    if (std::string why = ReadCodes(codes); !why.empty())
        return why;
    std::set<int> defined = WarehouseNumbers(warehouses);
    // Per warehouse, read when a row first names it: its goods and its codes.
    std::map<int, std::set<int>> goods_of;
    std::map<int, KnownCodes> known_of;

    Csv csv(path);
    std::size_t columns = 0;
    if (std::string why = csv.Open({kCodesHeader}, "\"" + std::string(kCodesHeader) + "\"", columns); !why.empty())
        return why;
    int count = 0;
    std::vector<std::string> f;
    std::string why;
    while (csv.Next(f, why)) {
        if (why.empty() && f.size() != columns)
            why = FieldCount(columns, f.size());
        std::string code;
        if (why.empty())
            why = HostText("code", f[0], sdk::code_record::kCodeWidth, code);
        if (why.empty() && code.empty())
            why = "empty code";
        long warehouse = 0, goods = 0;
        if (why.empty() && !WholeNumber(f[1], 0, kHighestWarehouse, warehouse))
            why = "the warehouse " + Shown(f[1]) + " is not a warehouse number from 0 to 999";
        if (why.empty() && !WholeNumber(f[2], 1, kHighestGoods, goods))
            why = "the goods " + Shown(f[2]) + " is not a goods number from 1 to 32767";
        if (why.empty() && defined.count(static_cast<int>(warehouse)) == 0)
            why = Undefined(static_cast<int>(warehouse));
        // An entry in goods_of marks the warehouse as read, even if it has no goods, so each goods
        // file is read once however many rows name it.
        if (why.empty() && goods_of.count(warehouse) == 0) {
            Bytes records;
            // A table that cannot be read is no fault of the row, so the reason goes back without
            // the CSV's path and line.
            if (std::string r = ReadGoods(static_cast<int>(warehouse), records); !r.empty())
                return r;
            std::set<int>& numbers = goods_of[warehouse];
            EachRecord(records, sdk::k9::kSize, [&](const unsigned char* rec) {
                if (int n = RecordShort(rec, sdk::k9::kGoodsNumber); n != 0)
                    numbers.insert(n);
            });
            // codes already contains rows added earlier in this load, but none for this warehouse,
            // because its first valid row is the one that leads here. The codes noted with 0 are
            // therefore really from the stored tables.
            AddKnownCodes(known_of[warehouse], static_cast<int>(warehouse), records, codes);
        }
        if (why.empty() && goods_of[warehouse].count(static_cast<int>(goods)) == 0)
            why = "warehouse " + std::to_string(warehouse) + " has no goods " + std::to_string(goods);
        // Each warehouse has its own set of known codes, so the same code may be used in two
        // warehouses.
        if (why.empty())
            why = NewCode(known_of[warehouse], code, f[0], static_cast<int>(warehouse), csv.Line());
        if (!why.empty())
            return csv.Refuse(why);
        Bytes r(sdk::code_record::kSize, 0);
        SetRecordText(r.data(), sdk::code_record::kCode, sdk::code_record::kCodeWidth, code);
        SetRecordShort(r.data(), sdk::code_record::kWarehouse, static_cast<std::int16_t>(warehouse));
        SetRecordShort(r.data(), sdk::code_record::kGoodsNumber, static_cast<std::int16_t>(goods));
        codes.insert(codes.end(), r.begin(), r.end());
        ++count;
    }
    if (std::string w = WriteTable(kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, codes); !w.empty())
        return w;
    loaded = count;
    return {};
}

std::string HostField(const unsigned char* r, int offset, int width) {
    // The order matters: the bytes become UTF-8 first, and CsvField then works on the text as it
    // will stand in the CSV.
    return CsvField(MazoviaToUtf8(RecordText(r, offset, width)));
}

std::string DumpGoods(int warehouse, std::string& csv) {
    if (warehouse < 0 || warehouse > kHighestWarehouse)
        return "warehouse " + std::to_string(warehouse) + " is not a warehouse number from 0 to 999";
    Bytes warehouses, goods;
    if (std::string why = ReadWarehouses(warehouses); !why.empty())
        return why;
    if (WarehouseNumbers(warehouses).count(warehouse) == 0)
        return Undefined(warehouse) + " in " + kWarehousesFile;
    if (std::string why = ReadGoods(warehouse, goods); !why.empty())
        return why;
    csv = kGoodsDump;
    // The VAT columns hold the stored code numbers, not the rate texts that LoadGoods takes.
    // Records with goods number 0 are written too.
    EachRecord(goods, sdk::k9::kSize, [&](const unsigned char* r) {
        using namespace sdk::k9;
        csv += std::to_string(RecordShort(r, kGoodsNumber)) + ";" + HostField(r, kCode, kCodeWidth) + ";" +
               HostField(r, kName, kNameWidth) + ";" + HostField(r, kUnit, kUnitWidth) + ";" +
               std::to_string(RecordShort(r, kVat1)) + ";" + std::to_string(RecordShort(r, kVat2)) + ";" +
               PriceText(RecordDouble(r, kNet)) + ";" + PriceText(RecordDouble(r, kGross)) + ";" +
               std::to_string(RecordShort(r, kGroup)) + ";" + std::to_string(RecordShort(r, kCategory)) + "\n";
    });
    return {};
}

std::string DumpCodes(std::string& csv) {
    Bytes codes;
    if (std::string why = ReadCodes(codes); !why.empty())
        return why;
    csv = std::string(kCodesHeader) + "\n";
    EachRecord(codes, sdk::code_record::kSize, [&](const unsigned char* r) {
        using namespace sdk::code_record;
        csv += HostField(r, kCode, kCodeWidth) + ";" + std::to_string(RecordShort(r, kWarehouse)) + ";" +
               std::to_string(RecordShort(r, kGoodsNumber)) + "\n";
    });
    return {};
}

std::string DumpWarehouses(std::string& csv) {
    Bytes warehouses;
    if (std::string why = ReadWarehouses(warehouses); !why.empty())
        return why;
    csv = std::string(kWarehousesHeader) + "\n";
    EachRecord(warehouses, sdk::warehouse_record::kSize, [&](const unsigned char* r) {
        using namespace sdk::warehouse_record;
        csv += std::to_string(RecordShort(r, kNumber)) + ";" + HostField(r, kName, kNameWidth) + "\n";
    });
    return {};
}

std::string DumpJournal(std::string& csv) {
    std::string path = DataPath(kJournalFile);
    std::error_code ec;
    // A journal that does not exist yet is not an error; the answer is its header alone.
    if (!fs::exists(path, ec)) {
        csv = kJournalHeader;
        return {};
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::string(kJournalFile) + " cannot be opened";
    std::string bytes;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::string(kJournalFile) + " cannot be read";
    // The dump travels as a zero-terminated text.
    if (bytes.find('\0') != std::string::npos)
        return std::string(kJournalFile) + " holds a NUL byte";
    // The journal goes out byte for byte, with no conversion of letters or line ends.
    csv = bytes;
    return {};
}

}  // namespace

std::string LoadCsv(const std::string& what, int warehouse, const std::string& csv_path, int& loaded) {
    // Cleared first, and set by the loaders only after their last write, so the count is 0
    // whenever a reason is returned.
    loaded = 0;
    if (DataDirectory().empty())
        return "the host is not started";
    if (what == "warehouses")
        return LoadWarehouses(csv_path, loaded);
    if (what == "goods")
        return LoadGoods(warehouse, csv_path, loaded);
    if (what == "codes")
        return LoadCodes(csv_path, loaded);
    return "nothing to load as '" + what + "' (warehouses, goods, codes)";
}

std::string DumpCsv(const std::string& what, int warehouse, std::string& csv) {
    csv.clear();
    if (DataDirectory().empty())
        return "the host is not started";
    // warehouse matters for goods only; the other dumps cover the whole table or journal. An
    // unknown name gives its message the same way as a failed dump.
    std::string why = what == "goods"        ? DumpGoods(warehouse, csv)
                      : what == "codes"      ? DumpCodes(csv)
                      : what == "warehouses" ? DumpWarehouses(csv)
                      : what == "journal"    ? DumpJournal(csv)
                                             : "nothing to dump as '" + what + "' (goods, codes, warehouses, journal)";
    // The caller gets either a complete dump or an empty text with a reason, never a part of one.
    if (!why.empty())
        csv.clear();
    return why;
}

}  // namespace glavro
