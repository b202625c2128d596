//===- whole_tables.h - The tables of the data commands ---------*- C++ -*-===//
//
// The shop's tables as the data commands see them: whole table files of the
// data directory, named by the table catalogue, read and written at once.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <set>
#include <string>
#include <vector>

#include "hostsim/storage/catalogue.h"

namespace glavro {

/// The records of a table, one after the other.
using Records = std::vector<unsigned char>;

/// The catalogue row of a table of the data commands (every such table has one).
const TableInfo& TableRow(int table);
/// A table's file name in the data directory; variant: the warehouse of a goods file.
std::string ShopFileName(int table, int variant = 0);
/// Whether a table's file takes the warehouse as its variant.
bool IsPerWarehouse(int table);
/// Whether a table's file is there.
bool ShopFileExists(int table, int variant = 0);

/// Reads a whole table file; a missing file is an empty table. An empty text,
/// or "NAME REASON".
std::string ReadShopTable(int table, int variant, Records& records);
/// Writes a whole table file in one step; an empty text or "NAME REASON".
std::string WriteShopTable(int table, int variant, const Records& records);
/// Removes a table file that a failed load made.
void RemoveShopFile(int table, int variant);

/// Calls fn with each record of records.
template <class Fn>
void EachRecord(const Records& records, int table, Fn fn) {
    const std::size_t size = static_cast<std::size_t>(TableRow(table).record_size);
    for (std::size_t at = 0; at + size <= records.size(); at += size)
        fn(records.data() + at);
}

/// The numbers of the warehouses in warehouses.tab; an empty text or why the
/// table cannot be read.
std::string DefinedWarehouses(std::set<int>& numbers);
/// The variant of a table's file for a command's warehouse: the warehouse
/// for a table of one warehouse (it must be defined), the list for the items
/// of a price list (it must be in file 931), else 0. An empty text
/// or why the command is refused.
std::string VariantFor(int table, int warehouse, int& variant);

}  // namespace glavro
