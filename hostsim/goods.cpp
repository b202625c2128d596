// The current goods (current_goods_number, goods_record): the goods given by
// the current warehouse and the current goods number, read into table 49's
// record buffer or written back from it, one record in place in the
// warehouse's goods file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fileio.h"
#include "host.h"
#include "registry.h"
#include "sdk/host_records.h"
#include "tablefile.h"
#include "tables.h"

namespace glavro {
namespace {

constexpr int kRead = -1;
constexpr int kWrite = 2;
constexpr int kNotThere = -1;
constexpr int kUnreadable = -2;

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

long RecordOffset(int index, int length) { return kTableHeaderSize + static_cast<long>(index) * length; }

// The goods number of record index, or kUnreadable.
int NumberAt(FILE* f, int index, int length) {
    std::int16_t g;
    if (std::fseek(f, RecordOffset(index, length) + sdk::k9::kGoodsNumber, SEEK_SET) != 0 ||
        std::fread(&g, sizeof g, 1, f) != 1)
        return kUnreadable;
    return g;
}

// The record index of goods n among count records: where the last scan saw
// it, else at n - 1 (goods are numbered in file order), else by a scan of
// the whole file. kNotThere or kUnreadable.
int Locate(FILE* f, const std::string& key, int count, int length, int n) {
    std::vector<int>& seen = g_positions[key];
    if (static_cast<std::size_t>(n) < seen.size()) {
        int i = seen[static_cast<std::size_t>(n)];
        if (i >= 0 && i < count && NumberAt(f, i, length) == n)
            return i;
    }
    if (n - 1 < count) {
        int g = NumberAt(f, n - 1, length);
        if (g == kUnreadable)
            return kUnreadable;
        if (g == n)
            return n - 1;
    }
    seen.assign(sdk::k9::kMaxGoods + 1, kNotThere);
    const int per_block = std::max(1, (256 * 1024) / length);
    std::vector<unsigned char> block(static_cast<std::size_t>(per_block) * static_cast<std::size_t>(length));
    if (std::fseek(f, kTableHeaderSize, SEEK_SET) != 0)
        return kUnreadable;
    for (int done = 0; done < count;) {
        int k = std::min(count - done, per_block);
        if (std::fread(block.data(), static_cast<std::size_t>(length), static_cast<std::size_t>(k), f) !=
            static_cast<std::size_t>(k))
            return kUnreadable;
        for (int i = 0; i < k; ++i) {
            int g = RecordShort(block.data() + static_cast<std::size_t>(i) * length, sdk::k9::kGoodsNumber);
            if (g >= 1 && seen[static_cast<std::size_t>(g)] == kNotThere)
                seen[static_cast<std::size_t>(g)] = done + i;
        }
        done += k;
    }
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
        return fail("the record buffer of table 49 holds " + std::to_string(length) +
                    " bytes, a goods record " + std::to_string(sdk::k9::kSize));
    short warehouse = CurrentWarehouse();
    std::string path = GoodsFilePath(warehouse);
    if (path.empty())
        return fail("no warehouse " + std::to_string(warehouse) + " (warehouses are 0 ... 999)");
    const int n = g_goods_number;
    if (n < 1 || n > sdk::k9::kMaxGoods)
        return fail("goods number " + std::to_string(n) + " (goods numbers are 1 ... 32767)");
    if (operation == kWrite && RecordShort(data, sdk::k9::kGoodsNumber) != n)
        return fail("the record buffer holds goods " + std::to_string(RecordShort(data, sdk::k9::kGoodsNumber)) +
                    ", not the current goods " + std::to_string(n) + "; nothing written");

    FILE* f = OpenFile(path, operation == kRead ? "rb" : "r+b");
    if (!f)
        return fail(path + " cannot be opened");
    TableHeader h{};
    std::string why = ReadTableHeader(f, sdk::kTableGoods, length, h);
    int at = why.empty() ? Locate(f, FileKey(path), h.record_count, length, n) : kUnreadable;
    if (at == kUnreadable && why.empty())
        why = "cannot be read";
    if (!why.empty()) {
        std::fclose(f);
        return fail(path + " " + why);
    }
    if (at == kNotThere) {
        std::fclose(f);
        return fail("");
    }
    bool ok = std::fseek(f, RecordOffset(at, length), SEEK_SET) == 0;
    if (operation == kRead) {
        ok = ok && std::fread(data, static_cast<std::size_t>(length), 1, f) == 1;
        std::fclose(f);
        return ok ? 1 : fail(path + " cannot be read");
    }
    // On the disk before the answer: a record the host said it wrote stays.
    ok = ok && std::fwrite(data, static_cast<std::size_t>(length), 1, f) == 1;
    ok = CloseFile(f, true) && ok;
    return ok ? 1 : fail(path + ": goods " + std::to_string(n) + " cannot be written");
}

GLAVRO_PROVIDE(current_goods_number, current_goods_number);
GLAVRO_PROVIDE(goods_record, goods_record);

}  // namespace
}  // namespace glavro
