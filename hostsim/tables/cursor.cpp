//===- cursor.cpp - Sequential reading of the table files -----------------===//
//
// table_cursor_open, _next, _close, _destroy: a table file read into the
// table's record buffer. The cursor lies in the caller's 192 bytes; the host
// keeps its own state per cursor address and writes only two words there: its
// mark at 188 while the cursor is open and the record count of the opened
// file at 116.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/core/registry.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/table_files.h"
#include "hostsim/tables/tables.h"
#include "hostsim/tables/warehouse_files.h"
#include "hostsim/texts/letters.h"
#include "sdk/host_records.h"

namespace glavro {
namespace {

constexpr std::uint32_t kCursorMark = 0x52434C47;  // "GLCR"
// A walk reads this much of the file at a time, not one record per call.
constexpr std::size_t kReadAhead = 256 * 1024;

struct Cursor {
    int serial = 0;
    FILE* file = nullptr;  // null while closed
    std::string path;
    unsigned char* data = nullptr;  // the record buffer's data
    int length = 0;
    long left = 0;  // records not yet handed out
    int next = 0;   // the record index of the next block
    std::vector<unsigned char> block;
    std::size_t block_records = 0;
    std::size_t block_at = 0;
};
// Cursors of a run before are not this run's; the stop has reported them.
LiveObjects<void*, Cursor> g_cursors(
    [](void* const&, const Cursor& c) {
        return "[host] leak: cursor " + std::to_string(c.serial) + " was never destroyed" +
               (c.file ? " (still open on " + c.path + ")" : "");
    },
    [](void* const&, Cursor& c) {
        if (c.file)
            std::fclose(c.file);
    });
LiveObjectHooks<g_cursors> g_cursor_hooks;

void SetWord(void* cursor, int offset, std::uint32_t v) {
    std::memcpy(static_cast<unsigned char*>(cursor) + offset, &v, 4);
}
std::uint32_t Word(const void* cursor, int offset) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(cursor) + offset, 4);
    return v;
}

// Ends the reading of a known open cursor; false when there was none.
bool CloseReading(void* cursor) {
    Cursor* c = g_cursors.Find(cursor);
    if (!c || !c->file)
        return false;
    std::fclose(c->file);
    c->file = nullptr;
    SetWord(cursor, sdk::cursor::kState, 0);
    return true;
}

int table_cursor_open(void* cursor, void* buffer, int file_number, const char* path, int, int) {
    auto refuse = [](const std::string& why) {
        Show("[host] table_cursor_open: " + why);
        return 0;
    };
    if (!cursor)
        return refuse("no cursor");
    // A cursor opened again starts a new reading.
    CloseReading(cursor);
    const TableInfo* t = TableByFile(file_number);
    if (!t)
        return refuse("the host has no table file numbered " + std::to_string(file_number));
    std::string given = path && *path ? HostPathToUtf8(path) : std::string();
    std::string file;
    if (t->table == sdk::kTableGoods) {
        // Only the goods file of the current warehouse.
        if (given.empty())
            return refuse("no path of the goods file");
        std::string current = GoodsFilePath(CurrentWarehouse());
        if (current.empty())
            return refuse("the current warehouse " + std::to_string(CurrentWarehouse()) + " has no goods file");
        if (!SameFile(given, current))
            return refuse(given + " is not the goods file of the current warehouse " +
                          std::to_string(CurrentWarehouse()) + " (" + current + ")");
        file = ResolvePath(given);
    } else {
        // Any file of the table; the data directory's own when none is named.
        if (!buffer)
            buffer = TableBuffer(t->table);
        file = given.empty() ? DataPath(TableFileName(*t)) : ResolvePath(given);
    }
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, t->table, &data, &length))
        return refuse("the buffer is not the record buffer of table " + std::to_string(t->table));
    TableHeader h{};
    std::string why;
    FILE* f = OpenTableFile(file, t->table, length, false, h, why);
    if (!f)
        return refuse(file + " " + why);
    Cursor& c = g_cursors[cursor];
    if (!c.serial)
        c.serial = g_cursors.NextSerial();
    c.file = f;
    c.path = file;
    c.data = data;
    c.length = length;
    c.left = h.record_count;
    c.next = 0;
    std::size_t per_block = std::max<std::size_t>(1, kReadAhead / static_cast<std::size_t>(length));
    c.block.resize(per_block * static_cast<std::size_t>(length));
    c.block_records = c.block_at = 0;
    SetWord(cursor, sdk::cursor::kState, kCursorMark);
    SetWord(cursor, sdk::cursor::kRecordCount, static_cast<std::uint32_t>(h.record_count));
    return 1;
}

int table_cursor_next(void* cursor) {
    if (!cursor) {
        Show("[host] table_cursor_next: no cursor");
        return 0;
    }
    Cursor* found = g_cursors.Find(cursor);
    if (!found) {
        Show("[host] table_cursor_next: a cursor that was never opened");
        return 0;
    }
    Cursor& c = *found;
    if (!c.file) {
        Show("[host] table_cursor_next: a cursor that is closed");
        return 0;
    }
    if (Word(cursor, sdk::cursor::kState) != kCursorMark) {
        Show(
            "[host] table_cursor_next: the cursor's word 188 no longer holds the host's mark (its storage was "
            "overwritten)");
        return 0;
    }
    if (c.left <= 0)
        return -1;
    if (c.block_at == c.block_records) {
        std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(c.left), c.block.size() / c.length);
        std::size_t got =
            static_cast<std::size_t>(ReadRecordsUpTo(c.file, c.length, c.next, static_cast<int>(want), c.block.data()));
        if (got == 0) {
            Show("[host] table_cursor_next: " + c.path + " is shorter than its count (" + std::to_string(c.left) +
                 " records cannot be read)");
            return 0;
        }
        c.block_records = got;
        c.block_at = 0;
        c.next += static_cast<int>(got);
    }
    std::memcpy(c.data, c.block.data() + c.block_at * static_cast<std::size_t>(c.length),
                static_cast<std::size_t>(c.length));
    ++c.block_at;
    --c.left;
    return 1;
}

// Quiet: the plug-in closes after a failed open too.
int table_cursor_close(void* cursor) { return cursor && CloseReading(cursor) ? 1 : 0; }

void table_cursor_destroy(void* cursor) {
    if (!cursor)
        return;
    CloseReading(cursor);
    g_cursors.Erase(cursor);
    SetWord(cursor, sdk::cursor::kState, 0);
}

GLAVRO_PROVIDE(table_cursor_open, table_cursor_open);
GLAVRO_PROVIDE(table_cursor_next, table_cursor_next);
GLAVRO_PROVIDE(table_cursor_close, table_cursor_close);
GLAVRO_PROVIDE(table_cursor_destroy, table_cursor_destroy);

}  // namespace
}  // namespace glavro
