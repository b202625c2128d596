//===- table_file.h - The stand-in host's table files -----------*- C++ -*-===//
//
// A 16-byte header, then fixed-size records:
//
//   bytes 0-3   "GLTB"
//   bytes 4-7   table number (signed 32-bit)
//   bytes 8-11  record size in bytes
//   bytes 12-15 record count: the records the file holds. Appends write their
//               records first and the count last, so records past the count
//               were never committed and are not part of the table.
//
// Shared by the host, the tests and the benchmarks, so that all of them read
// and write the very same format (through fileio.h).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/fileio.h"
#include "sdk/host_records.h"
#include "sdk/host_types.h"

namespace glavro {

constexpr char kTableMagic[4] = {'G', 'L', 'T', 'B'};
constexpr long kTableHeaderSize = 16;

struct TableHeader {
    char magic[4];
    std::int32_t table;
    std::int32_t record_size;
    std::int32_t record_count;
};
static_assert(sizeof(TableHeader) == kTableHeaderSize);

// File names in the data directory, from the catalogue.
inline constexpr const char* kWarehousesFile = Table(sdk::kTableWarehouses).file;  ///< table 48
inline constexpr const char* kCodesFile = Table(sdk::kTableCodes).file;            ///< table 117, file 154
inline constexpr const char* kJournalFile = "journal.csv";                         ///< register_price_change
inline constexpr const char* kJournalCutFile = "journal.cut";  ///< cut last lines of the journal, set aside
inline constexpr const char* kJournalHeader = "warehouse;goods;code;old net;old gross;new net;new gross;description\n";
constexpr int kHighestWarehouse = 999;

/// The goods file (table 49, file 4) of warehouse w: MMMnnn.MGR.
inline std::string GoodsFileName(int warehouse) { return TableFileName(Table(sdk::kTableGoods), warehouse); }

/// Why a table file at path could not be opened, in words a user can act on.
inline std::string OpenFailure(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(FsPath(path), ec) ? "is a directory, not a table file" : "cannot be opened";
}

/// Reads and checks the header of an open table file: empty, or why the file
/// is not a table file of that table and record size.
inline std::string ReadTableHeader(FILE* f, int table, int record_size, TableHeader& h) {
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(&h, sizeof h, 1, f) != 1)
        return "has no table header (short file)";
    if (std::memcmp(h.magic, kTableMagic, 4) != 0)
        return "is not a table file";
    if (h.table != table)
        return "holds table " + std::to_string(h.table) + ", not " + std::to_string(table);
    if (h.record_size != record_size)
        return "has records of " + std::to_string(h.record_size) + " bytes, not " + std::to_string(record_size);
    if (h.record_count < 0)
        return "has a negative record count";
    if (std::fseek(f, 0, SEEK_END) != 0)
        return "cannot be read";
    long size = std::ftell(f);
    if (size < 0 || (size - kTableHeaderSize) / record_size < h.record_count)
        return "is shorter than its " + std::to_string(h.record_count) + " records (short file)";
    return {};
}

/// Calls seen(record) for every record of a table file, read in blocks:
/// empty, or the reason it cannot be read (records seen before a failed read
/// stay seen).
template <class Fn>
std::string EachTableRecord(const std::string& path, int table, int record_size, Fn seen) {
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return OpenFailure(path);
    TableHeader h{};
    std::string why = ReadTableHeader(f, table, record_size, h);
    if (why.empty() && std::fseek(f, kTableHeaderSize, SEEK_SET) != 0)
        why = "cannot be read";
    constexpr std::int32_t kBlock = 256;  // records read at once
    std::vector<unsigned char> block;
    for (std::int32_t left = why.empty() ? h.record_count : 0; left > 0;) {
        const std::int32_t n = std::min(left, kBlock);
        block.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(record_size));
        if (std::fread(block.data(), block.size(), 1, f) != 1) {
            why = "cannot be read";
            break;
        }
        for (std::int32_t i = 0; i < n; ++i)
            seen(block.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(record_size));
        left -= n;
    }
    std::fclose(f);
    return why;
}

/// Reads a whole table file into records (count × record_size bytes): empty,
/// or the reason it cannot be read.
inline std::string ReadTableFile(const std::string& path, int table, int record_size,
                                 std::vector<unsigned char>& records) {
    records.clear();
    std::string why = EachTableRecord(path, table, record_size, [&](const unsigned char* record) {
        records.insert(records.end(), record, record + record_size);
    });
    if (!why.empty())
        records.clear();
    return why;
}

/// Writes a whole table file through ReplaceWholeFile, so a failed write leaves
/// the old file as it was: empty, or the reason.
inline std::string WriteTableFile(const std::string& path, int table, int record_size,
                                  const std::vector<unsigned char>& records) {
    if (record_size <= 0 || records.size() % static_cast<std::size_t>(record_size) != 0)
        return "records do not fill whole records";
    TableHeader h{};
    std::memcpy(h.magic, kTableMagic, 4);
    h.table = table;
    h.record_size = record_size;
    h.record_count = static_cast<std::int32_t>(records.size() / static_cast<std::size_t>(record_size));
    return ReplaceWholeFile(path, [&](FILE* f) {
        return std::fwrite(&h, sizeof h, 1, f) == 1 &&
               (records.empty() || std::fwrite(records.data(), records.size(), 1, f) == 1);
    });
}

// Field access of packed records.
inline std::int16_t RecordShort(const unsigned char* rec, int offset) {
    std::int16_t v;
    std::memcpy(&v, rec + offset, sizeof v);
    return v;
}
inline void SetRecordShort(unsigned char* rec, int offset, std::int16_t v) { std::memcpy(rec + offset, &v, sizeof v); }
inline double RecordDouble(const unsigned char* rec, int offset) {
    double v;
    std::memcpy(&v, rec + offset, sizeof v);
    return v;
}
inline void SetRecordDouble(unsigned char* rec, int offset, double v) { std::memcpy(rec + offset, &v, sizeof v); }
// A text field of width bytes: up to its NUL or its end.
inline std::string RecordText(const unsigned char* rec, int offset, int width) {
    const char* p = reinterpret_cast<const char*>(rec + offset);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(width) && p[n])
        ++n;
    return std::string(p, n);
}
// Stores text (cut to width - 1 bytes) and zeroes the rest of the field.
inline void SetRecordText(unsigned char* rec, int offset, int width, const std::string& text) {
    std::memset(rec + offset, 0, static_cast<std::size_t>(width));
    std::memcpy(rec + offset, text.data(), std::min(text.size(), static_cast<std::size_t>(width - 1)));
}

// A price (times 10000) as decimal currency text: two decimals, or four
// when the price has more; "invalid" for a value that is no finite price.
inline std::string PriceText(double scaled) {
    if (!(scaled == scaled) || scaled > 1e15 || scaled < -1e15)
        return "invalid";
    long long units = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    bool negative = units < 0;
    unsigned long long a = static_cast<unsigned long long>(negative ? -units : units);
    // Written from the end, digit by digit: the journal has a line per price.
    char text[48];
    char* p = text + sizeof text;
    const bool four = a % 100 != 0;
    unsigned long long decimals = four ? a % 10000 : a % 10000 / 100;
    for (int i = four ? 4 : 2; i > 0; --i, decimals /= 10)
        *--p = static_cast<char>('0' + decimals % 10);
    *--p = '.';
    unsigned long long whole = a / 10000;
    do
        *--p = static_cast<char>('0' + whole % 10);
    while ((whole /= 10) > 0);
    if (negative)
        *--p = '-';
    return std::string(p, text + sizeof text);
}

}  // namespace glavro
