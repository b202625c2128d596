//===- price_lists.h - The files of the special price lists -----*- C++ -*-===//
//
// File 931 of the list headers and each list's items file 932 with its
// index. Paths here are UTF-8.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// The path of the special price lists' header file (931).
std::string PriceListsPath();
/// Makes file 931 empty when the shop has none yet: empty, or why not.
std::string MakePriceListsFile();
/// Whether file 931 holds a list of that number.
bool PriceListExists(int list);
/// The number a new list gets: the highest in file 931 + 1 (1 when none);
/// 0 (shown, as service) when file 931 cannot be read.
int NextPriceListNumber(const char* service);
/// The items file (932) of a list and its index.
std::string PriceListItemsPath(int list);
std::string PriceListIndexPath(int list);

}  // namespace glavro
