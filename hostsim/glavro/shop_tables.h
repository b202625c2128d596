//===- shop_tables.h - Tables checked before an import ----------*- C++ -*-===//
//
// An import writes into goods files and price lists that it reads first; a
// shop whose tables are damaged is not imported into, so no price file is
// archived for prices that were never written.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// Refuses (exit status 2, the file and the reason) menu item 2 or 3 on a
/// shop whose warehouses, goods files, code table or file 931 cannot be read
/// as table files; other items and a sound shop pass.
void CheckShopTables(const std::string& data_dir, int item);

}  // namespace glavro
