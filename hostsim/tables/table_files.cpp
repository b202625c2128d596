//===- table_files.cpp - The one owner of the table files -----------------===//
//
// Opens, checks, reads, writes and counts table files for every service, and
// keeps the goods files open between calls.
//
//===----------------------------------------------------------------------===//
#include "hostsim/tables/table_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

#include "hostsim/core/host.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/tables/journal.h"
#include "hostsim/tables/warehouse_files.h"

namespace glavro {
namespace {

long RecordOffset(int index, int record_size) { return kTableHeaderSize + static_cast<long>(index) * record_size; }

// Goods files stay open between calls. While open, a file cannot be removed
// or replaced (a replacement fails rather than missing a write). Records
// never move in an open file (appends add at the end, goods_record keeps a
// record's goods number), so a position checked once through a kept handle
// holds until it is closed.
constexpr std::size_t kKeptFiles = 64;
std::map<std::string, KeptTableFile> g_kept;
unsigned long long g_uses = 0;

bool g_holding = false;
// The records held, of every kept file, one after the other in the order
// first held (KeptTableFile::held_at points into it); reserved once, so
// holding a record allocates nothing.
std::vector<unsigned char> g_held_bytes;
std::size_t g_held_records = 0;
// Adjacent records go out in one write of at most this many bytes.
constexpr std::size_t kRunBytes = 1u << 20;
// Within a menu command goods read one after the other (a price file lists
// a warehouse's goods in order) come from one read of this many bytes: the
// shop's lock leaves the host its only writer then, and every write through
// here moves TableWrites, so what was read ahead is what the file holds.
// Outside a command every read goes to the file.
constexpr std::size_t kAheadBytes = 64u << 10;
unsigned long long g_table_writes = 0;

const unsigned char* HeldRecordOf(const KeptTableFile& k, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= k.held_at.size() ||
        k.held_at[static_cast<std::size_t>(index)] < 0)
        return nullptr;
    return g_held_bytes.data() + k.held_at[static_cast<std::size_t>(index)];
}

// A record read ahead and still as the file has it; null when not.
const unsigned char* AheadRecordOf(const KeptTableFile& k, int record_size, int index) {
    if (k.ahead_count == 0 || k.ahead_size != record_size || k.ahead_writes != g_table_writes ||
        index < k.ahead_first || index >= k.ahead_first + k.ahead_count)
        return nullptr;
    return k.ahead.data() + static_cast<std::size_t>(index - k.ahead_first) * static_cast<std::size_t>(record_size);
}

void ForgetHeld(KeptTableFile& k) {
    for (int index : k.held)
        k.held_at[static_cast<std::size_t>(index)] = -1;
    k.held.clear();
}

// A write-out that failed away from a durable point: the next one answers
// failure, so the price file whose prices were lost stays.
bool g_lost = false;

// Closes a kept file, forcing its writes to the disk; shown when that failed.
// What is held is written out first: the journal's lines go before them.
void CloseKept(const std::string& key, FILE* f) {
    if (g_held_records > 0)
        WriteOutHeld();
    if (!CloseFile(f, false))
        Show("[host] goods file " + key + ": its writes cannot be put on the disk");
}

void CloseAllKept() {
    if (g_held_records > 0)
        WriteOutHeld();
    for (auto& [key, k] : g_kept)
        CloseKept(key, k.f);
    g_kept.clear();
}

OnStart g_close_at_start([] {
    CloseAllKept();
    g_holding = false;
    g_lost = false;
});
OnStop g_close_at_stop([] {
    CloseAllKept();
    return 0;
});

// A durable point: what is held goes out before the files are forced, the
// transcript's lines with it.
const bool g_durable_points = (SetHeldWrites([] {
                                   WriteOutTranscript();
                                   bool ok = WriteOutHeld() && !g_lost;
                                   g_lost = false;
                                   return ok;
                               }),
                               true);

// In the order of the file, adjacent records in one write.
bool WriteOutRecords(KeptTableFile& k) {
    static std::vector<unsigned char> run;
    const std::size_t size = static_cast<std::size_t>(k.record_size);
    std::sort(k.held.begin(), k.held.end());
    bool ok = true;
    for (std::size_t i = 0; ok && i < k.held.size();) {
        const int first = k.held[i];
        run.clear();
        for (int next = first; i < k.held.size() && k.held[i] == next && run.size() + size <= kRunBytes; ++i, ++next) {
            const unsigned char* r = HeldRecordOf(k, next);
            run.insert(run.end(), r, r + size);
        }
        ok = std::fseek(k.f, RecordOffset(first, k.record_size), SEEK_SET) == 0 &&
             std::fwrite(run.data(), run.size(), 1, k.f) == 1;
    }
    ok = ok && FlushFileLater(k.f);
    ForgetHeld(k);
    k.ahead_count = 0;
    return ok;
}

}  // namespace

FILE* OpenTableFile(const std::string& path, int table, int record_size, bool write, TableHeader& h, std::string& why,
                    bool* opened) {
    // A reader of its own sees what is held for the file.
    if (g_held_records > 0) {
        auto it = g_kept.find(FileKey(path));
        if (it != g_kept.end() && !it->second.held.empty())
            WriteOutHeld();
    }
    FILE* f = OpenFile(path, write ? "r+b" : "rb");
    if (opened)
        *opened = f != nullptr;
    if (!f) {
        why = write ? "cannot be opened for reading and writing" : OpenFailure(path);
        return nullptr;
    }
    why = CheckTableHeader(f, table, record_size, h);
    if (!why.empty()) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

std::string CheckTableHeader(FILE* f, int table, int record_size, TableHeader& h) {
    return ReadTableHeader(f, table, record_size, h);
}

bool ReadRecords(FILE* f, int record_size, int index, int count, unsigned char* out) {
    return count <= 0 || ReadRecordsUpTo(f, record_size, index, count, out) == count;
}

int ReadRecordsUpTo(FILE* f, int record_size, int index, int count, unsigned char* out) {
    if (count <= 0 || std::fseek(f, RecordOffset(index, record_size), SEEK_SET) != 0)
        return 0;
    return static_cast<int>(std::fread(out, static_cast<std::size_t>(record_size), static_cast<std::size_t>(count), f));
}

bool ReadBlock(FILE* f, int record_size, int index, int count, std::vector<unsigned char>& block) {
    block.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(record_size));
    return ReadRecords(f, record_size, index, count, block.data());
}

int GoodsNumberAt(FILE* f, int record_size, int index) {
    std::int16_t g;
    if (std::fseek(f, RecordOffset(index, record_size) + sdk::k9::kGoodsNumber, SEEK_SET) != 0 ||
        std::fread(&g, sizeof g, 1, f) != 1)
        return kUnreadableGoods;
    return g;
}

bool WriteRecord(FILE* f, int record_size, int index, const unsigned char* record, Reach reach, bool* written) {
    ++g_table_writes;
    bool put = std::fseek(f, RecordOffset(index, record_size), SEEK_SET) == 0 &&
               std::fwrite(record, static_cast<std::size_t>(record_size), 1, f) == 1;
    if (written)
        *written = put;
    if (!put)
        return false;
    switch (reach) {
    case Reach::kStream:
        return true;
    case Reach::kSystem:
        return FlushFile(f, false);
    case Reach::kLater:
        return FlushFileLater(f);
    case Reach::kDisk:
        return FlushFile(f, true);
    }
    return false;
}

bool CommitRecordCount(FILE* f, int count) {
    ++g_table_writes;
    std::int32_t n = count;
    return FlushFile(f, true) && std::fseek(f, offsetof(TableHeader, record_count), SEEK_SET) == 0 &&
           std::fwrite(&n, sizeof n, 1, f) == 1 && FlushFile(f, true);
}

bool RestoreRecordCount(FILE* f, int count) {
    ++g_table_writes;
    std::int32_t n = count;
    return std::fseek(f, offsetof(TableHeader, record_count), SEEK_SET) == 0 && std::fwrite(&n, sizeof n, 1, f) == 1;
}

bool HoldWrites(bool hold) {
    bool ok = hold || WriteOutHeld();
    // What was read ahead or seen before is not trusted past the command.
    ++g_table_writes;
    g_holding = hold;
    return ok;
}

bool HoldingWrites() { return g_holding; }

unsigned long long TableWrites() { return g_table_writes; }

bool RoomToHold(std::size_t bytes) {
    if (g_held_bytes.size() + HeldJournalBytes() + bytes <= kHeldBound)
        return true;
    return WriteOutHeld();
}

void HoldRecord(KeptTableFile& k, int record_size, int index, const unsigned char* record) {
    // A kept file's records all have the size its header was checked for.
    k.record_size = record_size;
    if (g_held_bytes.capacity() == 0)
        g_held_bytes.reserve(kHeldBound);
    if (static_cast<std::size_t>(index) >= k.held_at.size())
        k.held_at.resize(static_cast<std::size_t>(index) + 1, -1);
    int& at = k.held_at[static_cast<std::size_t>(index)];
    if (at < 0) {
        at = static_cast<int>(g_held_bytes.size());
        g_held_bytes.resize(g_held_bytes.size() + static_cast<std::size_t>(record_size));
        k.held.push_back(index);
        ++g_held_records;
    }
    std::copy(record, record + record_size, g_held_bytes.begin() + at);
}

bool ReadKeptRecord(KeptTableFile& k, int record_size, int index, unsigned char* out) {
    if (const unsigned char* held = HeldRecordOf(k, index)) {
        std::copy(held, held + k.record_size, out);
        return true;
    }
    const unsigned char* r = g_holding ? AheadRecordOf(k, record_size, index) : nullptr;
    // Read ahead only while the reads go forward: a random read takes one record.
    const bool forward = k.last_read >= 0 && index > k.last_read && index - k.last_read <= 4;
    k.last_read = index;
    if (!r && forward && g_holding && record_size > 0) {
        const int want = std::max(1, static_cast<int>(kAheadBytes / static_cast<std::size_t>(record_size)));
        k.ahead.resize(static_cast<std::size_t>(want) * static_cast<std::size_t>(record_size));
        k.ahead_first = index;
        k.ahead_size = record_size;
        k.ahead_writes = g_table_writes;
        k.ahead_count = ReadRecordsUpTo(k.f, record_size, index, want, k.ahead.data());
        r = AheadRecordOf(k, record_size, index);
    }
    if (r) {
        std::copy(r, r + record_size, out);
        return true;
    }
    return ReadRecords(k.f, record_size, index, 1, out);
}

int KeptGoodsNumberAt(KeptTableFile& k, int record_size, int index) {
    if (const unsigned char* held = HeldRecordOf(k, index))
        return RecordShort(held, sdk::k9::kGoodsNumber);
    if (const unsigned char* r = g_holding ? AheadRecordOf(k, record_size, index) : nullptr)
        return RecordShort(r, sdk::k9::kGoodsNumber);
    return GoodsNumberAt(k.f, record_size, index);
}

bool WriteOutHeld() {
    // The lines first and on the disk: no goods record there holds a change
    // whose line is not.
    const bool journalled = WriteOutJournalLines();
    bool ok = journalled;
    std::size_t dropped = 0;
    for (auto& [key, k] : g_kept) {
        if (k.held.empty())
            continue;
        if (!journalled) {
            dropped += k.held.size();
            ForgetHeld(k);
        } else if (!WriteOutRecords(k)) {
            Show("[host] goods file " + key + ": the goods records held for it cannot be written");
            ok = false;
        }
    }
    if (dropped > 0)
        Show("[host] " + std::to_string(dropped) +
             " goods records held are not written, for the journal lines of their changes could not be");
    g_held_bytes.clear();
    g_held_records = 0;
    if (!ok)
        g_lost = true;
    return ok;
}

std::string KeptHeader(KeptTableFile& k, int table, int record_size, TableHeader& h) {
    if (k.header_checked == record_size) {
        h = k.header;
        return {};
    }
    std::string why = CheckTableHeader(k.f, table, record_size, h);
    k.header_checked = why.empty() ? record_size : 0;
    k.header = h;
    return why;
}

void ForgetKeptHeader(const std::string& key) {
    if (auto it = g_kept.find(key); it != g_kept.end())
        it->second.header_checked = 0;
}

KeptTableFile* KeptFile(const std::string& path, const std::string& key, bool write) {
    auto it = g_kept.find(key);
    if (it != g_kept.end() && (it->second.writable || !write)) {
        it->second.used = ++g_uses;
        return &it->second;
    }
    if (it != g_kept.end()) {
        CloseKept(key, it->second.f);
        g_kept.erase(it);
    }
    // Reading and writing when the file allows it, so one handle serves both.
    bool writable = true;
    FILE* f = OpenFile(path, "r+b");
    if (!f && !write) {
        writable = false;
        f = OpenFile(path, "rb");
    }
    if (!f)
        return nullptr;
    std::setvbuf(f, nullptr, _IONBF, 0);
    if (g_kept.size() >= kKeptFiles) {
        auto oldest = std::min_element(g_kept.begin(), g_kept.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        CloseKept(oldest->first, oldest->second.f);
        g_kept.erase(oldest);
    }
    KeptTableFile& k = g_kept[key];
    k = KeptTableFile{};
    k.f = f;
    k.writable = writable;
    k.used = ++g_uses;
    k.checked.assign(sdk::k9::kMaxGoods + 1, -1);
    return &k;
}

}  // namespace glavro
