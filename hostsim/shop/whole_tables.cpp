//===- whole_tables.cpp - Whole table files of the data commands ----------===//
//
// Whole table files of the data directory for the data commands: opened by
// their UTF-8 path, named by the table catalogue.
//
//===----------------------------------------------------------------------===//
#include "hostsim/shop/whole_tables.h"

#include <cstring>
#include <filesystem>

#include "hostsim/core/host.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/price_lists.h"

namespace glavro {

// Every table of the column lists has its row (columns.h checks it).
const TableInfo& TableRow(int table) { return *TableByNumber(table); }

std::string ShopFileName(int table, int variant) { return TableFileName(TableRow(table), variant); }

// Looks for the zero-padded pattern in the catalogue row: MMM%03d.MGR matches, while
// pricelist%d.tab does not, so price-list items count as not per warehouse here.
bool IsPerWarehouse(int table) { return std::strstr(TableRow(table).file, "%03d") != nullptr; }

bool ShopFileExists(int table, int variant) {
    std::error_code ec;
    // With the error_code overload a failed lookup gives false instead of throwing, so
    // ReadShopTable takes such a path for a missing file.
    return std::filesystem::exists(FsPath(DataPath(ShopFileName(table, variant))), ec);
}

std::string ReadShopTable(int table, int variant, Records& records) {
    records.clear();
    if (!ShopFileExists(table, variant))
        return {};
    const std::string name = ShopFileName(table, variant);
    std::string why = ReadTableFile(DataPath(name), table, TableRow(table).record_size, records);
    // An empty text means success and must stay empty, so the file name is put in front of a real
    // reason only.
    return why.empty() ? why : name + " " + why;
}

std::string WriteShopTable(int table, int variant, const Records& records) {
    const std::string name = ShopFileName(table, variant);
    std::string why = WriteTableFile(DataPath(name), table, TableRow(table).record_size, records);
    return why.empty() ? why : name + " " + why;
}

void RemoveShopFile(int table, int variant) {
    std::error_code ec;
    // The outcome in ec is dropped: a file that is missing or cannot be removed goes unreported.
    std::filesystem::remove(FsPath(DataPath(ShopFileName(table, variant))), ec);
}

std::string DefinedWarehouses(std::set<int>& numbers) {
    numbers.clear();
    Records warehouses;
    // A missing warehouses.tab is no error here: the set stays empty, and VariantFor then refuses
    // each per-warehouse request as not defined.
    if (std::string why = ReadShopTable(sdk::kTableWarehouses, 0, warehouses); !why.empty())
        return why;
    EachRecord(warehouses, sdk::kTableWarehouses,
               [&](const unsigned char* r) { numbers.insert(RecordShort(r, sdk::warehouse_record::kNumber)); });
    return {};
}

std::string VariantFor(int table, int warehouse, int& variant) {
    variant = 0;
    // Must precede the IsPerWarehouse test, which is false for this table and would leave the
    // variant at 0.
    if (table == sdk::kTablePriceListItems) {
        if (!PriceListExists(warehouse))
            return "there is no price list " + std::to_string(warehouse) + " in " + ShopFileName(sdk::kTablePriceLists);
        variant = warehouse;
        return {};
    }
    if (!IsPerWarehouse(table))
        return {};
    const std::string w = "warehouse " + std::to_string(warehouse);
    // %03d sets only a minimum width, so 1000 would otherwise name MMM1000.MGR.
    if (warehouse < 0 || warehouse > kHighestWarehouse)
        return w + " is not a warehouse number from 0 to " + std::to_string(kHighestWarehouse);
    std::set<int> defined;
    if (std::string why = DefinedWarehouses(defined); !why.empty())
        return why;
    if (defined.count(warehouse) == 0)
        return w + " is not defined in " + ShopFileName(sdk::kTableWarehouses);
    // Set only after every check has passed, so a refusal leaves 0; warehouse 7 leads to
    // MMM007.MGR.
    variant = warehouse;
    return {};
}

}  // namespace glavro
