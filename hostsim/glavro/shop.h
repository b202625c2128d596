//===- shop.h - The shop directory ------------------------------*- C++ -*-===//
//
// The shop: the data directory that init makes and every other command
// needs.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <string>

namespace glavro {

/// init: makes data_dir (UTF-8) and its missing parents, and in it the
/// shop's empty code table; refuses, before
/// anything is made, a path longer than kLongestDataDirectory, and a
/// directory that holds anything, and says what failed when it cannot tell.
void InitShop(const std::string& data_dir);
/// The longest data directory (full path, in characters) that every command
/// but init takes: its longest file, DIR\pricelist2147483647.idx.tmp, then
/// still fits the host's paths.
inline constexpr std::size_t kLongestDataDirectory = 231;

/// Refuses a data_dir whose full path is longer than kLongestDataDirectory;
/// the check of init and of every other command.
void RequireDataDirectoryLength(const std::string& data_dir);

/// Refuses, with "no shop here; run init", a data_dir that is no directory
/// (a file is said to be one), one longer than kLongestDataDirectory, one
/// that cannot be listed and one that is no shop (it holds neither the code
/// table, which init makes, nor the warehouses table); creates nothing.
void RequireShop(const std::string& data_dir);

}  // namespace glavro
