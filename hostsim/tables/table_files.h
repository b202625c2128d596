//===- table_files.h - The one owner of the table files ---------*- C++ -*-===//
//
// Every service that reads or writes a table file goes through here: the
// open with its header check, the reads of records and goods numbers, the
// writes in place and the appends, the commit of the record count, and the
// goods files kept open between calls. The services keep their own rules
// (which file, which record, what a count must be) on top.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/storage/table_file.h"

namespace glavro {

/// How far a write has gone when it answers.
enum class Reach {
    kStream,  ///< in the stream's buffer: what comes next (a count's commit) flushes it
    kSystem,  ///< flushed to the system: the host's death loses nothing of it
    kLater,   ///< to the system now, to the disk at the next durable point
    kDisk,    ///< on the disk
};

/// Opens a table file of table with records of record_size (write: for
/// reading and writing) and checks its header into h. Null when it cannot be
/// opened or is not such a table file; why then says so, as a service shows
/// it after the path ("cannot be opened", "is shorter than its 3 records").
FILE* OpenTableFile(const std::string& path, int table, int record_size, bool write, TableHeader& h, std::string& why,
                    bool* opened = nullptr);
/// Checks the header of an open table file again (another stream may have
/// appended): empty, or why the file is not to be used.
std::string CheckTableHeader(FILE* f, int table, int record_size, TableHeader& h);

/// Reads count records from record index on into out; false when any of
/// them cannot be read.
bool ReadRecords(FILE* f, int record_size, int index, int count, unsigned char* out);
/// Reads up to count records from record index on into out; answers how
/// many could be read.
int ReadRecordsUpTo(FILE* f, int record_size, int index, int count, unsigned char* out);
/// The goods number of record index (its two bytes only); kUnreadableGoods
/// when it cannot be read.
constexpr int kUnreadableGoods = -2;
int GoodsNumberAt(FILE* f, int record_size, int index);
/// Calls fn(index, goods number) for each of the first count records, read
/// in blocks; false when the file cannot be read.
template <class Fn>
bool EachGoodsNumber(FILE* f, int record_size, int count, Fn fn);

/// Writes one record at record index: in place below the count, an append
/// at it. False when the write or its flush failed; *written (when given)
/// tells whether the record reached the file before a flush failed.
bool WriteRecord(FILE* f, int record_size, int index, const unsigned char* record, Reach reach,
                 bool* written = nullptr);
/// Commits the record count: the records written before it reach the disk
/// first, then the count, on the disk when this answers. False when any of
/// it failed.
bool CommitRecordCount(FILE* f, int count);
/// Puts a count back that an append failed to commit, unflushed (the close
/// that follows flushes it); false when it cannot be written.
bool RestoreRecordCount(FILE* f, int count);

/// A goods file kept open between calls (opening costs far more than a
/// read). Unbuffered, so a read sees what any other stream wrote; within a
/// menu command, where the host is the shop's only writer, reads going
/// forward are read ahead (table_files.cpp).
struct KeptTableFile {
    FILE* f = nullptr;
    bool writable = false;
    unsigned long long used = 0;
    std::vector<int> checked;            ///< record index of each goods number, or -1: the service's own
    int record_size = 0;                 ///< of the records held
    int header_checked = 0;              ///< record size the header was checked for; 0: not checked
    TableHeader header{};                ///< as checked
    std::vector<int> held;               ///< record indexes written, not written out yet, in the order held
    std::vector<int> held_at;            ///< by record index: where its held record lies among those held, or -1
    int seen = -1;                       ///< a record index whose goods number was read since the last TableWrites
    unsigned long long seen_writes = 0;  ///< TableWrites() then
    /// Records read ahead from ahead_first on, good while TableWrites() is ahead_writes.
    std::vector<unsigned char> ahead;
    int ahead_first = 0;
    int ahead_count = 0;
    int ahead_size = 0;  ///< their record size
    unsigned long long ahead_writes = 0;
    int last_read = -1;  ///< the record index read last
};
/// Counts the writes into table files other than the records held, and each
/// start and end of holding: a goods number seen, or a record read ahead, in
/// a kept file since the count last moved is still there.
unsigned long long TableWrites();
/// The header of a kept file, checked once through its handle and again
/// after ForgetKeptHeader: empty, or why the file is not to be used.
std::string KeptHeader(KeptTableFile& k, int table, int record_size, TableHeader& h);
/// A count of the file with that key was committed by another stream of the
/// host: its kept header is checked again at the next use.
void ForgetKeptHeader(const std::string& key);
/// The kept file at path (key: its FileKey), writable when asked; opened
/// (for reading and writing when the file allows it) when not kept yet. At
/// most a fixed number are kept, the least recently used closed first; all
/// are closed at every start and stop of the host. Null when it cannot be
/// opened so.
KeptTableFile* KeptFile(const std::string& path, const std::string& key, bool write);

// --- writes held in memory ------------------------------------------------------
// Within a menu command the goods records goods_record writes, and the
// journal lines that describe them, are held in memory and written out in
// blocks: the journal's lines first, on the disk, then the records, to the
// system, forced to the disk at the next durable point (SyncFiles). Reads
// through the host see them. A power cut or a kill loses only what no
// durable point has forced; the price file whose prices they were stays in
// the input directory until one has.

/// The most held at once, in bytes (records and journal lines): reached,
/// everything held is written out.
constexpr std::size_t kHeldBound = 32u << 20;
/// Holds writes from now on (a menu command runs), or writes out what is
/// held and holds no more; false when that write-out failed.
bool HoldWrites(bool hold);
/// Whether writes are held now.
bool HoldingWrites();
/// Makes room for bytes more to be held: writes out what is held when the
/// bound would be passed. False when that failed.
bool RoomToHold(std::size_t bytes);
/// Holds a record written to a kept file at index.
void HoldRecord(KeptTableFile& k, int record_size, int index, const unsigned char* record);
/// Reads a record of a kept file, from what is held when it is.
bool ReadKeptRecord(KeptTableFile& k, int record_size, int index, unsigned char* out);
/// The goods number of a record of a kept file, held or in the file;
/// kUnreadableGoods when it cannot be read.
int KeptGoodsNumberAt(KeptTableFile& k, int record_size, int index);
/// Writes out everything held: the journal's lines onto the disk, then the
/// records into their files. False (shown) when any of it failed: the
/// journal is then cut back to its length before the lines, no record of
/// the block is written (some may be, when the goods' writes failed), and
/// the next durable point answers failure too.
bool WriteOutHeld();

// --- implementation ------------------------------------------------------------

bool ReadBlock(FILE* f, int record_size, int index, int count, std::vector<unsigned char>& block);
constexpr std::size_t kBlockBytes = 256 * 1024;

template <class Fn>
bool EachGoodsNumber(FILE* f, int record_size, int count, Fn fn) {
    if (record_size < sdk::k9::kGoodsNumber + 2)
        return false;
    const int per_block = std::max(1, static_cast<int>(kBlockBytes) / record_size);
    std::vector<unsigned char> block;
    for (int done = 0; done < count;) {
        int k = std::min(count - done, per_block);
        if (!ReadBlock(f, record_size, done, k, block))
            return false;
        for (int i = 0; i < k; ++i)
            fn(done + i, static_cast<int>(RecordShort(block.data() + static_cast<std::size_t>(i) * record_size,
                                                      sdk::k9::kGoodsNumber)));
        done += k;
    }
    return true;
}

}  // namespace glavro
