//===- goods.cpp - The current goods --------------------------------------===//
//
// The current goods (current_goods_number, goods_record): the goods given by
// the current warehouse and the current goods number, read into table 49's
// record buffer or written back from it, one record in place in the
// warehouse's goods file. Within a menu command a write is held in memory
// with its journal line (table_files.h); outside one it reaches the system
// before the call answers. Either way it is on the disk by the next durable
// point (SyncFiles): the close of a file the plug-in wrote, the end of the
// menu command, the stop.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/journal.h"
#include "hostsim/tables/table_files.h"
#include "hostsim/tables/tables.h"
#include "hostsim/tables/warehouse_files.h"
#include "sdk/host_records.h"

namespace glavro {
namespace {

constexpr int kRead = -1;
constexpr int kWrite = 2;
constexpr int kNotThere = -1;
constexpr int kUnreadable = kUnreadableGoods;

// One address for the whole process: the plug-in writes it in place.
std::int32_t g_goods_number = 0;

// Record index of each goods number, per goods file (FileKey), as the last
// scan of that file found it; every use is checked against the record.
std::map<std::string, std::vector<int>> g_positions;

OnStart g_reset_goods([] {
    g_goods_number = 0;
    g_positions.clear();
});

int* current_goods_number() { return &g_goods_number; }

// The goods number of record index, or kUnreadable. With record, the whole
// record is read into it (one read where the record is wanted anyway).
int NumberAt(KeptTableFile& k, int index, int length, unsigned char* record) {
    if (record)
        return ReadKeptRecord(k, length, index, record) ? RecordShort(record, sdk::k9::kGoodsNumber) : kUnreadable;
    return KeptGoodsNumberAt(k, length, index);
}

// The record index of goods n among count records: where the last scan saw
// it, else at n - 1 (goods are numbered in file order), else by a scan of
// the whole file. kNotThere or kUnreadable. With record, a record found
// without a scan is read into it and *read set.
int Locate(KeptTableFile& k, const std::string& key, int count, int length, int n, unsigned char* record, bool* read) {
    std::vector<int>& seen = g_positions[key];
    if (static_cast<std::size_t>(n) < seen.size()) {
        int i = seen[static_cast<std::size_t>(n)];
        if (i >= 0 && i < count && NumberAt(k, i, length, record) == n)
            return *read = record != nullptr, i;
    }
    if (n - 1 < count) {
        int g = NumberAt(k, n - 1, length, record);
        if (g == kUnreadable)
            return kUnreadable;
        if (g == n)
            return *read = record != nullptr, n - 1;
    }
    seen.assign(sdk::k9::kMaxGoods + 1, kNotThere);
    // Held records keep the goods numbers their places have in the file.
    bool whole = EachGoodsNumber(k.f, length, count, [&](int index, int g) {
        if (g >= 1 && seen[static_cast<std::size_t>(g)] == kNotThere)
            seen[static_cast<std::size_t>(g)] = index;
    });
    if (!whole)
        return kUnreadable;
    return seen[static_cast<std::size_t>(n)];
}

// Reads or writes the current goods; a read that fails leaves the record
// buffer zeroed (it holds no goods then).
int goods_record(int operation, int) {
    if (operation != kRead && operation != kWrite) {
        Show("[host] goods_record: operation " + std::to_string(operation) +
             " is not provided (-1 reads the current goods, 2 writes them back)");
        return 0;
    }
    // A write takes the price change registered for it, whatever comes of it.
    std::optional<PairedChange> change;
    if (operation == kWrite)
        change.emplace();
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(TableBuffer(sdk::kTableGoods), sdk::kTableGoods, &data, &length)) {
        Show("[host] goods_record: table 49 has no record buffer");
        return 0;
    }
    auto fail = [&](const std::string& why) {
        if (!why.empty())
            Show("[host] goods_record: " + why);
        if (operation == kRead)
            std::fill(data, data + length, 0);
        return 0;
    };
    if (length < sdk::k9::kSize)
        return fail("the record buffer of table 49 holds " + std::to_string(length) + " bytes, a goods record " +
                    std::to_string(sdk::k9::kSize));
    short warehouse = CurrentWarehouse();
    const std::string& path = GoodsFilePath(warehouse);
    if (path.empty())
        return fail("no warehouse " + std::to_string(warehouse) + " (warehouses are 0 ... 999)");
    const int n = g_goods_number;
    if (n < 1 || n > sdk::k9::kMaxGoods)
        return fail("goods number " + std::to_string(n) + " (goods numbers are 1 ... 32767)");
    if (operation == kWrite && RecordShort(data, sdk::k9::kGoodsNumber) != n)
        return fail("the record buffer holds goods " + std::to_string(RecordShort(data, sdk::k9::kGoodsNumber)) +
                    ", not the current goods " + std::to_string(n) + "; nothing written");

    const std::string& key = GoodsFileKey(warehouse);
    KeptTableFile* o = KeptFile(path, key, operation == kWrite);
    if (!o)
        return fail(path + (operation == kWrite ? " cannot be opened for writing" : " cannot be opened"));
    FILE* f = o->f;
    int& checked = o->checked[static_cast<std::size_t>(n)];
    int at = checked;
    bool read = false;
    // Still checked once more against the record's goods number, which a
    // read takes with the record and a write in two bytes, so that no other
    // stream's write can make it land on other goods. Within a menu command
    // (the shop's lock leaves the host its only writer) a write right after
    // the record was seen, with no table write between, needs no second look.
    const bool seen = HoldingWrites() && at != kNotThere && at == o->seen && o->seen_writes == TableWrites();
    if (at != kNotThere && !(seen && operation == kWrite)) {
        read = operation == kRead;
        if (NumberAt(*o, at, length, read ? data : nullptr) != n)
            at = checked = kNotThere, read = false;
    }
    if (at == kNotThere) {
        // The header and the file's length, checked once through the kept
        // handle (a damaged file is not used), and again while the goods are
        // not found (another stream may have appended them).
        TableHeader h{};
        std::string why = KeptHeader(*o, sdk::kTableGoods, length, h);
        at = why.empty() ? Locate(*o, key, h.record_count, length, n, operation == kRead ? data : nullptr, &read)
                         : kUnreadable;
        if (at == kNotThere) {
            ForgetKeptHeader(key);
            why = KeptHeader(*o, sdk::kTableGoods, length, h);
            at = why.empty() ? Locate(*o, key, h.record_count, length, n, operation == kRead ? data : nullptr, &read)
                             : kUnreadable;
        }
        if (at == kUnreadable && why.empty())
            why = "cannot be read";
        if (!why.empty())
            return fail(path + " " + why);
        if (at == kNotThere)
            return fail("");
        checked = at;
    }
    // Goods n are at `at` now, in the file or held.
    o->seen = at;
    o->seen_writes = TableWrites();
    if (read)
        return 1;
    if (operation == kRead)
        return ReadKeptRecord(*o, length, at, data) ? 1 : fail(path + " cannot be read");
    if (HoldingWrites()) {
        // Held with its journal line, both written out in a block later.
        if (!RoomToHold(static_cast<std::size_t>(length) + 256))
            return fail(path + ": goods " + std::to_string(n) + " not written, for the writes held before them " +
                        "cannot be written out");
        if (!change->Journal(n, key, true))
            return fail(path + ": goods " + std::to_string(n) +
                        " not written, for their price change is not journalled");
        HoldRecord(*o, length, at, data);
        change->Written();
        return 1;
    }
    // The change's journal line first, so no goods hold a price the journal
    // lacks; a write that did not reach the file takes it out again.
    if (!change->Journal(n, key))
        return fail(path + ": goods " + std::to_string(n) + " not written, for their price change is not journalled");
    // In the system before the answer; on the disk by the next durable
    // point. A record written whose flush failed may be in the file: its
    // line stays.
    bool written = false;
    bool ok = WriteRecord(f, length, at, data, Reach::kLater, &written);
    if (written)
        change->Written();
    return ok ? 1 : fail(path + ": goods " + std::to_string(n) + " cannot be written");
}

GLAVRO_PROVIDE(current_goods_number, current_goods_number);
GLAVRO_PROVIDE(goods_record, goods_record);

}  // namespace
}  // namespace glavro
