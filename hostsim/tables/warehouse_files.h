//===- warehouse_files.h - The current warehouse and its files --*- C++ -*-===//
//
// The host's current warehouse and the paths of the table files it serves.
// Paths here are UTF-8.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <string>

namespace glavro {

/// The host's current warehouse number (current_warehouse points at it).
short CurrentWarehouse();

/// Table-file paths are bounded like the callers' buffers: 260 bytes with the NUL.
constexpr std::size_t kPathBound = 260;
/// A file of the data directory as a full Windows path (backslashes).
std::string DataFileWindowsPath(const std::string& name);
/// The goods file of warehouse w; empty outside 0 ... 999.
const std::string& GoodsFilePath(int warehouse);
/// FileKey of GoodsFilePath(w); empty outside 0 ... 999.
const std::string& GoodsFileKey(int warehouse);
/// A path as services get it, resolved, normalised and with letter case
/// folded: two paths name the same file when their keys are equal.
std::string FileKey(const std::string& path);
/// Whether two paths name the same file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace glavro
