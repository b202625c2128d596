//===- load.cpp - The loads of the data commands --------------------------===//
//
// The loads of the data commands: a CSV file into a table of the data
// directory. The column list reads the rows; a table's own rules check them
// against the shop. A file is checked whole before anything is stored and the
// table is written whole in one step, so a refused or failed load leaves the
// tables as they were.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/shop/columns.h"
#include "hostsim/shop/data_commands.h"
#include "hostsim/shop/load_file.h"
#include "hostsim/shop/whole_tables.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/texts/csv.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

/// What a table checks of its rows beyond their columns. The load reads the
/// table, calls Begin, Row for each row, and writes the table with the files
/// of Companions.
class TableRules {
public:
    virtual ~TableRules() = default;
    /// Before the rows, with the table as it stands: an empty text, or why
    /// the load cannot go on.
    virtual std::string Begin(int /*variant*/, const Records& /*table*/) { return {}; }
    /// A row's record, which it may complete: an empty text, or why the row
    /// is refused; stop set: why the whole load cannot go on.
    virtual std::string Row(unsigned char* /*record*/, int /*line*/, bool& /*stop*/) { return {}; }
    /// Files (table, variant) that go with the rows: made empty when missing
    /// before the table is written, taken back when it cannot be.
    virtual std::vector<std::pair<int, int>> Companions() const { return {}; }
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

// The codes of one warehouse (folded), each with the line of the file that
// added it, 0 for one the shop has already.
class KnownCodes {
public:
    // The codes of the warehouse's goods file and its codes in the code table.
    void AddShop(int warehouse, const Records& goods, const Records& codes) {
        EachRecord(goods, sdk::kTableGoods, [&](const unsigned char* r) {
            std::string code = RecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth);
            if (RecordShort(r, sdk::k9::kGoodsNumber) != 0 && !code.empty())
                lines_.emplace(Folded(code), 0);
        });
        EachRecord(codes, sdk::kTableCodes, [&](const unsigned char* r) {
            std::string code = RecordText(r, sdk::code_record::kCode, sdk::code_record::kCodeWidth);
            if (RecordShort(r, sdk::code_record::kWarehouse) == warehouse &&
                RecordShort(r, sdk::code_record::kGoodsNumber) != 0 && !code.empty())
                lines_.emplace(Folded(code), 0);
        });
    }
    // Refuses a code (host letters) the warehouse knows already; else notes it.
    std::string Add(const std::string& code, int warehouse, int line) {
        auto [it, added] = lines_.emplace(Folded(code), line);
        if (added)
            return {};
        const std::string shown = ShownValue(MazoviaToUtf8(code));
        if (it->second == 0)
            return "the code " + shown + " is already a code of warehouse " + std::to_string(warehouse);
        return "the code " + shown + " repeats line " + std::to_string(it->second);
    }

private:
    std::map<std::string, int> lines_;
};

// Warehouses: each number once. A new warehouse gets its empty goods file,
// and the code table is made when missing: the files the plug-in reads.
class WarehouseRules : public TableRules {
public:
    std::string Begin(int, const Records& table) override {
        EachRecord(table, sdk::kTableWarehouses,
                   [&](const unsigned char* r) { lines_.emplace(RecordShort(r, sdk::warehouse_record::kNumber), 0); });
        return {};
    }
    std::string Row(unsigned char* r, int line, bool&) override {
        int number = RecordShort(r, sdk::warehouse_record::kNumber);
        auto [it, fresh] = lines_.emplace(number, line);
        if (!fresh)
            return "warehouse " + std::to_string(number) +
                   (it->second == 0 ? " is already defined" : " repeats line " + std::to_string(it->second));
        added_.push_back(number);
        return {};
    }
    std::vector<std::pair<int, int>> Companions() const override {
        std::vector<std::pair<int, int>> files;
        for (int w : added_)
            files.emplace_back(sdk::kTableGoods, w);
        files.emplace_back(sdk::kTableCodes, 0);
        return files;
    }

private:
    std::map<int, int> lines_;  // number -> line that adds it (0: already there)
    std::vector<int> added_;
};

// Goods of one warehouse: codes new to it, numbers from its highest on.
class GoodsRules : public TableRules {
public:
    std::string Begin(int warehouse, const Records& goods) override {
        warehouse_ = warehouse;
        Records codes;
        if (std::string why = ReadShopTable(sdk::kTableCodes, 0, codes); !why.empty())
            return why;
        known_.AddShop(warehouse, goods, codes);
        EachRecord(goods, sdk::kTableGoods, [&](const unsigned char* r) {
            highest_ = std::max<int>(highest_, RecordShort(r, sdk::k9::kGoodsNumber));
        });
        return {};
    }
    std::string Row(unsigned char* r, int line, bool&) override {
        if (std::string why = known_.Add(RecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth), warehouse_, line);
            !why.empty())
            return why;
        if (highest_ >= sdk::k9::kMaxGoods)
            return "warehouse " + std::to_string(warehouse_) + " would pass " + std::to_string(sdk::k9::kMaxGoods) +
                   " goods";
        SetRecordShort(r, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(++highest_));
        return {};
    }

private:
    int warehouse_ = 0;
    int highest_ = 0;
    KnownCodes known_;
};

// Further codes: of a defined warehouse, for goods in its goods file, new to it.
class CodeRules : public TableRules {
public:
    std::string Begin(int, const Records& codes) override {
        codes_ = codes;
        return DefinedWarehouses(defined_);
    }
    std::string Row(unsigned char* r, int line, bool& stop) override {
        int warehouse = RecordShort(r, sdk::code_record::kWarehouse);
        int goods = RecordShort(r, sdk::code_record::kGoodsNumber);
        if (defined_.count(warehouse) == 0)
            return Undefined(warehouse);
        // A warehouse's goods and codes are read when a row first names it.
        if (goods_of_.count(warehouse) == 0) {
            Records records;
            if (std::string why = ReadShopTable(sdk::kTableGoods, warehouse, records); !why.empty()) {
                stop = true;
                return why;
            }
            std::set<int>& numbers = goods_of_[warehouse];
            EachRecord(records, sdk::kTableGoods, [&](const unsigned char* rec) {
                if (int n = RecordShort(rec, sdk::k9::kGoodsNumber); n != 0)
                    numbers.insert(n);
            });
            known_of_[warehouse].AddShop(warehouse, records, codes_);
        }
        if (goods_of_[warehouse].count(goods) == 0)
            return "warehouse " + std::to_string(warehouse) + " has no goods " + std::to_string(goods);
        return known_of_[warehouse].Add(RecordText(r, sdk::code_record::kCode, sdk::code_record::kCodeWidth), warehouse,
                                        line);
    }

private:
    Records codes_;  // the code table as it was before the load
    std::set<int> defined_;
    std::map<int, std::set<int>> goods_of_;
    std::map<int, KnownCodes> known_of_;
};

std::unique_ptr<TableRules> RulesOf(int table) {
    switch (table) {
    case sdk::kTableWarehouses:
        return std::make_unique<WarehouseRules>();
    case sdk::kTableGoods:
        return std::make_unique<GoodsRules>();
    case sdk::kTableCodes:
        return std::make_unique<CodeRules>();
    default:
        return std::make_unique<TableRules>();
    }
}

std::string LoadTable(const ColumnList& list, int warehouse, const std::string& path, int& loaded) {
    int variant = 0;
    if (std::string why = VariantFor(list.table, warehouse, variant); !why.empty())
        return why;
    Records table;
    if (std::string why = ReadShopTable(list.table, variant, table); !why.empty())
        return why;
    std::unique_ptr<TableRules> rules = RulesOf(list.table);
    if (std::string why = rules->Begin(variant, table); !why.empty())
        return why;

    LoadFile file(list);
    if (std::string why = file.Open(path); !why.empty())
        return why;
    int count = 0;
    Records r;
    std::string why;
    while (file.Next(r, why)) {
        if (!why.empty())
            return why;  // refused by its columns, with its line
        bool stop = false;
        if (std::string bad = rules->Row(r.data(), file.Line(), stop); !bad.empty())
            return stop ? bad : file.Refuse(bad);
        table.insert(table.end(), r.begin(), r.end());
        ++count;
    }

    // A file already there is kept as it is.
    std::vector<std::pair<int, int>> made;
    auto take_back = [&] {
        for (auto [t, v] : made)
            RemoveShopFile(t, v);
    };
    for (auto [t, v] : rules->Companions()) {
        if (ShopFileExists(t, v))
            continue;
        if (std::string w = WriteShopTable(t, v, {}); !w.empty()) {
            take_back();
            return w;
        }
        made.emplace_back(t, v);
    }
    if (std::string w = WriteShopTable(list.table, variant, table); !w.empty()) {
        take_back();
        return w;
    }
    loaded = count;
    return {};
}

}  // namespace

std::string LoadCsv(const std::string& what, int warehouse, const std::string& csv_path, int& loaded) {
    loaded = 0;
    if (DataDirectory().empty())
        return "the host is not started";
    std::string names;
    for (const ColumnList& list : kColumnLists) {
        if (!IsLoadable(list))
            continue;
        if (what == TableRow(list.table).shown)
            return LoadTable(list, warehouse, csv_path, loaded);
        names += (names.empty() ? "" : ", ") + std::string(TableRow(list.table).shown);
    }
    return "nothing to load as '" + Escaped(what) + "' (" + names + ")";
}

}  // namespace glavro
