//===- price_lists.cpp - The special price lists and their items ----------===//
//
// File 931 holds the list headers; each list's items lie in the items file
// 932 of its number with an index beside it. The record services (read and
// write in place, the two appends of Nowy_rekord), the index streams of
// fopen_ind, finish_appending and close_indexed_files, and the host's fill
// of a list item.
//
//===----------------------------------------------------------------------===//
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/files/table_streams.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/price_lists.h"
#include "hostsim/tables/table_files.h"
#include "hostsim/tables/tables.h"
#include "hostsim/tables/warehouse_files.h"
#include "hostsim/texts/letters.h"
#include "sdk/host_records.h"

namespace glavro {

namespace {

bool FileExists(const std::string& path) {
    std::error_code e;
    return std::filesystem::exists(FsPath(path), e);
}

std::string FileNameOfPath(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const TableInfo& Lists() { return Table(sdk::kTablePriceLists); }
const TableInfo& Items() { return Table(sdk::kTablePriceListItems); }

// The list numbers stored in file 931; false (why set) when it cannot be read.
bool ReadListNumbers(std::vector<int>& numbers, std::string& why) {
    numbers.clear();
    std::vector<unsigned char> records;
    // A shop without the file has no lists yet.
    if (!FileExists(PriceListsPath()))
        return true;
    why = ReadTableFile(PriceListsPath(), Lists().table, Lists().record_size, records);
    if (!why.empty())
        return false;
    for (std::size_t at = 0; at < records.size(); at += static_cast<std::size_t>(Lists().record_size)) {
        std::int32_t n;
        std::memcpy(&n, records.data() + at + sdk::prom::kListNumber, sizeof n);
        numbers.push_back(n);
    }
    return true;
}

TableStream* Known(void* stream, const char* service) {
    TableStream* s = FindTableStream(stream);
    if (!s)
        Show(std::string("[host] ") + service + ": a stream that the host did not open (or already closed)");
    return s;
}

// Writes the record count into the header of a kept stream, after its
// records reached the disk; false when a write or flush failed.
bool CommitCount(FILE* f, TableStream& s) {
    if (!CommitRecordCount(f, s.written))
        return false;
    s.committed = s.written;
    return true;
}

// One record of a kept data stream in or out of its table's buffer.
int RecordInPlace(int index, void* buffer, void* stream, bool write, const char* service) {
    TableStream* s = Known(stream, service);
    if (!s)
        return 0;
    auto refuse = [&](const std::string& why) {
        Show(std::string("[host] ") + service + " of " + s->path + ": " + why);
        return 0;
    };
    if (s->index)
        return refuse("an index stream holds no records of the table");
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, s->table->table, &data, &length) || length != s->record_size)
        return refuse("the buffer is not the record buffer of table " + std::to_string(s->table->table));
    if (index < 0 || index >= s->written)
        return refuse("record " + std::to_string(index) + " is past the " + std::to_string(s->written) +
                      " records of the file");
    auto f = static_cast<FILE*>(stream);
    if (write) {
        if (!WriteRecord(f, length, index, data, Reach::kDisk))
            return refuse("the record cannot be written");
    } else if (!ReadRecords(f, length, index, 1, data)) {
        return refuse("the record cannot be read");
    }
    return 1;
}

int read_record(int, int index, void* buffer, int, void* stream) {
    return RecordInPlace(index, buffer, stream, false, "read_record");
}

int write_record(int, int index, void* buffer, int, void* stream) {
    return RecordInPlace(index, buffer, stream, true, "write_record");
}

// A new list header at the end of file 931, after its empty items file and
// index were made: a list never meets another one's items.
int AppendHeader(const char* path, void* buffer) {
    auto refuse = [](const std::string& why) {
        Show("[host] Nowy_rekord of a price list: " + why);
        return 0;
    };
    if (!path || !SameFile(HostPathToUtf8(path), PriceListsPath()))
        return refuse("the path is not that of file 931 (" + PriceListsPath() + ")");
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, Lists().table, &data, &length) || length != Lists().record_size)
        return refuse("the buffer is not the record buffer of table " + std::to_string(Lists().table));
    if (TableStreamOnFile(FileKey(PriceListsPath())))
        return refuse(PriceListsPath() + " is open through _fopensw_check");
    std::int32_t list = 0;
    std::memcpy(&list, data + sdk::prom::kListNumber, sizeof list);
    std::vector<int> numbers;
    std::string why;
    if (!ReadListNumbers(numbers, why))
        return refuse(PriceListsPath() + " " + why);
    if (list <= 0)
        return refuse("list number " + std::to_string(list) + " (list numbers start at 1)");
    for (int n : numbers)
        if (n == list)
            return refuse("list " + std::to_string(list) + " is already in " + PriceListsPath());
    // Refused once files are made: they go again, so that nothing of a
    // header not stored is left (its list's files, a file 931 made for it).
    const bool had_lists_file = FileExists(PriceListsPath());
    auto undo = [&](const std::string& why) {
        std::error_code e;
        for (const std::string& file : {PriceListItemsPath(list), PriceListIndexPath(list)})
            std::filesystem::remove(FsPath(file), e);
        if (!had_lists_file)
            std::filesystem::remove(FsPath(PriceListsPath()), e);
        return refuse(why);
    };
    for (const std::string& file : {PriceListItemsPath(list), PriceListIndexPath(list)}) {
        int size = file == PriceListItemsPath(list) ? Items().record_size : kIndexEntrySize;
        std::string failed = WriteTableFile(file, Items().table, size, {});
        if (!failed.empty())
            return undo(file + ": " + failed);
    }
    if (std::string failed = MakePriceListsFile(); !failed.empty())
        return undo(PriceListsPath() + ": " + failed);
    TableHeader h{};
    std::string unusable;
    bool opened = false;
    FILE* f = OpenTableFile(PriceListsPath(), Lists().table, length, true, h, unusable, &opened);
    if (!opened)
        return undo(PriceListsPath() + " cannot be opened for writing");
    if (!f)
        return undo(PriceListsPath() + " " + unusable);
    TableStream s{PriceListsPath(), FileKey(PriceListsPath()), &Lists(), length, 0, 0, 0, "Nowy_rekord", {}, 0};
    s.written = s.committed = static_cast<int>(numbers.size());
    long at = kTableHeaderSize + static_cast<long>(s.written) * length;
    // Unflushed: the count's commit flushes the record first.
    bool ok = WriteRecord(f, length, s.written, data, Reach::kStream);
    if (ok) {
        ++s.written;
        ok = CommitCount(f, s);
    }
    ok = CloseFile(f, true) && ok;
    if (!ok) {
        // Whatever reached the file goes: the count before and the file's
        // length before, so the header is in no table a later read finds.
        if (had_lists_file) {
            std::int32_t count = static_cast<std::int32_t>(numbers.size());
            if (FILE* back = OpenFile(PriceListsPath(), "r+b")) {
                RestoreRecordCount(back, count);
                std::fclose(back);
            }
            std::error_code e;
            std::filesystem::resize_file(FsPath(PriceListsPath()), static_cast<std::uintmax_t>(at), e);
        }
        return undo("the header cannot be written to " + PriceListsPath());
    }
    return 1;
}

// Both streams of one items file, as fopen_ind paired them.
bool Paired(const TableStream& data, const TableStream& index) {
    int list = 0;
    return !data.index && index.index && data.table->table == Items().table &&
           IsTableFileName(Items(), FileNameOfPath(data.path), &list) &&
           FileKey(PriceListIndexPath(list)) == index.key && SameFile(data.path, PriceListItemsPath(list));
}

int AppendItem(void* data_stream, void* index_stream, int* index_value, int* record_count, void* buffer) {
    TableStream* d = Known(data_stream, "Nowy_rekord");
    TableStream* x = Known(index_stream, "Nowy_rekord");
    if (!d || !x)
        return 0;
    auto refuse = [&](const std::string& why) {
        Show("[host] Nowy_rekord to " + d->path + ": " + why);
        return 0;
    };
    if (!Paired(*d, *x))
        return refuse("the index stream is not the index of this items file");
    if (!index_value || !record_count)
        return refuse("no index value or record count");
    unsigned char* data = nullptr;
    int length = 0;
    if (!BufferRecord(buffer, Items().table, &data, &length) || length != d->record_size)
        return refuse("the buffer is not the record buffer of table " + std::to_string(Items().table));
    if (*record_count != d->written || *index_value != x->written)
        return refuse("the record count " + std::to_string(*record_count) + " and index value " +
                      std::to_string(*index_value) + " are not the file's " + std::to_string(d->written) +
                      " records and " + std::to_string(x->written) + " index entries");
    unsigned char entry[kIndexEntrySize];
    std::int32_t record = d->written;
    std::memcpy(entry, &record, 4);
    std::memcpy(entry + 4, data + sdk::prom_dok::kHostWarehouse, 2);
    std::memcpy(entry + 6, data + sdk::prom_dok::kHostGoods, 2);
    auto df = static_cast<FILE*>(data_stream);
    auto xf = static_cast<FILE*>(index_stream);
    if (!WriteRecord(df, length, d->written, data, Reach::kSystem))
        return refuse("the record cannot be written");
    if (!WriteRecord(xf, kIndexEntrySize, x->written, entry, Reach::kSystem))
        return refuse("its index entry cannot be written");
    *record_count = ++d->written;
    *index_value = ++x->written;
    return 1;
}

int Nowy_rekord(void* data_stream, void* index_stream, int* index_value, int* record_count, const char* path,
                int file_number, void* buffer, int, int mode) {
    if (mode == -1 && file_number == sdk::kFilePriceLists && !data_stream && !index_stream)
        return AppendHeader(path, buffer);
    if (mode == -2 && file_number == sdk::kFilePriceListItems)
        return AppendItem(data_stream, index_stream, index_value, record_count, buffer);
    Show("[host] Nowy_rekord: mode " + std::to_string(mode) + " of file " + std::to_string(file_number) +
         " is not one this host appends (-1: a header of 931 without streams, -2: an item of 932)");
    return 0;
}

void* fopen_ind(const char* path, int record_count, int* index_value, int, int, int, int, int) {
    auto refuse = [](const std::string& why) -> void* {
        Show("[host] fopen_ind: " + why);
        return nullptr;
    };
    if (!path || !*path || !index_value)
        return refuse("no path or no index value");
    if (record_count < 0)
        return refuse("a negative record count " + std::to_string(record_count));
    std::string data = ResolvePath(HostPathToUtf8(path));
    int list = 0;
    if (!IsTableFileName(Items(), FileNameOfPath(data), &list) || !SameFile(data, PriceListItemsPath(list)))
        return refuse(data + " is not an items file of a price list (" + Items().file + ")");
    std::string index = PriceListIndexPath(list);
    std::string key = FileKey(index);
    if (TableStreamOnFile(key))
        return refuse(index + " is already open");
    TableHeader h{};
    std::string why;
    FILE* f = OpenTableFile(index, Items().table, kIndexEntrySize, true, h, why);
    if (!f)
        return refuse(index + " " + why);
    // Entries past the items' count were committed by a host that died
    // before the items' count (finish_appending): they are not part of the
    // list. Fewer entries than items no host of this kind leaves.
    if (why.empty() && h.record_count < record_count)
        why = "holds " + std::to_string(h.record_count) + " entries, fewer than the " + std::to_string(record_count) +
              " records of its items file";
    if (!why.empty()) {
        std::fclose(f);
        return refuse(index + " " + why);
    }
    TableStream s{index, key, &Items(), kIndexEntrySize, h.record_count, record_count, 0, "fopen_ind", {}, 0};
    s.index = true;
    KeepTableStream(f, std::move(s));
    *index_value = record_count;
    return f;
}

// Commits the counts of both streams: the items and the index entries the
// list holds from now on. The index first: the items file's count is the
// one commit of the list, so a process that dies between the two leaves an
// index ahead of its items (fopen_ind takes no more of it than the items),
// never items without their entries.
int finish_appending(void* data_stream, void* index_stream, void*, int* record_count, int, int) {
    TableStream* d = Known(data_stream, "finish_appending");
    TableStream* x = Known(index_stream, "finish_appending");
    if (!d || !x)
        return 0;
    if (!Paired(*d, *x)) {
        Show("[host] finish_appending to " + d->path + ": the index stream is not the index of this items file");
        return 0;
    }
    if (!record_count || *record_count != d->written) {
        Show("[host] finish_appending to " + d->path + ": the record count is not the file's " +
             std::to_string(d->written) + " records");
        return 0;
    }
    if (!CommitCount(static_cast<FILE*>(index_stream), *x) || !CommitCount(static_cast<FILE*>(data_stream), *d)) {
        Show("[host] finish_appending to " + d->path + ": the counts cannot be written");
        return 0;
    }
    return 1;
}

// Closes both item files; what was appended stays (a failed append closes
// without finish_appending and keeps the items before it).
int close_indexed_files(int, int*, void** data_var, void** index_var) {
    int ok = 1;
    // The index first, as finish_appending commits.
    for (void** var : {index_var, data_var}) {
        if (!var || !*var)
            continue;
        TableStream* s = Known(*var, "close_indexed_files");
        if (!s) {
            ok = 0;
            continue;
        }
        auto f = static_cast<FILE*>(*var);
        *var = nullptr;
        if (s->written != s->committed && !CommitCount(f, *s)) {
            Show("[host] close_indexed_files: the count of " + s->path + " cannot be written");
            ok = 0;
        }
        if (!CloseTableStream(f, "close_indexed_files"))
            ok = 0;
    }
    return ok;
}

// An injected failure: the streams are closed all the same, as a real
// failed close does.
int close_indexed_files_failing(int a, int* value, void** data_var, void** index_var) {
    close_indexed_files(a, value, data_var, index_var);
    return 0;
}

// The goods codes the setting names, in the host's letters.
bool Unlisted(const std::string& code) {
    std::string list = Utf8ToMazovia(Setting("unlisted"));
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        if (!code.empty() && list.compare(at, comma - at, code) == 0)
            return true;
        at = comma + 1;
    }
    return false;
}

int fill_price_list_item(void* item, const void* goods, unsigned v1, unsigned v2, unsigned v3, unsigned long long v4,
                         int v5, unsigned v6, unsigned v7, unsigned v8, unsigned v9, unsigned v10, const void* v11,
                         unsigned v12, unsigned v13, const char* v14, const char* v15, int v16, unsigned v17,
                         unsigned v18, unsigned v19, unsigned v20, unsigned v21, int v22, const void* v23,
                         const void* v24) {
    unsigned char* rec = nullptr;
    unsigned char* k9 = nullptr;
    int length = 0, goods_length = 0;
    if (!BufferRecord(TableBuffer(Items().table), Items().table, &rec, &length) || item != rec ||
        length < Items().record_size ||
        !BufferRecord(TableBuffer(sdk::kTableGoods), sdk::kTableGoods, &k9, &goods_length) || goods != k9 ||
        goods_length < sdk::k9::kSize) {
        Show("[host] fill_price_list_item: the records are not the host's buffers of tables 320 and 49");
        return 0;
    }
    // A header built for a list gives exactly these; anything else is shown
    // and the item left unmarked.
    const unsigned long long zero_values[] = {v2, v3, v4, v6, v7, v8, v9, v10, v12, v13, v17, v18, v19, v20, v21};
    std::string wrong;
    if (v1 != 3)
        wrong = "value 1 is " + std::to_string(v1) + ", not 3";
    else if (v16 != 1 || v22 != 1)
        wrong = "values 16 and 22 are not 1";
    else if (!v11 || !v14 || !v15 || !v23 || !v24)
        wrong = "an address among values 11, 14, 15, 23 and 24 is null";
    for (unsigned long long v : zero_values)
        if (wrong.empty() && v != 0)
            wrong = "a value of a field that a new header holds as 0 is " + std::to_string(v);
    std::memset(rec, 0, static_cast<std::size_t>(Items().record_size));
    if (!wrong.empty()) {
        Show("[host] fill_price_list_item: " + wrong + "; the item is left unmarked");
        return 0;
    }
    std::int16_t warehouse = static_cast<std::int16_t>(v5);
    std::memcpy(rec + sdk::prom_dok::kHostWarehouse, &warehouse, 2);
    std::memcpy(rec + sdk::prom_dok::kHostGoods, k9 + sdk::k9::kGoodsNumber, 2);
    std::string code = RecordText(k9, sdk::k9::kCode, sdk::k9::kCodeWidth);
    SetRecordText(rec, sdk::prom_dok::kHostCode, sdk::prom_dok::kHostCodeWidth, code);
    SetRecordText(rec, sdk::prom_dok::kHostName, sdk::prom_dok::kHostNameWidth,
                  RecordText(k9, sdk::k9::kName, sdk::k9::kNameWidth));
    SetRecordText(rec, sdk::prom_dok::kHostListName, sdk::prom_dok::kHostListNameWidth, v14);
    SetRecordText(rec, sdk::prom_dok::kHostDocumentType, sdk::prom_dok::kHostDocumentTypeWidth, v15);
    std::int16_t listed = RecordShort(k9, sdk::k9::kGoodsNumber) > 0 && !Unlisted(code) ? 1 : 0;
    SetRecordShort(rec, sdk::prom_dok::kListed, listed);
    return 1;
}

GLAVRO_PROVIDE(read_record, read_record);
GLAVRO_PROVIDE(write_record, write_record);
GLAVRO_PROVIDE(Nowy_rekord, Nowy_rekord);
GLAVRO_PROVIDE(fopen_ind, fopen_ind);
GLAVRO_PROVIDE(finish_appending, finish_appending);
GLAVRO_PROVIDE(close_indexed_files, close_indexed_files);
GLAVRO_PROVIDE_FAILURE(close_indexed_files, close_indexed_files_failing);
GLAVRO_PROVIDE(fill_price_list_item, fill_price_list_item);

}  // namespace

std::string PriceListsPath() { return DataFileWindowsPath(TableFileName(Lists())); }
std::string PriceListItemsPath(int list) { return DataFileWindowsPath(TableFileName(Items(), list)); }
std::string PriceListIndexPath(int list) {
    char name[64];
    std::snprintf(name, sizeof name, Items().index, list);
    return DataFileWindowsPath(name);
}

std::string MakePriceListsFile() {
    if (FileExists(PriceListsPath()))
        return {};
    return WriteTableFile(PriceListsPath(), Lists().table, Lists().record_size, {});
}

bool PriceListExists(int list) {
    std::vector<int> numbers;
    std::string why;
    if (list <= 0 || !ReadListNumbers(numbers, why))
        return false;
    for (int n : numbers)
        if (n == list)
            return true;
    return false;
}

int NextPriceListNumber(const char* service) {
    std::vector<int> numbers;
    std::string why;
    if (!ReadListNumbers(numbers, why)) {
        Show(std::string("[host] ") + service + ": " + PriceListsPath() + " " + why);
        return 0;
    }
    int highest = 0;
    for (int n : numbers)
        highest = n > highest ? n : highest;
    return highest + 1;
}

}  // namespace glavro
