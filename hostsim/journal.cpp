//===- journal.cpp - The price-change journal and the fatal stop ----------===//
//
// register_price_change appends to journal.csv: outside a menu command each
// line is on the disk before it answers; within one, it reaches the system at
// once and the disk by the command's next durable point (SyncFiles); fatal_error
// ends the process.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdio>
#include <string>

#include "hostsim/storage/fileio.h"
#include "host.h"
#include "letters.h"
#include "registry.h"
#include "shop/csv.h"
#include "sdk/host_records.h"
#include "hostsim/storage/table_file.h"
#include "tables.h"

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

int register_price_change(void* record, const void* before, int, int, const char* description) {
    if (!record || !before) {
        Show(std::string("[host] register_price_change: no ") + (record ? "record before the change" : "record"));
        return 0;
    }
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

    std::string line = warehouse + ";" + goods + ";" + CsvField(code) + ";" + old_net + ";" + old_gross + ";" +
                       new_net + ";" + new_gross + ";" + CsvField(what) + "\n";
    std::string path = DataPath(kJournalFile);
    FILE* f = OpenJournal(path);
    bool ok = f && std::fputs(line.c_str(), f) >= 0;
    if (f == g_held) {
        ok = f && FlushFileLater(f) && ok;
        // A journal that failed once is opened afresh for the next line.
        if (!ok)
            LetGoJournal();
    } else {
        ok = CloseFile(f, true) && ok;
    }
    Show("[host] price change: warehouse " + warehouse + ", goods " + goods + " (" + code + "): net " + old_net +
         " -> " + new_net + ", gross " + old_gross + " -> " + new_gross + " (" + what + ")");
    if (!ok) {
        Show("[host] register_price_change: " + path + " cannot be written");
        return 0;
    }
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

void HoldJournalOpen(bool hold) {
    g_hold = hold;
    if (!hold && !LetGoJournal())
        Show("[host] " + DataPath(kJournalFile) + ": the lines of the price changes cannot be put on the disk");
}

}  // namespace glavro
