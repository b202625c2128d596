//===- columns.h - The columns of the data commands -------------*- C++ -*-===//
//
// The columns of the tables that the data commands load and dump: one list per
// table, each column with its place in the record, what it holds and what it
// may hold. The loads, the dumps, the tests' record builders and the tables of
// hostsim/README.md all follow these lists; a table for the data commands is
// one list here and one row of the table catalogue.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <span>
#include <string_view>

#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"
#include "sdk/host_types.h"

namespace glavro {

/// What a column holds.
enum class ColumnKind {
    kText,       ///< text in the host's letters, its NUL within the width
    kNumber,     ///< signed 16-bit whole number
    kWarehouse,  ///< signed 16-bit warehouse number
    kGoods,      ///< signed 16-bit goods number
    kVat,        ///< signed 16-bit host VAT code, loaded from a rate
    kPrice,      ///< double, the price times 10000
    kNumber32,   ///< signed 32-bit whole number
    kBitSet,     ///< a bit-set of warehouses: bit n of byte n / 8 for warehouse n
    kVariant,    ///< not in the record: the number of the file (a price list's)
};

/// How a kind lies in the record.
enum class ColumnStorage { kText, kShort, kDouble, kLong, kBits, kNone };

/// Flags of a column.
enum ColumnFlag : unsigned {
    kNotEmpty = 1,  ///< a text that may not be empty
    kOptional = 2,  ///< a load file may leave it out at the end of its header (0)
};

struct Column {
    const char* name;  ///< header name in a dump
    int offset;        ///< byte offset in the record
    ColumnKind kind;   ///< what it holds
    int width;         ///< bytes in the record, a text's with its NUL
    long lo, hi;       ///< range of a number; of a price, its whole units
    const char* load;  ///< header name in a load file; null: the load gives it
    unsigned flags;    ///< ColumnFlag bits
};

/// Decimals a price may have (prices are stored times 10000).
inline constexpr int kPriceDecimals = 4;

namespace column_lists {
namespace k9 = sdk::k9;
namespace wr = sdk::warehouse_record;
namespace cr = sdk::code_record;
using K = ColumnKind;

constexpr long kPriceWhole = 99999999;  // prices stay below 100000000
constexpr long kShortMax = 32767;

inline constexpr Column kWarehouses[] = {
    {"number", wr::kNumber, K::kWarehouse, 2, 0, kHighestWarehouse, "number", 0},
    {"name", wr::kName, K::kText, wr::kNameWidth, 0, 0, "name", 0},
};

inline constexpr Column kGoods[] = {
    {"goods", k9::kGoodsNumber, K::kGoods, 2, 1, k9::kMaxGoods, nullptr, 0},
    {"code", k9::kCode, K::kText, k9::kCodeWidth, 0, 0, "code", kNotEmpty},
    {"name", k9::kName, K::kText, k9::kNameWidth, 0, 0, "name", 0},
    {"unit", k9::kUnit, K::kText, k9::kUnitWidth, 0, 0, "unit", 0},
    {"vat1", k9::kVat1, K::kVat, 2, 0, 0, "vat", 0},
    {"vat2", k9::kVat2, K::kVat, 2, 0, 0, "vat", 0},
    {"net", k9::kNet, K::kPrice, 8, 0, kPriceWhole, "net", 0},
    {"gross", k9::kGross, K::kPrice, 8, 0, kPriceWhole, "gross", 0},
    {"group", k9::kGroup, K::kNumber, 2, 0, kShortMax, "group", kOptional},
    {"category", k9::kCategory, K::kNumber, 2, 0, kShortMax, "category", kOptional},
};

inline constexpr Column kCodes[] = {
    {"code", cr::kCode, K::kText, cr::kCodeWidth, 0, 0, "code", kNotEmpty},
    {"warehouse", cr::kWarehouse, K::kWarehouse, 2, 0, kHighestWarehouse, "warehouse", 0},
    {"goods", cr::kGoodsNumber, K::kGoods, 2, 1, k9::kMaxGoods, "goods", 0},
};

namespace pl = sdk::prom;
namespace pi = sdk::prom_dok;
// Lists and their items are made by the plug-in only: no load names.
inline constexpr Column kPriceLists[] = {
    {"list", pl::kListNumber, K::kNumber32, 4, 1, 2147483647, nullptr, 0},
    {"name", pl::kName, K::kText, pl::kNameWidth + 1, 0, 0, nullptr, 0},
    {"status", pl::kStatus, K::kNumber, 2, 0, kShortMax, nullptr, 0},
    {"type", pl::kDocumentType, K::kText, pl::kDocumentTypeWidth + 1, 0, 0, nullptr, 0},
    {"first day", pl::kFirstDay, K::kText, pl::kDayWidth + 1, 0, 0, nullptr, 0},
    {"last day", pl::kLastDay, K::kText, pl::kDayWidth + 1, 0, 0, nullptr, 0},
    {"first hour", pl::kFirstHour, K::kText, pl::kDayWidth + 1, 0, 0, nullptr, 0},
    {"last hour", pl::kLastHour, K::kText, pl::kDayWidth + 1, 0, 0, nullptr, 0},
    {"created", pl::kCreated, K::kText, pl::kCreatedWidth, 0, 0, nullptr, 0},
    {"warehouses", pl::kWarehouses, K::kBitSet, pl::kWarehouseBytes, 0, pl::kWarehouseBits - 1, nullptr, 0},
};

inline constexpr Column kPriceListItems[] = {
    {"list", 0, K::kVariant, 0, 1, 2147483647, nullptr, 0},
    {"goods", pi::kHostGoods, K::kGoods, 2, 1, k9::kMaxGoods, nullptr, 0},
    {"warehouse", pi::kHostWarehouse, K::kWarehouse, 2, 0, kHighestWarehouse, nullptr, 0},
    {"code", pi::kHostCode, K::kText, pi::kHostCodeWidth, 0, 0, nullptr, 0},
    {"name", pi::kHostName, K::kText, pi::kHostNameWidth, 0, 0, nullptr, 0},
    {"gross", pi::kGross, K::kPrice, 8, 0, kPriceWhole, nullptr, 0},
    {"net", pi::kNet, K::kPrice, 8, 0, kPriceWhole, nullptr, 0},
};
}  // namespace column_lists

struct ColumnList {
    int table;                        ///< its row of the table catalogue
    std::span<const Column> columns;  ///< in the order of a dump
};

/// Every table of the data commands, in the order their names are listed.
inline constexpr ColumnList kColumnLists[] = {
    {sdk::kTableWarehouses, column_lists::kWarehouses},
    {sdk::kTableGoods, column_lists::kGoods},
    {sdk::kTableCodes, column_lists::kCodes},
    {sdk::kTablePriceLists, column_lists::kPriceLists},
    {sdk::kTablePriceListItems, column_lists::kPriceListItems},
};

/// Whether a load file can fill the table (a column has a load name).
constexpr bool IsLoadable(const ColumnList& list) {
    for (const Column& c : list.columns)
        if (c.load)
            return true;
    return false;
}

/// How a kind lies in the record.
constexpr ColumnStorage StorageOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::kText:
        return ColumnStorage::kText;
    case ColumnKind::kPrice:
        return ColumnStorage::kDouble;
    case ColumnKind::kNumber32:
        return ColumnStorage::kLong;
    case ColumnKind::kBitSet:
        return ColumnStorage::kBits;
    case ColumnKind::kVariant:
        return ColumnStorage::kNone;
    default:
        return ColumnStorage::kShort;
    }
}

/// What a kind is called in messages and in the README ("warehouse number").
constexpr const char* KindName(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::kText:
        return "text";
    case ColumnKind::kNumber:
        return "number";
    case ColumnKind::kWarehouse:
        return "warehouse number";
    case ColumnKind::kGoods:
        return "goods number";
    case ColumnKind::kVat:
        return "VAT code";
    case ColumnKind::kPrice:
        return "price";
    case ColumnKind::kNumber32:
        return "32-bit number";
    case ColumnKind::kBitSet:
        return "warehouse numbers";
    case ColumnKind::kVariant:
        return "file number";
    }
    return "";
}

/// The column list of a table, or null.
constexpr const ColumnList* ColumnsOf(int table) {
    for (const ColumnList& l : kColumnLists)
        if (l.table == table)
            return &l;
    return nullptr;
}

/// The column of a list by its dump name, or null.
constexpr const Column* ColumnNamed(const ColumnList& list, std::string_view name) {
    for (const Column& c : list.columns)
        if (name == c.name)
            return &c;
    return nullptr;
}

/// Whether a list fits its table: a catalogue row, every column inside the
/// record with the width of its kind, no two columns on the same bytes, no
/// two of the same name, optional columns only after all the others a load
/// file gives, one load name shared only by neighbours of one kind.
constexpr bool ListFitsItsTable(const ColumnList& list) {
    int size = 0;
    for (const TableInfo& t : kTableCatalogue)
        if (t.table == list.table)
            size = t.record_size;
    if (size == 0)
        return false;
    bool optional_seen = false;
    const Column* previous = nullptr;
    for (const Column& c : list.columns) {
        ColumnStorage s = StorageOf(c.kind);
        if ((s == ColumnStorage::kShort && c.width != 2) || (s == ColumnStorage::kDouble && c.width != 8) ||
            (s == ColumnStorage::kLong && c.width != 4) || (s == ColumnStorage::kNone && c.width != 0) ||
            (s == ColumnStorage::kText && c.width < 2) || c.offset < 0 || c.offset + c.width > size || c.lo > c.hi)
            return false;
        for (const Column& d : list.columns) {
            if (&d == &c)
                continue;
            if (std::string_view(d.name) == c.name || (c.offset < d.offset + d.width && d.offset < c.offset + c.width))
                return false;
            if (c.load && d.load && std::string_view(c.load) == d.load && (d.kind != c.kind))
                return false;
        }
        if (c.load) {
            if (optional_seen && !(c.flags & kOptional))
                return false;
            optional_seen = optional_seen || (c.flags & kOptional);
            if (previous && previous->load && std::string_view(previous->load) == c.load) {
                previous = &c;
                continue;
            }
            for (const Column& d : list.columns) {
                if (&d == &c)
                    break;
                if (d.load && std::string_view(d.load) == c.load)
                    return false;  // shared with a column that is not its neighbour
            }
        }
        previous = &c;
    }
    return true;
}

static_assert(
    [] {
        for (const ColumnList& l : kColumnLists)
            if (!ListFitsItsTable(l))
                return false;
        return true;
    }(),
    "a column list does not fit its table");

}  // namespace glavro
