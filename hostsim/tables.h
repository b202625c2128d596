// What the table services share inside the host: the record buffers, the
// current warehouse and the paths of the table files.
#pragma once
#include <cstddef>
#include <string>

namespace glavro {

// The host's record-buffer object of a table, as table_buffer answers it.
void* TableBuffer(int table);
// Record data and length of the object when it is the host's current buffer
// of that table; false otherwise (not the table's, or the table is off).
bool BufferRecord(const void* buffer, int table, unsigned char** data, int* length);

// The host's current warehouse number (current_warehouse points at it).
short CurrentWarehouse();

// Table-file paths are bounded like the callers' buffers: 260 bytes with the NUL.
constexpr std::size_t kPathBound = 260;
// A file of the data directory as a full Windows path (backslashes).
std::string DataFileWindowsPath(const std::string& name);
// The goods file of warehouse w; empty outside 0 ... 999.
std::string GoodsFilePath(int warehouse);
// A path as services get it, resolved and normalised, in small letters: two
// paths name the same file when their keys are equal.
std::string FileKey(const std::string& path);
bool SameFile(const std::string& a, const std::string& b);

// The highest goods number of the goods file at path among the streams that
// _fopensw_check holds open on it; false when none is open on that file.
bool OpenGoodsStreamHighest(const std::string& path, int* highest);

}  // namespace glavro
