// The loads of the data commands: a CSV file into a table of the data
// directory. A file is checked whole before anything is stored, and each table
// is written whole in one step, so a refused or failed load leaves the tables
// as they were. The column list reads the fields; each table adds its rules.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "columns.h"
#include "csv.h"
#include "fields.h"
#include "hostsim/data.h"
#include "hostsim/host.h"
#include "hostsim/letters.h"
#include "hostsim/tablefile.h"
#include "whole_tables.h"

namespace glavro {
namespace {

// "a", "a and b", "a, b and c".
std::string ListedWithAnd(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string Joined(const std::vector<std::string>& names, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ";" : "") + names[i];
    return out;
}

// The rows of a load file as records of its table.
class LoadFile {
public:
    explicit LoadFile(const ColumnList& list) : list_(list) {
        for (const Column& c : list.columns)
            if (c.load && (names_.empty() || names_.back() != c.load)) {
                names_.push_back(c.load);
                if (c.flags & kOptional)
                    optional_.push_back(c.load);
            }
    }

    // Reads the file and checks its header: the load names of the list, the
    // optional ones at its end possibly left out.
    std::string Open(const std::string& path) {
        if (std::string why = csv_.Open(path); !why.empty())
            return why;
        std::string header, why;
        bool any = csv_.NextLine(header, why);
        if (any && !why.empty())
            return csv_.Refuse(why);
        for (std::size_t left_out = 0; any && left_out <= optional_.size(); ++left_out)
            if (header == Joined(names_, names_.size() - left_out)) {
                given_ = names_.size() - left_out;
                return {};
            }
        std::string expected = "\"" + Joined(names_, names_.size()) + "\"";
        if (!optional_.empty())
            expected += " (" + ListedWithAnd(optional_) + " may be left out)";
        return csv_.Refuse("the header must be " + expected);
    }

    // The next row as a record: zeroed, every column the file gives stored.
    // False at the end; a refused row answers true with why set.
    bool Next(Records& record, std::string& why) {
        std::vector<std::string> fields;
        if (!csv_.NextRow(fields, why))
            return false;
        if (why.empty() && fields.size() != given_)
            why = std::to_string(given_) + " fields expected, " + std::to_string(fields.size()) + " found";
        record.assign(static_cast<std::size_t>(TableRow(list_.table).record_size), 0);
        for (const Column& c : list_.columns) {
            if (!why.empty())
                break;
            std::size_t at = 0;
            while (c.load && at < given_ && names_[at] != c.load)
                ++at;
            if (c.load && at < given_)
                why = StoreField(c, fields[at], record.data());
        }
        if (!why.empty())
            why = csv_.Refuse(why);
        return true;
    }

    int Line() const { return csv_.Line(); }
    std::string Refuse(const std::string& reason) const { return csv_.Refuse(reason); }

private:
    const ColumnList& list_;
    CsvReader csv_;
    std::vector<std::string> names_;     // header names of a full file
    std::vector<std::string> optional_;  // those that may be left out
    std::size_t given_ = 0;              // header names this file gives
};

std::string Undefined(int warehouse) { return "warehouse " + std::to_string(warehouse) + " is not defined"; }

// Codes compare with A-Z folded to a-z only, as the plug-in's index does.
std::string Folded(const std::string& code) {
    std::string f = code;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// The codes a warehouse already knows (folded), from its goods file and the
// code table; the value is the line of the file that added it, 0 for none.
using KnownCodes = std::map<std::string, int>;
void AddKnownCodes(KnownCodes& known, int warehouse, const Records& goods, const Records& codes) {
    EachRecord(goods, sdk::kTableGoods, [&](const unsigned char* r) {
        std::string code = RecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth);
        if (RecordShort(r, sdk::k9::kGoodsNumber) != 0 && !code.empty())
            known.emplace(Folded(code), 0);
    });
    EachRecord(codes, sdk::kTableCodes, [&](const unsigned char* r) {
        std::string code = RecordText(r, sdk::code_record::kCode, sdk::code_record::kCodeWidth);
        if (RecordShort(r, sdk::code_record::kWarehouse) == warehouse &&
            RecordShort(r, sdk::code_record::kGoodsNumber) != 0 && !code.empty())
            known.emplace(Folded(code), 0);
    });
}

// Refuses a code (host letters) that the warehouse knows already; else notes it.
std::string NewCode(KnownCodes& known, const std::string& code, int warehouse, int line) {
    auto [it, added] = known.emplace(Folded(code), line);
    if (added)
        return {};
    const std::string shown = ShownValue(MazoviaToUtf8(code));
    if (it->second == 0)
        return "the code " + shown + " is already a code of warehouse " + std::to_string(warehouse);
    return "the code " + shown + " repeats line " + std::to_string(it->second);
}

// Warehouses: a number once. Each new warehouse gets its empty goods file and
// the code table is made when missing: the files the plug-in reads.
std::string LoadWarehouses(const ColumnList& list, int, const std::string& path, int& loaded) {
    Records warehouses;
    if (std::string why = ReadShopTable(sdk::kTableWarehouses, 0, warehouses); !why.empty())
        return why;
    std::map<int, int> defined;  // number -> line that adds it (0: already there)
    EachRecord(warehouses, sdk::kTableWarehouses,
               [&](const unsigned char* r) { defined.emplace(RecordShort(r, sdk::warehouse_record::kNumber), 0); });

    LoadFile file(list);
    if (std::string why = file.Open(path); !why.empty())
        return why;
    std::vector<int> added;
    Records r;
    std::string why;
    while (file.Next(r, why)) {
        if (!why.empty())
            return why;
        int number = RecordShort(r.data(), sdk::warehouse_record::kNumber);
        auto [it, fresh] = defined.emplace(number, file.Line());
        if (!fresh)
            return file.Refuse("warehouse " + std::to_string(number) +
                               (it->second == 0 ? " is already defined" : " repeats line " + std::to_string(it->second)));
        warehouses.insert(warehouses.end(), r.begin(), r.end());
        added.push_back(number);
    }

    // A file already there is kept as it is. The new ones are made first and
    // taken back if the table cannot be written.
    std::vector<std::pair<int, int>> files, made;  // table, variant
    for (int w : added)
        files.emplace_back(sdk::kTableGoods, w);
    files.emplace_back(sdk::kTableCodes, 0);
    auto take_back = [&] {
        for (auto [table, variant] : made)
            RemoveShopFile(table, variant);
    };
    for (auto [table, variant] : files) {
        if (ShopFileExists(table, variant))
            continue;
        if (std::string w = WriteShopTable(table, variant, {}); !w.empty()) {
            take_back();
            return w;
        }
        made.emplace_back(table, variant);
    }
    if (std::string w = WriteShopTable(sdk::kTableWarehouses, 0, warehouses); !w.empty()) {
        take_back();
        return w;
    }
    loaded = static_cast<int>(added.size());
    return {};
}

// Goods of a defined warehouse: codes new to it, numbers from its highest on.
std::string LoadGoods(const ColumnList& list, int warehouse, const std::string& path, int& loaded) {
    if (std::string why = WarehouseOutOfRange(warehouse); !why.empty())
        return why;
    std::set<int> defined;
    if (std::string why = DefinedWarehouses(defined); !why.empty())
        return why;
    if (defined.count(warehouse) == 0)
        return Undefined(warehouse) + " in " + ShopFileName(sdk::kTableWarehouses);
    Records goods, codes;
    if (std::string why = ReadShopTable(sdk::kTableGoods, warehouse, goods); !why.empty())
        return why;
    if (std::string why = ReadShopTable(sdk::kTableCodes, 0, codes); !why.empty())
        return why;
    KnownCodes known;
    AddKnownCodes(known, warehouse, goods, codes);
    int highest = 0;
    EachRecord(goods, sdk::kTableGoods, [&](const unsigned char* r) {
        highest = std::max<int>(highest, RecordShort(r, sdk::k9::kGoodsNumber));
    });

    LoadFile file(list);
    if (std::string why = file.Open(path); !why.empty())
        return why;
    int count = 0;
    Records r;
    std::string why;
    while (file.Next(r, why)) {
        if (!why.empty())
            return why;
        why = NewCode(known, RecordText(r.data(), sdk::k9::kCode, sdk::k9::kCodeWidth), warehouse, file.Line());
        if (why.empty() && highest >= sdk::k9::kMaxGoods)
            why = "warehouse " + std::to_string(warehouse) + " would pass " + std::to_string(sdk::k9::kMaxGoods) +
                  " goods";
        if (!why.empty())
            return file.Refuse(why);
        SetRecordShort(r.data(), sdk::k9::kGoodsNumber, static_cast<std::int16_t>(++highest));
        goods.insert(goods.end(), r.begin(), r.end());
        ++count;
    }
    if (std::string w = WriteShopTable(sdk::kTableGoods, warehouse, goods); !w.empty())
        return w;
    loaded = count;
    return {};
}

// Further codes: of a defined warehouse, for goods in its goods file, new to it.
std::string LoadCodes(const ColumnList& list, int, const std::string& path, int& loaded) {
    std::set<int> defined;
    if (std::string why = DefinedWarehouses(defined); !why.empty())
        return why;
    Records codes;
    if (std::string why = ReadShopTable(sdk::kTableCodes, 0, codes); !why.empty())
        return why;
    // Per warehouse, read when a row first names it: its goods and its codes.
    std::map<int, std::set<int>> goods_of;
    std::map<int, KnownCodes> known_of;

    LoadFile file(list);
    if (std::string why = file.Open(path); !why.empty())
        return why;
    int count = 0;
    Records r;
    std::string why;
    while (file.Next(r, why)) {
        if (!why.empty())
            return why;
        int warehouse = RecordShort(r.data(), sdk::code_record::kWarehouse);
        int goods = RecordShort(r.data(), sdk::code_record::kGoodsNumber);
        if (defined.count(warehouse) == 0)
            return file.Refuse(Undefined(warehouse));
        if (goods_of.count(warehouse) == 0) {
            Records records;
            if (std::string bad = ReadShopTable(sdk::kTableGoods, warehouse, records); !bad.empty())
                return bad;
            std::set<int>& numbers = goods_of[warehouse];
            EachRecord(records, sdk::kTableGoods, [&](const unsigned char* rec) {
                if (int n = RecordShort(rec, sdk::k9::kGoodsNumber); n != 0)
                    numbers.insert(n);
            });
            AddKnownCodes(known_of[warehouse], warehouse, records, codes);
        }
        if (goods_of[warehouse].count(goods) == 0)
            return file.Refuse("warehouse " + std::to_string(warehouse) + " has no goods " + std::to_string(goods));
        why = NewCode(known_of[warehouse], RecordText(r.data(), sdk::code_record::kCode, sdk::code_record::kCodeWidth),
                      warehouse, file.Line());
        if (!why.empty())
            return file.Refuse(why);
        codes.insert(codes.end(), r.begin(), r.end());
        ++count;
    }
    if (std::string w = WriteShopTable(sdk::kTableCodes, 0, codes); !w.empty())
        return w;
    loaded = count;
    return {};
}

// Each table's rules; its column list reads the rows.
struct Loader {
    int table;
    std::string (*load)(const ColumnList& list, int warehouse, const std::string& path, int& loaded);
};
constexpr Loader kLoaders[] = {
    {sdk::kTableWarehouses, LoadWarehouses},
    {sdk::kTableGoods, LoadGoods},
    {sdk::kTableCodes, LoadCodes},
};

}  // namespace

std::string LoadCsv(const std::string& what, int warehouse, const std::string& csv_path, int& loaded) {
    loaded = 0;
    if (DataDirectory().empty())
        return "the host is not started";
    std::string names;
    for (const Loader& l : kLoaders) {
        if (what == TableRow(l.table).shown)
            return l.load(*ColumnsOf(l.table), warehouse, csv_path, loaded);
        names += (names.empty() ? "" : ", ") + std::string(TableRow(l.table).shown);
    }
    return "nothing to load as '" + Escaped(what) + "' (" + names + ")";
}

}  // namespace glavro
