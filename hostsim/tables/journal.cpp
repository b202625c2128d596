//===- journal.cpp - The price-change journal and the fatal stop ----------===//
//
// register_price_change holds a change until the write of its goods that
// follows (PairedChange, around goods_record's write and append_record): its
// line goes into journal.csv just before the record is written and out again
// when the record does not reach the file, so the journal holds the changes
// the goods hold. Outside a menu command each line is on the disk before the
// write answers; within one, it reaches the system at once and the disk by
// the command's next durable point (SyncFiles). fatal_error ends the process.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdio>
#include <string>

#include "hostsim/storage/fileio.h"
#include "hostsim/core/host.h"
#include "hostsim/texts/letters.h"
#include "hostsim/core/registry.h"
#include "hostsim/core/tally.h"
#include "hostsim/texts/csv.h"
#include "sdk/host_records.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/tables.h"
#include "hostsim/tables/journal.h"

namespace glavro {
namespace {

// While a menu command runs the journal stays open and its lines wait for the
// command's next durable point, as the goods records they describe do: a
// price change of many items pays for neither an open and a close nor a
// flush to the disk per line. Outside a command every line opens and closes it.
bool g_hold = false;
FILE* g_held = nullptr;
std::string g_held_path;

// False when the lines held could not be put on the disk.
bool LetGoJournal() {
    bool ok = !g_held || CloseFile(g_held, false);
    g_held = nullptr;
    g_held_path.clear();
    return ok;
}

OnStart g_let_go_at_start([] {
    g_hold = false;
    LetGoJournal();
});

// The journal at path, open for appending with its header line written when
// the file is new; null when it cannot be opened.
FILE* OpenJournal(const std::string& path) {
    if (g_held && g_held_path == path)
        return g_held;
    LetGoJournal();
    FILE* f = g_hold ? OpenAppendFile(path) : OpenFile(path, "ab");
    if (!f)
        return nullptr;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    if (size < 0 || (size == 0 && std::fputs(kJournalHeader, f) < 0)) {
        std::fclose(f);
        return nullptr;
    }
    if (g_hold) {
        g_held = f;
        g_held_path = path;
    }
    return f;
}

// The end of the journal a line is about to be appended to; -1 when it
// cannot be told.
long long JournalEnd(FILE* f) {
    if (std::fflush(f) != 0 || _fseeki64(f, 0, SEEK_END) != 0)
        return -1;
    return _ftelli64(f);
}

// Takes the journal back to its first size bytes: a line whose write did not
// come. The held stream is let go first, so nothing it buffered comes after.
bool CutJournal(const std::string& path, long long size) {
    if (g_held && g_held_path == path)
        LetGoJournal();
    HANDLE h = CreateFileW(FsPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = size;
    bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h) && FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
}

// Appends one line; *before gets the journal's size before it. False when
// the line cannot be written (what may have reached the file is cut off).
bool AppendJournalLine(const std::string& path, const std::string& line, long long* before) {
    FILE* f = OpenJournal(path);
    *before = f ? JournalEnd(f) : -1;
    bool ok = *before >= 0 && std::fputs(line.c_str(), f) >= 0;
    if (f && f == g_held) {
        ok = FlushFileLater(f) && ok;
        // A journal that failed once is opened afresh for the next line.
        if (!ok)
            LetGoJournal();
    } else if (f) {
        ok = CloseFile(f, true) && ok;
    }
    if (!ok && *before >= 0)
        CutJournal(path, *before);
    return ok;
}

// The change register_price_change holds until the write of its goods.
struct HeldChange {
    bool held = false;
    short warehouse = 0;
    int goods = 0;
    std::string line;   // the journal's line
    std::string shown;  // "warehouse W, goods N (CODE)"
};
HeldChange g_change;

// The goods file of a warehouse by its FileKey, kept for the last warehouse
// asked (new goods go into one warehouse).
short g_keyed_warehouse = -1;
std::string g_goods_file_key;

OnStart g_forget_change([] {
    g_change = HeldChange{};
    g_keyed_warehouse = -1;
    g_goods_file_key.clear();
});

void DropChange(HeldChange& c, const char* why) {
    if (c.held) {
        Note(Seen::kRefusedWrite);
        Show("[host] price change of " + c.shown + " left out of the journal: " + why);
    }
    c = HeldChange{};
}

const std::string& GoodsFileKey(short warehouse) {
    if (warehouse != g_keyed_warehouse) {
        std::string path = GoodsFilePath(warehouse);
        g_goods_file_key = path.empty() ? std::string() : FileKey(path);
        g_keyed_warehouse = warehouse;
    }
    return g_goods_file_key;
}

int register_price_change(void* record, const void* before, int a, int b, const char* description) {
    if (!record || !before) {
        Show(std::string("[host] register_price_change: no ") + (record ? "record before the change" : "record"));
        return 0;
    }
    DropChange(g_change, "no write of its goods followed");
    auto* now = static_cast<const unsigned char*>(record);
    auto* old = static_cast<const unsigned char*>(before);
    std::string warehouse = std::to_string(CurrentWarehouse());
    std::string goods = std::to_string(RecordShort(now, sdk::k9::kGoodsNumber));
    std::string code = MazoviaToUtf8(RecordText(now, sdk::k9::kCode, sdk::k9::kCodeWidth));
    std::string what = MazoviaToUtf8(description ? description : "");
    std::string old_net = PriceText(RecordDouble(old, sdk::k9::kNet));
    std::string old_gross = PriceText(RecordDouble(old, sdk::k9::kGross));
    std::string new_net = PriceText(RecordDouble(now, sdk::k9::kNet));
    std::string new_gross = PriceText(RecordDouble(now, sdk::k9::kGross));

    g_change.held = true;
    g_change.warehouse = CurrentWarehouse();
    g_change.goods = RecordShort(now, sdk::k9::kGoodsNumber);
    g_change.line = warehouse + ";" + goods + ";" + CsvField(code) + ";" + old_net + ";" + old_gross + ";" + new_net +
                    ";" + new_gross + ";" + CsvField(what) + "\n";
    g_change.shown = "warehouse " + warehouse + ", goods " + goods + " (" + code + ")";
    // The two numbers are the host's to read; shown so that what the plug-in
    // passed can be seen.
    Show("[host] price change: " + g_change.shown + ": net " + old_net + " -> " + new_net + ", gross " + old_gross +
         " -> " + new_gross + " (" + what + "), with " + std::to_string(a) + ", " + std::to_string(b));
    return 1;
}

[[noreturn]] void fatal_error(int code) {
    Show("[host] fatal error " + std::to_string(code) + ": the host stops");
    ReportStop();
    std::fflush(nullptr);
    ExitProcess(4);
}

GLAVRO_PROVIDE(register_price_change, register_price_change);
GLAVRO_PROVIDE(fatal_error, fatal_error);

}  // namespace

PairedChange::PairedChange() {
    held_ = g_change.held;
    warehouse_ = g_change.warehouse;
    goods_ = g_change.goods;
    line_ = std::move(g_change.line);
    shown_ = std::move(g_change.shown);
    g_change = HeldChange{};
}

PairedChange::~PairedChange() {
    if (journalled_ && !written_) {
        if (CutJournal(path_, before_))
            Show("[host] price change of " + shown_ + " taken out of the journal: its goods were not written");
        else
            Show("[host] price change of " + shown_ + " stays in " + path_ +
                 " although its goods were not written: the journal cannot be cut back");
    } else if (held_ && !journalled_) {
        HeldChange c{true, warehouse_, goods_, line_, shown_};
        DropChange(c, "its goods were not written");
    }
}

bool PairedChange::Journal(int goods, const std::string& goods_file_key) {
    if (!held_ || goods != goods_ || GoodsFileKey(warehouse_) != goods_file_key)
        return true;
    path_ = DataPath(kJournalFile);
    if (!AppendJournalLine(path_, line_, &before_)) {
        Show("[host] register_price_change: " + path_ + " cannot be written; the change of " + shown_ +
             " is not made");
        return false;
    }
    journalled_ = true;
    return true;
}

void PairedChange::Written() { written_ = true; }

void HoldJournalOpen(bool hold) {
    // A change held at the end of a command describes no write.
    DropChange(g_change, "no write of its goods followed");
    g_hold = hold;
    if (!hold && !LetGoJournal())
        Show("[host] " + DataPath(kJournalFile) + ": the lines of the price changes cannot be put on the disk");
}

}  // namespace glavro
