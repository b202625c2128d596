//===- shop.h - The shop directory ------------------------------*- C++ -*-===//
//
// The shop: the data directory that init makes and every other command
// needs.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// init: makes data_dir (UTF-8) and its missing parents; refuses a directory
/// that holds anything, and says what failed when it cannot tell.
void InitShop(const std::string& data_dir);
/// Refuses, with "no shop here; run init", a data_dir that is no directory;
/// creates nothing.
void RequireShop(const std::string& data_dir);

}  // namespace glavro
