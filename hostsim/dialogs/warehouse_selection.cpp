//===- warehouse_selection.cpp - Warehouses for the dialogs ---------------===//
//
// select_warehouses: the host's list of warehouses (warehouses.tab) with a
// mark per warehouse whose flag is set, toggled by keys; in both modes the
// button of the running dialog then shows the chosen numbers ("1, 2, 7", or
// "brak" for none). load_warehouse puts one warehouse's record into table
// 48's record buffer.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hostsim/core/console.h"
#include "hostsim/core/host.h"
#include "hostsim/core/memory_access.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/dialog_engine.h"
#include "hostsim/dialogs/dialog_screen.h"
#include "hostsim/dialogs/keys.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/tables/tables.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

namespace wr = sdk::warehouse_record;

constexpr int kFlags = 100;  // the flags cover warehouses 0 ... 99
constexpr const char kNone[] = "brak";
constexpr char kKeysHelp[] =
    "  (Up, Down: move; Space: mark; Enter or F12: take the marks; Esc: leave them as they were)";

// The host's warehouses by number (names in host letters), or why the table cannot be read.
std::string Warehouses(std::map<int, std::string>& out) {
    // Cleared first, so a failed read leaves the map empty and not holding earlier names.
    out.clear();
    const TableInfo& t = *TableByNumber(sdk::kTableWarehouses);
    std::vector<unsigned char> records;
    std::string why = ReadTableFile(DataPath(TableFileName(t)), t.table, t.record_size, records);
    if (!why.empty())
        return TableFileName(t) + " " + why;
    // Stops before an incomplete record at the end: with records of 100 bytes, 250 bytes give
    // those at 0 and 100. Of two records with the same number, the later one's name stays.
    for (std::size_t at = 0; at + t.record_size <= records.size(); at += static_cast<std::size_t>(t.record_size))
        out[RecordShort(records.data() + at, wr::kNumber)] = RecordText(records.data() + at, wr::kName, wr::kNameWidth);
    return {};
}

// Tells an absent table from an unreadable one; callers pass over the first in silence and report
// only the second.
bool MissingTable() { return !std::filesystem::exists(DataPath(TableFileName(*TableByNumber(sdk::kTableWarehouses)))); }

// Expects kFlags shorts. Any value but 0 counts, and the comma goes in only once there is text:
// flags 0 and 12 give "0, 12".
std::string SelectionText(const short* flags) {
    std::string text;
    for (int n = 0; n < kFlags; ++n)
        if (flags[n])
            text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text.empty() ? kNone : text;
}

struct Row {
    int number;
    std::string name;  // host letters; empty when the host has no such warehouse
    bool defined;
};

// Draws the whole list with the cursor at row index at. A number of kFlags or more must not index
// marks, so warehouse 120 gets " - " and a note in place of a box.
std::string DrawList(const std::vector<Row>& rows, const std::vector<short>& marks, std::size_t at) {
    std::string out = "[warehouses] Magazyny\n";
    if (rows.empty())
        out += "  (the host has no warehouses)\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& w = rows[i];
        std::string mark = w.number < kFlags ? (marks[static_cast<std::size_t>(w.number)] ? "[x]" : "[ ]") : " - ";
        char number[8];
        std::snprintf(number, sizeof number, "%4d", w.number);
        out += std::string(i == at ? "  > " : "    ") + mark + " " + number + "  " +
               (w.defined ? MazoviaToUtf8(w.name) : "(not in warehouses.tab)") +
               (w.number < kFlags ? "" : "  (only 0 ... 99 can be chosen)") + "\n";
    }
    return out;
}

// The interactive list: answers true when accepted (marks then hold the choice).
bool Choose(std::vector<short>& marks) {
    // An absent or unreadable table does not stop the choice; the list then holds just the
    // warehouses already marked.
    std::map<int, std::string> defined;
    if (std::string why = Warehouses(defined); !why.empty() && !MissingTable())
        Show("[host] select_warehouses: " + why);
    std::vector<Row> rows;
    for (auto& [number, name] : defined)
        rows.push_back({number, name, true});
    // Marked warehouses the table lacks get a row too, so that the user can see them and take the
    // mark off.
    for (int n = 0; n < kFlags; ++n)
        if (marks[static_cast<std::size_t>(n)] && !defined.count(n))
            rows.push_back({n, "", false});
    // Puts the rows added last in their place by number. No number occurs twice, as the loop above
    // skips those the table defines.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.number < b.number; });

    // An index into rows, valid only while rows is not empty; the key handling below checks that
    // before using it.
    std::size_t at = 0;
    const bool console = KeysFromConsole();
    // Keys typed at a terminal: the list is drawn over itself after each
    // key, and the key trace goes to the transcript only.
    const bool in_place = console && ConsoleOnOutput();
    ConsoleBlock screen;
    auto draw = [&] {
        const std::string list = DrawList(rows, marks, at);
        if (!in_place) {
            Show(list);
            return;
        }
        ShowInTranscript(list);
        // One column less than the console's width, so that a full line does not wrap by itself
        // and upset the drawing in place.
        screen.Draw(list + dialogs::Wrapped(kKeysHelp, ConsoleColumns() - 1));
    };
    auto trace = [&](const std::string& line) {
        if (in_place)
            ShowInTranscript(line);
        else
            Show(line);
    };
    // The help is given once at most outside the screen block: in place, draw() has already put it
    // on the screen, so only the transcript still needs it. With keys from a file it is not shown.
    draw();
    if (in_place)
        ShowInTranscript(kKeysHelp);
    else if (console)
        Show(kKeysHelp);
    for (;;) {
        int k = 0;
        // Running out of keys cancels, just like Esc. Without a keys file and with nobody at the
        // console this happens at the first pass, so an unattended run does not wait here.
        if (!NextDialogKey(k)) {
            Show("  no more keys: closed with Esc");
            return false;
        }
        std::string line = "  key " + KeyName(k);
        if (k == key::kEnter || k == key::kF12) {
            trace(line);
            return true;
        }
        if (k == key::kEsc) {
            trace(line);
            return false;
        }
        if (k == key::kDown || k == key::kUp || k == key::kHome || k == key::kEnd) {
            if (!rows.empty()) {
                // Moves stop at the ends without wrapping: with three rows, Down at index 2 stays
                // there, and the trace still names that warehouse.
                if (k == key::kDown && at + 1 < rows.size())
                    ++at;
                else if (k == key::kUp && at > 0)
                    --at;
                else if (k == key::kHome)
                    at = 0;
                else if (k == key::kEnd)
                    at = rows.size() - 1;
                line += ": warehouse " + std::to_string(rows[at].number);
            }
        } else if (k == key::kSpace && !rows.empty()) {
            const int n = rows[at].number;
            if (n < kFlags) {
                short& m = marks[static_cast<std::size_t>(n)];
                // Any mark but 0 becomes 0, and 0 becomes 1; a flag of 5 toggled twice is
                // therefore 1 in marks.
                m = m ? 0 : 1;
                line += ": warehouse " + std::to_string(n) + (m ? " [x]" : " [ ]");
            } else {
                line += ": warehouse " + std::to_string(n) + " cannot be chosen (only 0 ... 99)";
            }
        } else {
            line += ": ignored";
        }
        trace(line);
        // Keys from a file leave only their trace lines; the list itself was shown once, before
        // the first key.
        if (console)
            draw();
    }
}

// Answers 0 for unusable flags or a cancelled choice, else 1. When not interactive it leaves the
// flags alone and only refreshes the button's caption.
int select_warehouses(int control, int, short* flags, int interactive, int, int, int, int) {
    if (!flags || !Writable(flags, kFlags * sizeof(short))) {
        Show("[host] select_warehouses: the warehouse flags cannot be read and written there");
        return 0;
    }
    int answer = 1;
    if (interactive) {
        // The flags change only when the choice is taken; any value but 0 counts as marked.
        std::vector<short> marks(flags, flags + kFlags);
        if (Choose(marks)) {
            // Compares set against not set, not the values, so a flag whose state did not change
            // keeps its own value: 5 in flags and 1 in marks leaves 5.
            for (int n = 0; n < kFlags; ++n)
                if ((marks[static_cast<std::size_t>(n)] != 0) != (flags[n] != 0))
                    flags[n] = marks[static_cast<std::size_t>(n)];
            Show("[end of warehouses: " + SelectionText(flags) + "]");
        } else {
            Show("[end of warehouses: cancelled, still " + SelectionText(flags) + "]");
            answer = 0;
        }
    }
    // Also reached after a cancel, where the flags still hold the earlier choice, so the caption
    // agrees with them in either case.
    SetRunningCaption(control, SelectionText(flags));
    return answer;
}

// Answers 1 only when the record was copied. The table file is read anew at each call, and on
// every failure the record buffer is left as it was.
int load_warehouse(int warehouse) {
    unsigned char* record = nullptr;
    int length = 0;
    if (!BufferRecord(TableBuffer(sdk::kTableWarehouses), sdk::kTableWarehouses, &record, &length)) {
        Show("[host] load_warehouse: the host has no record buffer of table 48");
        return 0;
    }
    // A number out of range or an absent table is answered with 0 and no message, the same as a
    // number the table does not hold.
    if (warehouse < 0 || warehouse > kHighestWarehouse || MissingTable())
        return 0;
    const TableInfo& t = *TableByNumber(sdk::kTableWarehouses);
    // The copy below writes t.record_size bytes, so the buffer's record must have just that
    // length: a shorter one would be overrun, a longer one only partly replaced.
    if (length != t.record_size) {
        Show("[host] load_warehouse: the record buffer of table 48 holds " + std::to_string(length) +
             " bytes, the table's records " + std::to_string(t.record_size));
        return 0;
    }
    std::vector<unsigned char> records;
    if (std::string why = ReadTableFile(DataPath(TableFileName(t)), t.table, t.record_size, records); !why.empty()) {
        Show("[host] load_warehouse: " + TableFileName(t) + " " + why);
        return 0;
    }
    // Takes the first record with this number and looks no further.
    for (std::size_t at = 0; at + t.record_size <= records.size(); at += static_cast<std::size_t>(t.record_size))
        if (RecordShort(records.data() + at, wr::kNumber) == warehouse) {
            std::memcpy(record, records.data() + at, static_cast<std::size_t>(t.record_size));
            return 1;
        }
    return 0;
}

GLAVRO_PROVIDE(select_warehouses, select_warehouses);
GLAVRO_PROVIDE(load_warehouse, load_warehouse);

}  // namespace
}  // namespace glavro
