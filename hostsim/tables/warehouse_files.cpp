//===- warehouse_files.cpp - The table files as the plug-in writes them ---===//
//
// The current warehouse, the paths of the served table files, the streams of
// _fopensw_check with their appends and record counts, and the next goods
// number. Paths cross the service boundary in the host's letters.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/files/table_streams.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/journal.h"
#include "hostsim/tables/price_lists.h"
#include "hostsim/tables/table_files.h"
#include "hostsim/tables/tables.h"
#include "hostsim/tables/warehouse_files.h"
#include "hostsim/texts/letters.h"
#include "sdk/host_records.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// One address for the whole process: the plug-in keeps it and writes it.
short g_warehouse = 1;

OnStart g_reset_warehouse([] { g_warehouse = static_cast<short>(SettingNumber("warehouse")); });

// Runs before the setting is stored; host.cpp has checked the range.
OnSetting g_warehouse_setting("warehouse", [](const std::string& name, const std::string& value) {
    if (name == "warehouse")
        g_warehouse = static_cast<short>(std::strtol(value.c_str(), nullptr, 10));
    return std::string();
});

short* current_warehouse() { return &g_warehouse; }

// Writes a path (UTF-8) into the caller's buffer of kPathBound bytes in the
// host's letters. A path longer than the buffer, or with a letter the host's
// letters lack, is refused: "" and 0 (shown).
int PutPath(char* out, const std::string& path, const char* service) {
    out[0] = '\0';
    std::optional<std::string> host = Utf8ToHostPath(path);
    if (!host) {
        Show(std::string("[host] ") + service + ": the path " + path +
             " holds a letter that the host's letters (Mazovia) lack");
        return 0;
    }
    if (host->size() + 1 > kPathBound) {
        Show(std::string("[host] ") + service + ": the path " + path + " is longer than " +
             std::to_string(kPathBound - 1) + " characters");
        return 0;
    }
    std::memcpy(out, host->c_str(), host->size() + 1);
    return 1;
}

// The file of a served table: the goods file of the current warehouse, the
// code table; empty (shown) when the current warehouse has none.
std::string ServedFilePath(const TableInfo& t, const char* service, int variant) {
    if (t.table == sdk::kTablePriceListItems) {
        if (PriceListExists(variant))
            return PriceListItemsPath(variant);
        Show(std::string("[host] ") + service + ": file 931 holds no price list " + std::to_string(variant));
        return {};
    }
    if (t.table != sdk::kTableGoods)
        return DataFileWindowsPath(TableFileName(t));
    std::string p = GoodsFilePath(g_warehouse);
    if (p.empty())
        Show(std::string("[host] ") + service + ": the current warehouse " + std::to_string(g_warehouse) +
             " has no goods file (warehouses are 0 ... 999)");
    return p;
}

int table_file_path(int file_number, void** buffer_var, char* path, int variant) {
    if (!path) {
        Show("[host] table_file_path: no path buffer");
        return 0;
    }
    path[0] = '\0';
    const TableInfo* t = TableByFile(file_number);
    if (!t) {
        Show("[host] table_file_path: the host has no table file numbered " + std::to_string(file_number));
        return 0;
    }
    std::string p = ServedFilePath(*t, "table_file_path", variant);
    if (p.empty() || !PutPath(path, p, "table_file_path"))
        return 0;
    if (buffer_var && !*buffer_var)
        *buffer_var = TableBuffer(t->table);
    return 1;
}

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
    std::string name = HostPathToUtf8(prefix) + number + HostPathToUtf8(extension);
    return PutPath(path, DataFileWindowsPath(name), "warehouse_file_path");
}

// A file-name rule as a person reads it: MMMnnn.MGR, pricelistN.tab.
std::string ShownFileRule(const TableInfo& t) {
    std::string r = t.file;
    for (auto [from, to] : {std::pair<const char*, const char*>{"%03d", "nnn"}, {"%d", "N"}})
        if (std::size_t at = r.find(from); at != std::string::npos)
            r.replace(at, std::strlen(from), to);
    return r;
}

// --- streams of _fopensw_check -------------------------------------------------

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the goods numbers of the first count records; false when the file
// cannot be read.
bool ScanGoods(FILE* f, int count, int record_size, std::vector<bool>& present, int& highest) {
    present.assign(sdk::k9::kMaxGoods + 1, false);
    highest = 0;
    return EachGoodsNumber(f, record_size, count, [&](int, int g) {
        if (g >= 1) {
            present[static_cast<std::size_t>(g)] = true;
            highest = std::max(highest, g);
        }
    });
}

void* _fopensw_check(int file_number, const char* path, void* buffer, int* record_count, void* callback, int, int,
                     int) {
    auto refuse = [&](const std::string& why) -> void* {
        Show("[host] _fopensw_check: " + why);
        if (callback)
            reinterpret_cast<int (*)()>(callback)();
        return nullptr;
    };
    const TableInfo* t = TableByFile(file_number);
    if (!t)
        return refuse("the host has no table file numbered " + std::to_string(file_number));
    if (!path || !*path)
        return refuse("no path");
    if (!record_count)
        return refuse("no record count");
    std::string given = HostPathToUtf8(path);
    if (std::strchr(t->file, '%') && !IsTableFileName(*t, FileNameOf(given)))
        return refuse(given + " is not a " + t->shown + " file (" + ShownFileRule(*t) + ")");
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, t->table, &data, &length))
        return refuse("the buffer is not the record buffer of table " + std::to_string(t->table));
    std::string resolved = ResolvePath(given);
    std::string key = FileKey(resolved);
    if (TableStreamOnFile(key))
        return refuse(resolved + " is already open for appending");
    // A shop without lists has no file 931 yet: its first opening makes it.
    if (t->table == sdk::kTablePriceLists && SameFile(resolved, PriceListsPath()))
        if (std::string why = MakePriceListsFile(); !why.empty())
            return refuse(resolved + ": " + why);
    TableHeader h{};
    std::string why;
    FILE* f = OpenTableFile(resolved, t->table, length, true, h, why);
    if (!f)
        return refuse(resolved + " " + why);
    TableStream s{resolved, key, t, length, h.record_count, h.record_count, 0, "_fopensw_check", {}, 0};
    if (why.empty() && t->table == sdk::kTableGoods && !ScanGoods(f, h.record_count, length, s.goods, s.highest))
        why = "cannot be read";
    if (!why.empty()) {
        std::fclose(f);
        return refuse(resolved + " " + why);
    }
    KeepTableStream(f, std::move(s));
    *record_count = h.record_count;
    return f;
}

int fopensw_callback() {
    Show("[host] fopensw_callback: a table file could not be opened");
    return 0;
}

TableStream* Known(void* stream, const char* service) {
    TableStream* s = FindTableStream(stream);
    if (!s)
        Show(std::string("[host] ") + service + ": a stream that _fopensw_check did not open (or already closed)");
    return s;
}

int append_record(int* record_count, void* buffer, void* stream) {
    // New goods take the price change registered for them, whatever comes of it.
    PairedChange change;
    TableStream* s = Known(stream, "append_record");
    if (!s)
        return 0;
    auto refuse = [&](const std::string& why) {
        Show("[host] append_record to " + s->path + ": " + why);
        return 0;
    };
    const int table = s->table->table;
    if (!record_count)
        return refuse("no record count");
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, table, &data, &length) || length != s->record_size)
        return refuse("the buffer is not the record buffer of table " + std::to_string(table));
    if (*record_count != s->written)
        return refuse("the record count " + std::to_string(*record_count) + " is not the " +
                      std::to_string(s->written) + " records of the file");
    int goods = 0;
    if (table == sdk::kTableGoods) {
        goods = RecordShort(data, sdk::k9::kGoodsNumber);
        if (goods < 1)
            return refuse("goods number " + std::to_string(goods) + " (goods numbers are 1 ... 32767)");
        if (s->goods[static_cast<std::size_t>(goods)])
            return refuse("goods number " + std::to_string(goods) + " is already in the file");
    }
    // The journal line of the new goods first, so the file never holds goods
    // the journal lacks; an append that fails takes it out again.
    if (goods > 0 && !change.Journal(goods, s->key))
        return refuse("goods " + std::to_string(goods) + " not appended, for their price change is not journalled");
    // Flushed and checked at once, so a failed write shows here and not at
    // the close.
    if (!WriteRecord(static_cast<FILE*>(stream), s->record_size, s->written, data, Reach::kSystem))
        return refuse("the record cannot be written");
    change.Written();
    ++s->written;
    *record_count = s->written;
    if (goods > 0) {
        s->goods[static_cast<std::size_t>(goods)] = true;
        s->highest = std::max(s->highest, goods);
    }
    return 1;
}

int write_record_count(void* stream, int record_count, void*) {
    TableStream* s = Known(stream, "write_record_count");
    if (!s)
        return 0;
    if (record_count != s->written) {
        Show("[host] write_record_count to " + s->path + ": the count " + std::to_string(record_count) +
             " is not the " + std::to_string(s->written) + " records of the file");
        return 0;
    }
    // The records reach the disk before the count that makes them part of the
    // table, and the count before the call answers.
    if (!CommitRecordCount(static_cast<FILE*>(stream), record_count)) {
        Show("[host] write_record_count to " + s->path + ": the header cannot be written");
        return 0;
    }
    s->committed = record_count;
    ForgetKeptHeader(s->key);
    return 1;
}

int close_table_file(int, int, void** stream_var, int) {
    if (!stream_var || !*stream_var) {
        Show("[host] close_table_file: no stream");
        return 0;
    }
    if (!Known(*stream_var, "close_table_file"))
        return 0;
    auto f = static_cast<FILE*>(*stream_var);
    *stream_var = nullptr;
    return CloseTableStream(f, "close_table_file") ? 1 : 0;
}

// An injected failure: the stream is closed all the same.
int close_table_file_failing(int status, int a, void** stream_var, int b) {
    close_table_file(status, a, stream_var, b);
    return 0;
}

int next_record_number(int file_number) {
    if (file_number == sdk::kFilePriceLists)
        return NextPriceListNumber("next_record_number");
    const TableInfo* t = TableByFile(file_number);
    if (!t || t->table != sdk::kTableGoods) {
        Show("[host] next_record_number: only the goods file (" + std::to_string(sdk::kFileGoods) +
             ") and the price lists (" + std::to_string(sdk::kFilePriceLists) + ") number their records, not file " +
             std::to_string(file_number));
        return 0;
    }
    std::string path = GoodsFilePath(g_warehouse);
    if (path.empty()) {
        Show("[host] next_record_number: the current warehouse " + std::to_string(g_warehouse) + " has no goods file");
        return 0;
    }
    // While a stream holds the file, its appends count without a read.
    if (TableStream* s = TableStreamOnFile(FileKey(path)))
        return s->highest + 1;
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(TableBuffer(t->table), t->table, &data, &length)) {
        Show("[host] next_record_number: table " + std::to_string(t->table) + " has no record buffer");
        return 0;
    }
    TableHeader h{};
    std::string why;
    bool opened = false;
    FILE* f = OpenTableFile(path, t->table, length, false, h, why, &opened);
    if (!opened) {
        Show("[host] next_record_number: " + path + " cannot be opened");
        return 0;
    }
    std::vector<bool> present;
    int highest = 0;
    if (f && !ScanGoods(f, h.record_count, length, present, highest))
        why = "cannot be read";
    if (f)
        std::fclose(f);
    if (!why.empty()) {
        Show("[host] next_record_number: " + path + " " + why);
        return 0;
    }
    return highest + 1;
}

GLAVRO_PROVIDE(current_warehouse, current_warehouse);
GLAVRO_PROVIDE(table_file_path, table_file_path);
GLAVRO_PROVIDE(warehouse_file_path, warehouse_file_path);
GLAVRO_PROVIDE(_fopensw_check, _fopensw_check);
GLAVRO_PROVIDE(fopensw_callback, fopensw_callback);
GLAVRO_PROVIDE(append_record, append_record);
GLAVRO_PROVIDE(write_record_count, write_record_count);
GLAVRO_PROVIDE(close_table_file, close_table_file);
GLAVRO_PROVIDE_FAILURE(close_table_file, close_table_file_failing);
GLAVRO_PROVIDE(next_record_number, next_record_number);

}  // namespace

short CurrentWarehouse() { return g_warehouse; }

std::string DataFileWindowsPath(const std::string& name) { return DataPath(name); }

namespace {
// Each warehouse's goods file and its key, made at its first use after a
// start: the data directory changes only at a start, and a price change asks
// for them twice per item.
struct GoodsFile {
    std::string path, key;
};
std::vector<GoodsFile> g_goods_files;
OnStart g_forget_goods_files([] { g_goods_files.clear(); }, HookOrder::kFirst);
const std::string kNoFile;

const GoodsFile* GoodsFileOf(int warehouse) {
    if (warehouse < 0 || warehouse > kHighestWarehouse)
        return nullptr;
    if (g_goods_files.empty())
        g_goods_files.resize(kHighestWarehouse + 1);
    GoodsFile& g = g_goods_files[static_cast<std::size_t>(warehouse)];
    if (g.path.empty()) {
        g.path = DataFileWindowsPath(GoodsFileName(warehouse));
        g.key = FileKey(g.path);
    }
    return &g;
}
}  // namespace

const std::string& GoodsFilePath(int warehouse) {
    const GoodsFile* g = GoodsFileOf(warehouse);
    return g ? g->path : kNoFile;
}

const std::string& GoodsFileKey(int warehouse) {
    const GoodsFile* g = GoodsFileOf(warehouse);
    return g ? g->key : kNoFile;
}

std::string FileKey(const std::string& path) {
    // Windows names ignore letter case, beyond ASCII too.
    std::wstring k = FsPath(ResolvePath(path)).lexically_normal().wstring();
    if (!k.empty())
        CharLowerBuffW(k.data(), static_cast<DWORD>(k.size()));
    for (wchar_t& c : k)
        if (c == L'/')
            c = L'\\';
    return Utf8Of(fs::path(k));
}

bool SameFile(const std::string& a, const std::string& b) { return FileKey(a) == FileKey(b); }

}  // namespace glavro
