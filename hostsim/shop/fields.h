//===- fields.h - One field of a record -------------------------*- C++ -*-===//
//
// One field of a record as the column list reads it from a load file and
// writes it into a dump.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

#include "hostsim/shop/columns.h"

namespace glavro {

/// Stores a load file's field (UTF-8) in the record's column: an empty text,
/// or why the row is refused.
std::string StoreField(const Column& column, const std::string& text, unsigned char* record);

/// The record's column as a dump writes it (UTF-8, not yet quoted).
std::string FieldText(const Column& column, const unsigned char* record, int variant = 0);

}  // namespace glavro
