// The table files as the plug-in writes them: the current warehouse, the
// paths of files 4 and 154, the streams of _fopensw_check with their appends
// and record counts, and the next goods number.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host.h"
#include "letters.h"
#include "registry.h"
#include "sdk/host_records.h"
#include "tablefile.h"
#include "tables.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// One address for the whole process: the plug-in keeps it and writes it.
short g_warehouse = 1;

// A run begins with the warehouse of the setting, so a number the plug-in wrote through the
// pointer in an earlier run does not carry over.
OnStart g_reset_warehouse([] { g_warehouse = static_cast<short>(SettingNumber("warehouse")); });

// Runs before the setting is stored; host.cpp has checked the range.
OnSetting g_warehouse_setting("warehouse", [](const std::string& name, const std::string& value) {
    // Parsed from value itself, because SettingNumber would still answer the old number at this
    // point.
    if (name == "warehouse")
        g_warehouse = static_cast<short>(std::strtol(value.c_str(), nullptr, 10));
    return std::string();
});

// Hands out the address, not a copy. A number written through it takes effect at the next call
// that reads g_warehouse, without any notice here, so GoodsFilePath checks the range on each use.
short* current_warehouse() { return &g_warehouse; }


// Writes a path into the caller's buffer of kPathBound bytes.
int PutPath(char* out, const std::string& path, const char* service) {
    // The 1 is for the closing NUL. A path that does not fit is refused whole and leaves an empty
    // text, since a cut path could name another file.
    if (path.size() + 1 > kPathBound) {
        out[0] = '\0';
        Show(std::string("[host] ") + service + ": the path " + Cp1250ToUtf8(path) + " is longer than " +
             std::to_string(kPathBound - 1) + " characters");
        return 0;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

// 0 stands for a file number the host does not know; _fopensw_check refuses on it before it looks
// at any other argument.
int TableOfFile(int file_number) {
    if (file_number == sdk::kFileGoods)
        return sdk::kTableGoods;
    if (file_number == sdk::kFileCodes)
        return sdk::kTableCodes;
    return 0;
}

int table_file_path(int file_number, void** buffer_var, char* path, int) {
    if (!path) {
        Show("[host] table_file_path: no path buffer");
        return 0;
    }
    // Emptied before the checks, so each refusal below leaves an empty text and not what the
    // buffer held before.
    path[0] = '\0';
    std::string p;
    if (file_number == sdk::kFileGoods) {
        p = GoodsFilePath(g_warehouse);
        if (p.empty()) {
            Show("[host] table_file_path: the current warehouse " + std::to_string(g_warehouse) +
                 " has no goods file (warehouses are 0 ... 999)");
            return 0;
        }
    } else if (file_number == sdk::kFileCodes) {
        p = DataFileWindowsPath(kCodesFile);
    } else {
        Show("[host] table_file_path: the host has no table file numbered " + std::to_string(file_number));
        return 0;
    }
    if (!PutPath(path, p, "table_file_path"))
        return 0;
    // Reached only once the path is in place, so a refused call leaves the variable alone. A
    // buffer the caller already holds is kept; only a null variable is filled.
    if (buffer_var && !*buffer_var)
        *buffer_var = TableBuffer(TableOfFile(file_number));
    return 1;
}

// Works on the warehouse passed in, not on the current one. Prefix "MMM", warehouse 7 and
// extension ".MGR" give MMM007.MGR in the data directory; the extension has to bring its own
// point.
int warehouse_file_path(int warehouse, char* path, const char* prefix, const char* extension, int) {
    if (!path) {
        Show("[host] warehouse_file_path: no path buffer");
        return 0;
    }
    path[0] = '\0';
    if (warehouse < 0 || warehouse > kHighestWarehouse) {
        Show("[host] warehouse_file_path: no warehouse " + std::to_string(warehouse) + " (warehouses are 0 ... 999)");
        return 0;
    }
    if (!prefix || !extension) {
        Show("[host] warehouse_file_path: no prefix or extension");
        return 0;
    }
    // The file lies in the data directory: a separator would lead out of it.
    if (std::strpbrk(prefix, "\\/:") || std::strpbrk(extension, "\\/:")) {
        Show("[host] warehouse_file_path: a prefix or extension with a path separator");
        return 0;
    }
    char number[8];
    std::snprintf(number, sizeof number, "%03d", warehouse);
    return PutPath(path, DataFileWindowsPath(prefix + std::string(number) + extension), "warehouse_file_path");
}

// --- streams of _fopensw_check -------------------------------------------------

struct Stream {
    std::string path;  // resolved
    std::string key;   // FileKey of the path
    int table;
    int record_size;
    int committed;  // the header's count
    // Never below committed: both start at the header's count, append_record raises only this one,
    // and write_record_count brings committed level again.
    int written;    // records the stream holds: committed and appended
    int serial;
    // Goods files: which goods numbers are present, and the highest.
    std::vector<bool> goods;
    int highest;
};
// Keyed by the handle the caller holds. Map nodes do not move when others are added or removed, so
// a Stream pointer from Known stays valid until its own entry is erased.
std::map<FILE*, Stream> g_streams;
int g_stream_serial = 0;

// MMMnnn.MGR, letter case ignored.
bool IsGoodsFileName(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() != 10)
        return false;
    // The cast to unsigned char matters: toupper and isdigit are undefined for negative values,
    // which letters above 127 would give where char is signed.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name.compare(0, 3, "MMM") == 0 && std::isdigit(static_cast<unsigned char>(name[3])) &&
           std::isdigit(static_cast<unsigned char>(name[4])) && std::isdigit(static_cast<unsigned char>(name[5])) &&
           name.compare(6, 4, ".MGR") == 0;
}

// Reads the goods numbers of the first count records, in blocks; false when
// the file cannot be read.
bool ScanGoods(FILE* f, int count, int record_size, std::vector<bool>& present, int& highest) {
    present.assign(sdk::k9::kMaxGoods + 1, false);
    highest = 0;
    // Both bytes of the goods number must lie inside the record, or RecordShort would read past
    // the end of the last one in the block.
    if (record_size < sdk::k9::kGoodsNumber + 2)
        return false;
    // Blocks hold up to 256 KiB of whole records, and at least one record however large it is.
    // With records of 1000 bytes that is 262 per block, so 600 records are read as 262, 262 and
    // 76.
    const int per_block = std::max(1, (256 * 1024) / record_size);
    std::vector<unsigned char> block(static_cast<std::size_t>(per_block) * static_cast<std::size_t>(record_size));
    if (std::fseek(f, kTableHeaderSize, SEEK_SET) != 0)
        return false;
    for (int left = count; left > 0;) {
        int n = std::min(left, per_block);
        // fread counts whole records here, so a file that ends before the header's count is
        // reached makes the scan fail instead of giving a partial list.
        if (std::fread(block.data(), static_cast<std::size_t>(record_size), static_cast<std::size_t>(n), f) !=
            static_cast<std::size_t>(n))
            return false;
        for (int i = 0; i < n; ++i) {
            int g = RecordShort(block.data() + static_cast<std::size_t>(i) * record_size, sdk::k9::kGoodsNumber);
            // Numbers below 1 are passed over: they are not valid goods numbers, and a negative
            // one would index outside the vector.
            if (g >= 1) {
                present[static_cast<std::size_t>(g)] = true;
                highest = std::max(highest, g);
            }
        }
        left -= n;
    }
    return true;
}

// Opens an existing table file for appending and registers it in g_streams. The arguments are
// checked first, then the file is opened and its header and goods numbers are read. The caller's
// count is set only on success; each refusal shows its reason, runs the callback if there is one
// and answers null.
void* _fopensw_check(int file_number, const char* path, void* buffer, int* record_count, void* callback, int, int,
                     int) {
    auto refuse = [&](const std::string& why) -> void* {
        Show("[host] _fopensw_check: " + why);
        if (callback)
            reinterpret_cast<int (*)()>(callback)();
        return nullptr;
    };
    int table = TableOfFile(file_number);
    if (!table)
        return refuse("the host has no table file numbered " + std::to_string(file_number));
    if (!path || !*path)
        return refuse("no path");
    if (!record_count)
        return refuse("no record count");
    if (table == sdk::kTableGoods && !IsGoodsFileName(path))
        return refuse(Cp1250ToUtf8(path) + " is not a goods file (MMMnnn.MGR)");
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, table, &data, &length))
        return refuse("the buffer is not the record buffer of table " + std::to_string(table));
    std::string resolved = ResolvePath(path);
    std::string key = FileKey(resolved);
    // Compared by key, so another spelling of the same path is caught too. Two streams on one file
    // would each keep their own count and write over each other's records.
    for (auto& [f, s] : g_streams)
        if (s.key == key)
            return refuse(Cp1250ToUtf8(resolved) + " is already open for appending");
    // The mode r+b neither creates nor empties the file, so a missing table is refused and
    // existing records stay. Binary mode keeps the record bytes from being translated.
    FILE* f = std::fopen(resolved.c_str(), "r+b");
    if (!f)
        return refuse(Cp1250ToUtf8(resolved) + " cannot be opened for reading and writing");
    TableHeader h{};
    std::string why = ReadTableHeader(f, table, length, h);
    // Both counts begin at the header's. With 10 records in the file, committed and written are
    // 10, and two appends make written 12 while committed stays 10.
    Stream s{resolved, key, table, length, h.record_count, h.record_count, 0, {}, 0};
    if (why.empty() && table == sdk::kTableGoods && !ScanGoods(f, h.record_count, length, s.goods, s.highest))
        why = "cannot be read";
    if (!why.empty()) {
        std::fclose(f);
        return refuse(Cp1250ToUtf8(resolved) + " " + why);
    }
    // Numbered only after all checks have passed, so refused files use up no serial.
    s.serial = ++g_stream_serial;
    g_streams[f] = std::move(s);
    *record_count = h.record_count;
    return f;
}

int fopensw_callback() {
    Show("[host] fopensw_callback: a table file could not be opened");
    return 0;
}

// The handle is only looked up, never dereferenced, so a closed or foreign pointer can be refused
// without touching what it points to.
Stream* Known(void* stream, const char* service) {
    auto it = g_streams.find(static_cast<FILE*>(stream));
    if (it == g_streams.end()) {
        Show(std::string("[host] ") + service + ": a stream that _fopensw_check did not open (or already closed)");
        return nullptr;
    }
    return &it->second;
}

// Adds one record behind those the stream holds, leaving the header as it is; write_record_count
// must follow before the close for the table to count the record.
int append_record(int* record_count, void* buffer, void* stream) {
    Stream* s = Known(stream, "append_record");
    if (!s)
        return 0;
    auto refuse = [&](const std::string& why) {
        Show("[host] append_record to " + Cp1250ToUtf8(s->path) + ": " + why);
        return 0;
    };
    if (!record_count)
        return refuse("no record count");
    unsigned char* data = nullptr;
    int length = 0;
    // The length is compared with the one taken at opening, because the record's place in the file
    // is computed from that size.
    if (!BufferRecord(buffer, s->table, &data, &length) || length != s->record_size)
        return refuse("the buffer is not the record buffer of table " + std::to_string(s->table));
    // The caller's count must match the stream's before each append. A count raised by the caller
    // itself, or taken from another file, is refused before anything is written.
    if (*record_count != s->written)
        return refuse("the record count " + std::to_string(*record_count) + " is not the " +
                      std::to_string(s->written) + " records of the file");
    int goods = 0;
    if (s->table == sdk::kTableGoods) {
        goods = RecordShort(data, sdk::k9::kGoodsNumber);
        if (goods < 1)
            return refuse("goods number " + std::to_string(goods) + " (goods numbers are 1 ... 32767)");
        if (s->goods[static_cast<std::size_t>(goods)])
            return refuse("goods number " + std::to_string(goods) + " is already in the file");
    }
    auto f = static_cast<FILE*>(stream);
    // The place comes from the count, not from the end of the file. With 12 records held, the next
    // goes 12 record sizes behind the header.
    long at = kTableHeaderSize + static_cast<long>(s->written) * s->record_size;
    // Flushed at once, so a failed write shows here and not at the close.
    if (std::fseek(f, at, SEEK_SET) != 0 || std::fwrite(data, static_cast<std::size_t>(length), 1, f) != 1 ||
        std::fflush(f) != 0)
        return refuse("the record cannot be written");
    // Counted only after the flush succeeded. After a failed write both counts are unchanged, and
    // a further attempt aims at the same place.
    ++s->written;
    *record_count = s->written;
    // goods is still 0 for the codes table, whose goods vector is empty and must not be indexed.
    if (goods > 0) {
        s->goods[static_cast<std::size_t>(goods)] = true;
        s->highest = std::max(s->highest, goods);
    }
    return 1;
}

// Makes the appended records part of the table by writing their count into the header. It may be
// called after each append or once for several, since append_record seeks to its own place each
// time.
int write_record_count(void* stream, int record_count, void*) {
    Stream* s = Known(stream, "write_record_count");
    if (!s)
        return 0;
    // Only the exact number of records held is accepted, so the header can neither promise records
    // that were not written nor drop some that were.
    if (record_count != s->written) {
        Show("[host] write_record_count to " + Cp1250ToUtf8(s->path) + ": the count " + std::to_string(record_count) +
             " is not the " + std::to_string(s->written) + " records of the file");
        return 0;
    }
    auto f = static_cast<FILE*>(stream);
    std::int32_t count = record_count;
    if (std::fseek(f, offsetof(TableHeader, record_count), SEEK_SET) != 0 || std::fwrite(&count, sizeof count, 1, f) != 1 ||
        std::fflush(f) != 0) {
        Show("[host] write_record_count to " + Cp1250ToUtf8(s->path) + ": the header cannot be written");
        return 0;
    }
    s->committed = record_count;
    return 1;
}

int close_table_file(int, int, void** stream_var, int) {
    if (!stream_var || !*stream_var) {
        Show("[host] close_table_file: no stream");
        return 0;
    }
    Stream* s = Known(*stream_var, "close_table_file");
    if (!s)
        return 0;
    // Uncounted records do not stop the close. With 12 written and 10 committed, the message tells
    // of 2 records and the header keeps 10.
    if (s->written > s->committed)
        Show("[host] close_table_file: " + std::to_string(s->written - s->committed) + " records appended to " +
             Cp1250ToUtf8(s->path) + " were never counted with write_record_count; the table keeps " +
             std::to_string(s->committed));
    // Copied because the erase below destroys the Stream that s points to, and the message after a
    // failed close still needs the path.
    std::string path = s->path;
    auto f = static_cast<FILE*>(*stream_var);
    // Forgotten before fclose, whose outcome does not matter here: after it the handle must not be
    // used again, even when the close failed.
    g_streams.erase(f);
    *stream_var = nullptr;
    if (std::fclose(f) != 0) {
        Show("[host] close_table_file: " + Cp1250ToUtf8(path) + " cannot be closed");
        return 0;
    }
    return 1;
}

// Answers the highest goods number plus one, so gaps are not refilled: 1, 2 and 7 give 8, and a
// file without records gives 1. 0 means failure, after a message.
int next_record_number(int file_number) {
    if (file_number != sdk::kFileGoods) {
        Show("[host] next_record_number: only the goods file (4) numbers its records, not file " +
             std::to_string(file_number));
        return 0;
    }
    std::string path = GoodsFilePath(g_warehouse);
    if (path.empty()) {
        Show("[host] next_record_number: the current warehouse " + std::to_string(g_warehouse) + " has no goods file");
        return 0;
    }
    int highest = 0;
    // An open stream is asked first because it knows records the header does not count yet. If the
    // file counts up to number 7 and 8 was just appended, this gives 9, where a scan of the file
    // would give 8 again.
    if (OpenGoodsStreamHighest(path, &highest))
        return highest + 1;
    // Only the record length is wanted from the buffer, for reading the header and stepping
    // through the records; data is not used.
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(TableBuffer(sdk::kTableGoods), sdk::kTableGoods, &data, &length)) {
        Show("[host] next_record_number: table 49 has no record buffer");
        return 0;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Show("[host] next_record_number: " + Cp1250ToUtf8(path) + " cannot be opened");
        return 0;
    }
    TableHeader h{};
    std::string why = ReadTableHeader(f, sdk::kTableGoods, length, h);
    std::vector<bool> present;
    if (why.empty() && !ScanGoods(f, h.record_count, length, present, highest))
        why = "cannot be read";
    std::fclose(f);
    if (!why.empty()) {
        Show("[host] next_record_number: " + Cp1250ToUtf8(path) + " " + why);
        return 0;
    }
    return highest + 1;
}

// Streams of a run before are not this run's; the stop has reported them.
OnStart g_forget_streams([] {
    for (auto& [f, s] : g_streams)
        std::fclose(f);
    g_streams.clear();
    g_stream_serial = 0;
});

// Only reports: the streams stay open and listed until g_forget_streams closes them at the next
// start. The answer is the number of streams left open.
OnStop g_report_streams([] {
    for (auto& [f, s] : g_streams)
        Show("[host] leak: table file " + Cp1250ToUtf8(s.path) + " (stream " + std::to_string(s.serial) +
             " of _fopensw_check) was never closed");
    return static_cast<int>(g_streams.size());
});

GLAVRO_PROVIDE(current_warehouse, current_warehouse);
GLAVRO_PROVIDE(table_file_path, table_file_path);
GLAVRO_PROVIDE(warehouse_file_path, warehouse_file_path);
GLAVRO_PROVIDE(_fopensw_check, _fopensw_check);
GLAVRO_PROVIDE(fopensw_callback, fopensw_callback);
GLAVRO_PROVIDE(append_record, append_record);
GLAVRO_PROVIDE(write_record_count, write_record_count);
GLAVRO_PROVIDE(close_table_file, close_table_file);
GLAVRO_PROVIDE(next_record_number, next_record_number);

}  // namespace

// Gives the present value, including one the plug-in has written through the pointer from
// current_warehouse.
short CurrentWarehouse() { return g_warehouse; }

std::string DataFileWindowsPath(const std::string& name) { return DataDirectoryWindows() + "\\" + name; }

// An empty text means there is no such warehouse; table_file_path and next_record_number test for
// it before they use the path.
std::string GoodsFilePath(int warehouse) {
    if (warehouse < 0 || warehouse > kHighestWarehouse)
        return {};
    return DataFileWindowsPath(GoodsFileName(warehouse));
}

// The key is for comparing, not for opening. A resolved path C:/Data/x/../MMM001.MGR becomes
// c:\data\mmm001.mgr, so letter case, slash direction and dot parts make no difference.
std::string FileKey(const std::string& path) {
    std::string k = fs::path(ResolvePath(path)).lexically_normal().string();
    for (char& c : k)
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

bool SameFile(const std::string& a, const std::string& b) { return FileKey(a) == FileKey(b); }

// When no goods stream is open on the path, the answer is false and *highest is left untouched.
bool OpenGoodsStreamHighest(const std::string& path, int* highest) {
    if (g_streams.empty())
        return false;
    std::string key = FileKey(path);
    // At most one entry can match, since _fopensw_check refuses a second stream with the same key.
    for (auto& [f, s] : g_streams)
        if (s.table == sdk::kTableGoods && s.key == key) {
            *highest = s.highest;
            return true;
        }
    return false;
}

}  // namespace glavro
