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

// Closes a kept file, forcing its writes to the disk; shown when that failed.
void CloseKept(const std::string& key, FILE* f) {
    if (!CloseFile(f, false))
        Show("[host] goods file " + key + ": its writes cannot be put on the disk");
}

void CloseAllKept() {
    for (auto& [key, k] : g_kept)
        CloseKept(key, k.f);
    g_kept.clear();
}

OnStart g_close_at_start([] { CloseAllKept(); });
OnStop g_close_at_stop([] {
    CloseAllKept();
    return 0;
});

}  // namespace

FILE* OpenTableFile(const std::string& path, int table, int record_size, bool write, TableHeader& h,
                    std::string& why, bool* opened) {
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
    return count <= 0 ||
           (std::fseek(f, RecordOffset(index, record_size), SEEK_SET) == 0 &&
            std::fread(out, static_cast<std::size_t>(record_size), static_cast<std::size_t>(count), f) ==
                static_cast<std::size_t>(count));
}

int ReadRecordsUpTo(FILE* f, int record_size, int index, int count, unsigned char* out) {
    if (count <= 0 || std::fseek(f, RecordOffset(index, record_size), SEEK_SET) != 0)
        return 0;
    return static_cast<int>(
        std::fread(out, static_cast<std::size_t>(record_size), static_cast<std::size_t>(count), f));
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
    std::int32_t n = count;
    return FlushFile(f, true) && std::fseek(f, offsetof(TableHeader, record_count), SEEK_SET) == 0 &&
           std::fwrite(&n, sizeof n, 1, f) == 1 && FlushFile(f, true);
}

bool RestoreRecordCount(FILE* f, int count) {
    std::int32_t n = count;
    return std::fseek(f, offsetof(TableHeader, record_count), SEEK_SET) == 0 && std::fwrite(&n, sizeof n, 1, f) == 1;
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
    k = KeptTableFile{f, writable, ++g_uses, std::vector<int>(sdk::k9::kMaxGoods + 1, -1)};
    return &k;
}

}  // namespace glavro
