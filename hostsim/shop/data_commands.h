//===- data_commands.h - The data commands ----------------------*- C++ -*-===//
//
// The data commands: set up a shop from CSV files and list the host's tables
// as CSV. They work on the table files of the data directory directly; the
// loads, the dumps, their CSV files and the tables' columns are in shop/.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// Loads a CSV file into a host table: what is "warehouses", "goods" (into
/// warehouse) or "codes". Answers an empty text and sets loaded to the rows
/// stored, or the reason ("FILE line N: REASON"); a refused file stores nothing.
std::string LoadCsv(const std::string& what, int warehouse, const std::string& csv_path, int& loaded);

/// A host table as CSV (UTF-8, a header line): what is "goods" (of
/// warehouse), "codes", "warehouses" or "journal". Answers an empty text and
/// sets csv, or the reason.
std::string DumpCsv(const std::string& what, int warehouse, std::string& csv);

}  // namespace glavro
