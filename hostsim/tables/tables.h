//===- tables.h - What the table services share inside the host -*- C++ -*-===//
//
// The record buffers, the current warehouse and the paths of the table files.
// Paths here are UTF-8.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <string>

namespace glavro {

/// The host's record-buffer object of a table, as table_buffer answers it.
void* TableBuffer(int table);
/// Record data and length of the object when it is the host's current buffer
/// of that table; false otherwise (not the table's, or the table is off).
bool BufferRecord(const void* buffer, int table, unsigned char** data, int* length);

/// Makes the record data of every table buffer read-only (a write faults)
/// or writable again.
void ProtectTableRecords(bool read_only);
/// The host's current warehouse number (current_warehouse points at it).
short CurrentWarehouse();

/// Table-file paths are bounded like the callers' buffers: 260 bytes with the NUL.
constexpr std::size_t kPathBound = 260;
/// A file of the data directory as a full Windows path (backslashes).
std::string DataFileWindowsPath(const std::string& name);
/// The goods file of warehouse w; empty outside 0 ... 999.
std::string GoodsFilePath(int warehouse);
/// A path as services get it, resolved, normalised and with letter case
/// folded: two paths name the same file when their keys are equal.
std::string FileKey(const std::string& path);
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
/// Whether two paths name the same file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace glavro
