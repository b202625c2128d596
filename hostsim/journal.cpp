//===- journal.cpp - The price-change journal and the fatal stop ----------===//
//
// register_price_change appends to journal.csv, flushed to the disk before it
// answers; fatal_error ends the process.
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

// While a menu command runs the journal stays open, so a price change of
// many items pays for one flush to the disk per line and not for an open and
// a close as well. Outside a command every line opens and closes it.
bool g_hold = false;
FILE* g_held = nullptr;
std::string g_held_path;

void LetGoJournal() {
    if (g_held)
        std::fclose(g_held);
    g_held = nullptr;
    g_held_path.clear();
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
        ok = f && FlushFile(f, true) && ok;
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
    if (!hold)
        LetGoJournal();
}

}  // namespace glavro
