//===- catalogue.h - The host's tables, one row each ------------*- C++ -*-===//
//
// What the record buffers, the cursors, the streams of _fopensw_check,
// next_record_number and the data commands know of a table. A new table is
// one new row here.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cctype>
#include <cstdio>
#include <string>

#include "sdk/host_records.h"
#include "sdk/host_types.h"

namespace glavro {

struct TableInfo {
    int table;          ///< as table_buffer names it
    int file_number;    ///< as table_file_path and _fopensw_check name it; 0: none
    int record_size;    ///< the record length of its buffer unless a setting changes it
    const char* file;   ///< file name in the data directory; %03d: the warehouse, %d: a variant
    const char* shown;  ///< the table's name in messages and dumps
    bool served;        ///< its file is served by number (paths, cursors, _fopensw_check)
    const char* index;  ///< the file name of its index beside it (fopen_ind); null: none
};

/// An index entry: the record's index (32-bit), its warehouse and goods (16-bit each).
inline constexpr int kIndexEntrySize = 8;

inline constexpr TableInfo kTableCatalogue[] = {
    {sdk::kTableWarehouses, 0, sdk::warehouse_record::kSize, "warehouses.tab", "warehouses", false, nullptr},
    {sdk::kTableGoods, sdk::kFileGoods, sdk::k9::kSize, "MMM%03d.MGR", "goods", true, nullptr},
    {sdk::kTableCodes, sdk::kFileCodes, sdk::code_record::kSize, "codes.tab", "codes", true, nullptr},
    {sdk::kTablePriceLists, sdk::kFilePriceLists, sdk::kRecordPriceList, "pricelists.tab", "price-lists", true,
     nullptr},
    {sdk::kTablePriceListItems, sdk::kFilePriceListItems, sdk::kRecordPriceListItem, "pricelist%d.tab", "price-list",
     true, "pricelist%d.idx"},
};

/// The row of a table number, or null.
constexpr const TableInfo* TableByNumber(int table) {
    for (const TableInfo& t : kTableCatalogue)
        if (t.table == table)
            return &t;
    return nullptr;
}
/// The row of a file number whose file the host serves, or null.
constexpr const TableInfo* TableByFile(int file_number) {
    for (const TableInfo& t : kTableCatalogue)
        if (t.served && t.file_number != 0 && t.file_number == file_number)
            return &t;
    return nullptr;
}
/// The row of a table number; the table must be in the catalogue.
constexpr const TableInfo& Table(int table) { return *TableByNumber(table); }

/// The file name of a table in the data directory; variant is the warehouse
/// of a goods file or the list of an items file, unused otherwise.
inline std::string TableFileName(const TableInfo& t, int variant = 0) {
    char name[64];
    std::snprintf(name, sizeof name, t.file, variant);
    return name;
}

/// Whether name (a bare file name) follows the table's file-name rule, letter
/// case ignored; *variant gets the number the rule holds (0 when none).
inline bool IsTableFileName(const TableInfo& t, const std::string& name, int* variant = nullptr) {
    std::size_t at = 0;
    int number = 0;
    for (const char* r = t.file; *r; ++r) {
        if (*r == '%') {
            // %03d: exactly three digits; %d: one or more (at most nine).
            int width = r[1] == '0' ? r[2] - '0' : 0;
            r += width ? 3 : 1;
            std::size_t digits = 0;
            while (at + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[at + digits])) &&
                   (width == 0 ? digits < 9 : digits < static_cast<std::size_t>(width)))
                ++digits;
            if (digits == 0 || (width && digits != static_cast<std::size_t>(width)))
                return false;
            number = std::stoi(name.substr(at, digits));
            at += digits;
            continue;
        }
        if (at >= name.size() ||
            std::toupper(static_cast<unsigned char>(name[at])) != std::toupper(static_cast<unsigned char>(*r)))
            return false;
        ++at;
    }
    if (at != name.size())
        return false;
    if (variant)
        *variant = number;
    return true;
}

}  // namespace glavro
