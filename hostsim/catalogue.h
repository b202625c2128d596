// The host's tables, one row each: what the record buffers, the cursors, the
// streams of _fopensw_check, next_record_number and the data commands know of
// a table. A new table is one new row here.
#pragma once
#include <cstdio>
#include <string>

#include "sdk/host_records.h"
#include "sdk/host_types.h"

namespace glavro {

struct TableInfo {
    int table;            ///< as table_buffer names it
    int file_number;      ///< as table_file_path and _fopensw_check name it; 0: none
    int record_size;      ///< the record length of its buffer unless a setting changes it
    const char* file;     ///< file name in the data directory; %03d: the warehouse, %d: a variant
    const char* shown;    ///< the table's name in messages and dumps
};

inline constexpr TableInfo kTableCatalogue[] = {
    {sdk::kTableWarehouses, 0, sdk::warehouse_record::kSize, "warehouses.tab", "warehouses"},
    {sdk::kTableGoods, sdk::kFileGoods, sdk::k9::kSize, "MMM%03d.MGR", "goods"},
    {sdk::kTableCodes, sdk::kFileCodes, sdk::code_record::kSize, "codes.tab", "codes"},
    {sdk::kTablePriceLists, sdk::kFilePriceLists, sdk::kRecordPriceList, "pricelists.tab", "price lists"},
    {sdk::kTablePriceListItems, sdk::kFilePriceListItems, sdk::kRecordPriceListItem, "pricelist%d.tab",
     "price list items"},
};

/// The row of a table number, or null.
inline const TableInfo* TableByNumber(int table) {
    for (const TableInfo& t : kTableCatalogue)
        if (t.table == table)
            return &t;
    return nullptr;
}
/// The row of a file number, or null.
inline const TableInfo* TableByFile(int file_number) {
    for (const TableInfo& t : kTableCatalogue)
        if (t.file_number != 0 && t.file_number == file_number)
            return &t;
    return nullptr;
}
/// The file name of a table in the data directory; variant is the warehouse
/// of a goods file or the list of an items file, unused otherwise.
inline std::string TableFileName(const TableInfo& t, int variant = 0) {
    char name[64];
    std::snprintf(name, sizeof name, t.file, variant);
    return name;
}

}  // namespace glavro
