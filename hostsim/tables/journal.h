//===- journal.h - Price changes paired with their goods writes -*- C++ -*-===//
//
// register_price_change holds the change it is given; the write of those
// goods that follows puts its line into the journal, so the journal holds
// the changes that the goods hold.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <string>

namespace glavro {

/// One write of goods records (goods_record's write, append_record on a goods
/// file) and the change register_price_change holds, which it takes: the
/// change's line goes into the journal just before the record is written and
/// out again when the write does not reach the file. A change that describes
/// other goods than the write, or that no Journal call took, is dropped
/// (shown), as a change held when the next one is registered or a command
/// ends is.
class PairedChange {
public:
    PairedChange();
    ~PairedChange();
    PairedChange(const PairedChange&) = delete;
    PairedChange& operator=(const PairedChange&) = delete;

    /// Right before goods `goods` of the goods file `goods_file_key` (FileKey)
    /// are written: the change's line into the journal when it describes
    /// them; held with the record when the record is held (record_held,
    /// within a command), else on the disk. False (shown) when the journal
    /// cannot take it: the write must not be made.
    bool Journal(int goods, const std::string& goods_file_key, bool record_held = false);
    /// The record reached the file: its line stays.
    void Written();

private:
    bool held_ = false;
    short warehouse_ = 0;
    int goods_ = 0;
    std::string line_, shown_, path_;
    long long before_ = -1;  // the journal's length before the line, or its place among those held
    bool in_memory_ = false;
    bool journalled_ = false;
    bool written_ = false;
};

/// The bytes of the journal lines held in memory (table_files.h).
std::size_t HeldJournalBytes();
/// Writes the lines held onto the disk in one block, after a new journal's
/// header line; false (shown) when that failed: the journal is cut back to
/// its length before them and they are dropped.
bool WriteOutJournalLines();

/// Keeps the price-change journal open from now on (a menu command runs), or
/// closes it and opens it for every line again.
void HoldJournalOpen(bool hold);

}  // namespace glavro
