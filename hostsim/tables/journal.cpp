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

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/core/tally.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/journal.h"
#include "hostsim/tables/table_files.h"
#include "hostsim/tables/warehouse_files.h"
#include "hostsim/texts/csv.h"
#include "hostsim/texts/letters.h"
#include "sdk/host_records.h"

namespace glavro {
namespace {

// While a menu command runs the journal stays open, and the lines of the
// goods writes held in memory are held with them (table_files.h): they go
// onto the disk in blocks, each before the goods records it describes. A
// price change of many items pays for neither an open and a close nor a
// flush to the disk per line. Outside a command every line opens and closes
// it, on the disk before the write answers.
bool g_hold = false;
FILE* g_held = nullptr;
std::string g_held_path;
// The lines held, for the journal at g_lines_path.
std::string g_lines;
std::string g_lines_path;

// False when the lines held could not be put on the disk.
bool LetGoJournal() {
    bool ok = !g_held || CloseFile(g_held, false);
    g_held = nullptr;
    g_held_path.clear();
    return ok;
}

// The journal at path, open for appending; null when it cannot be opened.
FILE* OpenJournal(const std::string& path) {
    if (g_held && g_held_path == path)
        return g_held;
    LetGoJournal();
    FILE* f = g_hold ? OpenAppendFile(path) : OpenFile(path, "ab");
    if (!f)
        return nullptr;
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
// come, or a block that did not reach the file whole. The held stream is let
// go first, so nothing it buffered comes after.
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

// Appends lines (a new journal gets its header line first), on the disk when
// this answers; *before gets the journal's size before them. False when they
// cannot be written: what may have reached the file is cut off, so a full
// disk leaves no cut line behind.
bool AppendJournalLines(const std::string& path, const std::string& lines, long long* before) {
    FILE* f = OpenJournal(path);
    *before = f ? JournalEnd(f) : -1;
    const std::string text = *before == 0 ? kJournalHeader + lines : lines;
    bool ok = *before >= 0 && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && f == g_held) {
        ok = FlushFile(f, true) && ok;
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

// The journal's path, made once per start (a change asks for it; the
// change's hook forgets it).
std::string g_journal_path;

const std::string& JournalPath() {
    if (g_journal_path.empty())
        g_journal_path = DataPath(kJournalFile);
    return g_journal_path;
}

// A journal whose last line was cut (a power cut in its write) would have the
// next change joined to it: the cut bytes are set aside in journal.cut, said,
// and the journal goes on from its last whole line. A journal that is not one
// is left for its readers to refuse.
void SetAsideCutLine() {
    const std::string path = JournalPath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FsPath(path), ec))
        return;
    // Its last byte first: a journal is read whole only when it is cut.
    FILE* last = OpenFile(path, "rb");
    if (!last)
        return;
    bool cut_off = _fseeki64(last, -1, SEEK_END) == 0 && std::fgetc(last) != '\n';
    std::fclose(last);
    std::string bytes;
    if (!cut_off || !ReadWholeFile(path, bytes).empty() || bytes.empty() || bytes.back() == '\n')
        return;
    const std::string header = kJournalHeader;
    const std::string header_crlf = header.substr(0, header.size() - 1) + "\r\n";
    if (bytes.compare(0, header.size(), header) != 0 && bytes.compare(0, header_crlf.size(), header_crlf) != 0)
        return;
    const std::size_t end = bytes.rfind('\n') + 1;
    const std::string cut = bytes.substr(end);
    const std::string aside = DataPath(kJournalCutFile);
    FILE* f = OpenFile(aside, "ab");
    bool ok = f && std::fwrite(cut.data(), 1, cut.size(), f) == cut.size() && std::fputc('\n', f) != EOF;
    ok = (!f || CloseFile(f, true)) && ok;
    if (!ok || !CutJournal(path, static_cast<long long>(end))) {
        Show("[host] " + path + " ends in a cut line, which cannot be set aside in " + aside);
        return;
    }
    Show("[host] " + path + " ended in a cut line (" + std::to_string(cut.size()) +
         " bytes after the last line end, as a write cut short leaves them): they are set aside in " + aside +
         ", and the journal goes on from its last whole line");
}

OnStart g_let_go_at_start(
    [] {
        g_hold = false;
        LetGoJournal();
        SetAsideCutLine();
    },
    HookOrder::kLast);

// The change register_price_change holds until the write of its goods.
struct HeldChange {
    bool held = false;
    short warehouse = 0;
    int goods = 0;
    std::string line;   // the journal's line
    std::string shown;  // "warehouse W, goods N (CODE)"
};
HeldChange g_change;

OnStart g_forget_change([] {
    g_change = HeldChange{};
    g_journal_path.clear();
});

void DropChange(HeldChange& c, const char* why) {
    if (c.held) {
        Note(Seen::kRefusedWrite);
        Show("[host] price change of " + c.shown + " left out of the journal: " + why);
    }
    c = HeldChange{};
}

// The description's text, kept: a price change passes the same one for
// every item.
const std::string& DescriptionText(const char* description) {
    static std::string bytes, text;
    const char* given = description ? description : "";
    if (bytes != given) {
        bytes = given;
        text = MazoviaToUtf8(bytes);
    }
    return text;
}

int register_price_change(void* record, const void* before, int a, int b, const char* description) {
    if (!record || !before) {
        Show(std::string("[host] register_price_change: no ") + (record ? "record before the change" : "record"));
        return 0;
    }
    DropChange(g_change, "no write of its goods followed");
    auto* now = static_cast<const unsigned char*>(record);
    auto* old = static_cast<const unsigned char*>(before);
    const std::string warehouse = std::to_string(CurrentWarehouse());
    const std::string goods = std::to_string(RecordShort(now, sdk::k9::kGoodsNumber));
    const std::string code = MazoviaToUtf8(RecordText(now, sdk::k9::kCode, sdk::k9::kCodeWidth));
    const std::string& what = DescriptionText(description);
    const std::string old_net = PriceText(RecordDouble(old, sdk::k9::kNet));
    const std::string old_gross = PriceText(RecordDouble(old, sdk::k9::kGross));
    const std::string new_net = PriceText(RecordDouble(now, sdk::k9::kNet));
    const std::string new_gross = PriceText(RecordDouble(now, sdk::k9::kGross));

    g_change.held = true;
    g_change.warehouse = CurrentWarehouse();
    g_change.goods = RecordShort(now, sdk::k9::kGoodsNumber);
    // Appended in place: this runs once per item of a price change.
    std::string& line = g_change.line;
    line.reserve(warehouse.size() + goods.size() + code.size() + what.size() + 64);
    AppendCsvField(line.append(warehouse).append(";").append(goods).append(";"), code).append(";");
    line.append(old_net).append(";").append(old_gross).append(";").append(new_net).append(";").append(new_gross);
    AppendCsvField(line.append(";"), what).append("\n");
    std::string& shown = g_change.shown;
    shown.reserve(warehouse.size() + goods.size() + code.size() + 24);
    shown.append("warehouse ").append(warehouse).append(", goods ").append(goods).append(" (").append(code).append(")");
    // The two numbers are the host's to read; shown so that what the plug-in
    // passed can be seen.
    static std::string step;
    step.clear();
    step.append("[host] price change: ").append(shown).append(": net ").append(old_net).append(" -> ").append(new_net);
    step.append(", gross ").append(old_gross).append(" -> ").append(new_gross).append(" (").append(what);
    step.append("), with ").append(std::to_string(a)).append(", ").append(std::to_string(b)).append("\n");
    ShowStep(step);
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
        bool cut = false;
        if (in_memory_) {
            // Still the last line held: nothing was written out since.
            cut = g_lines.size() == static_cast<std::size_t>(before_) + line_.size() &&
                  g_lines.compare(static_cast<std::size_t>(before_), line_.size(), line_) == 0;
            if (cut)
                g_lines.resize(static_cast<std::size_t>(before_));
        } else {
            cut = CutJournal(path_, before_);
        }
        if (cut)
            Show("[host] price change of " + shown_ + " taken out of the journal: its goods were not written");
        else
            Show("[host] price change of " + shown_ + " stays in " + path_ +
                 " although its goods were not written: the journal cannot be cut back");
    } else if (held_ && !journalled_) {
        HeldChange c{true, warehouse_, goods_, line_, shown_};
        DropChange(c, "its goods were not written");
    }
}

bool PairedChange::Journal(int goods, const std::string& goods_file_key, bool record_held) {
    if (!held_ || goods != goods_ || GoodsFileKey(warehouse_) != goods_file_key)
        return true;
    path_ = JournalPath();
    if (record_held && HoldingWrites()) {
        // Held with the record, and written out before it.
        if (!g_lines.empty() && g_lines_path != path_ && !WriteOutHeld())
            return false;
        g_lines_path = path_;
        before_ = static_cast<long long>(g_lines.size());
        g_lines += line_;
        in_memory_ = journalled_ = true;
        return true;
    }
    // A record that goes to its file at once: what is held goes first, and
    // its line onto the disk before it.
    long long end = -1;
    if ((HoldingWrites() && !WriteOutHeld()) || !AppendJournalLines(path_, line_, &end)) {
        Show("[host] register_price_change: " + path_ + " cannot be written; the change of " + shown_ + " is not made");
        return false;
    }
    before_ = end;
    journalled_ = true;
    return true;
}

void PairedChange::Written() { written_ = true; }

std::size_t HeldJournalBytes() { return g_lines.size(); }

bool WriteOutJournalLines() {
    if (g_lines.empty())
        return true;
    long long before = -1;
    bool ok = AppendJournalLines(g_lines_path, g_lines, &before);
    if (!ok)
        Show("[host] register_price_change: " + g_lines_path + " cannot be written; the " +
             std::to_string(std::count(g_lines.begin(), g_lines.end(), '\n')) + " changes held for it are not made");
    g_lines.clear();
    return ok;
}

void HoldJournalOpen(bool hold) {
    // A change held at the end of a command describes no write.
    DropChange(g_change, "no write of its goods followed");
    if (hold) {
        g_hold = true;
        HoldWrites(true);
        HoldTranscript(true);
        return;
    }
    // What is held goes out; a failure is said there and answered by the
    // command's last durable point.
    HoldWrites(false);
    HoldTranscript(false);
    g_hold = false;
    if (!LetGoJournal())
        Show("[host] " + JournalPath() + ": the lines of the price changes cannot be put on the disk");
}

}  // namespace glavro
