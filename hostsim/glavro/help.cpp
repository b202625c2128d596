//===- help.cpp - The usage text ------------------------------------------===//
//
// The usage text. The settings' part is made from the settings table, so a
// new setting shows here without an edit.
//
//===----------------------------------------------------------------------===//
#include "help.h"

#include <algorithm>

#include "hostsim/storage/catalogue.h"
#include "hostsim/plugin_config.h"
#include "hostsim/settings.h"
#include "options.h"

namespace glavro {
namespace {

const char kHead[] =
    "usage: glavro.exe [options] COMMAND\n"
    "\n"
    "The stand-in host program: loads GLAVRO.dll and the plug-in, registers and\n"
    "activates the plug-in and runs its commands.\n"
    "\n"
    "commands:\n"
    "  init           make an empty data directory (the only command that makes one)\n"
    "  menu           load, register (30001), activate (30008, flag 0), show the menu\n"
    "  option         as menu, then open the plug-in's option (30010)\n"
    "  unregister     load, then remove the menu (30001 with no callback)\n"
    "  run N          as menu, then run menu item N; ends with a summary: files in\n"
    "                 the input directory before and after, goods changed, time\n"
    "\n"
    "data commands (the host on DIR, without the plug-in):\n"
    "  load-warehouses FILE   add warehouses (columns number;name) with their empty\n"
    "                         goods files and, when missing, the code table\n"
    "  load-goods W FILE      add goods to warehouse W (columns\n"
    "                         code;name;unit;vat;net;gross[;group[;category]])\n"
    "  load-codes FILE        add further goods codes (columns code;warehouse;goods)\n"
    "  dump goods W | dump codes | dump warehouses | dump journal\n"
    "  dump price-lists | dump price-list N\n"
    "                         the table as CSV on standard output (the special price\n"
    "                         lists, the items of list N)\n"
    "  CSV files are UTF-8 with ';' between fields and a header line; a bad row\n"
    "  refuses the whole file (FILE line N: REASON) and nothing of it is stored.\n"
    "  config show            the plug-in's configuration by its field names\n"
    "  config set NAME=VALUE...  write fields of the plug-in's configuration (texts\n"
    "                         in UTF-8); every other byte is kept; a value that does\n"
    "                         not fit refuses the command and nothing is written\n";

const char kOptions[] =
    "\n"
    "options:\n"
    "  --data DIR         host data directory (default ./glavro-data)\n"
    "  --plugin PATH      the plug-in (default VelmoranCenniki.dll beside glavro.exe)\n"
    "  --host PATH        the host module (default GLAVRO.dll beside glavro.exe)\n"
    "  --unattended       run as a batch: messages go to the plug-in's log\n"
    "  --keys FILE        keys for the host's dialogs, one token a line or blank-separated\n"
    "  --dry-run          with run N: run on a scratch copy of DIR and of the input and\n"
    "                     archive directories, print the journal lines it would add,\n"
    "                     leave the shop and the input files as they were\n"
    "  --lock-wait S      seconds to wait for another host on the same DIR\n";

const char kTail[] =
    "  --fail SERVICE[:K[:N]]  the K-th call (default 1) of SERVICE and the N after it\n"
    "                     answer the service's failure; repeatable\n"
    "  --kill SERVICE[:K] the process is killed (exit status 9) right after the K-th\n"
    "                     call (default 1) of SERVICE answered; repeatable\n"
    "  --help             this text\n"
    "  --version          the Velmoran version this host was built with\n"
    "\n"
    "Numbers are decimal digits only. One host at a time works on a data directory:\n"
    "it holds DIR/glavro.lock for its run. init takes no other option than --data.\n"
    "Everything a person would see is printed in UTF-8 and written to\n"
    "DIR/transcript.txt. Exit status: 0 done, 1 the plug-in was not loaded,\n"
    "2 usage or host error, 3 the host's allocator found leaks or faults, 4 the host\n"
    "stopped (fatal_error), 5 another host held the shop for longer than the wait,\n"
    "6 an exception left a menu command (the host caught it and ended the run),\n"
    "9 killed at a --kill point.\n";

constexpr std::size_t kLineWidth = 88;
constexpr std::size_t kHelpColumn = 30;

// NAME=VALUE, then its help from kHelpColumn on, wrapped at the blanks.
std::string Entry(const std::string& head, const std::string& help) {
    std::string out, line = "    " + head;
    if (line.size() + 1 > kHelpColumn) {
        out = line + "\n";
        line.clear();
    }
    line.resize(kHelpColumn, ' ');
    bool first = true;
    for (std::size_t at = 0; at < help.size();) {
        std::size_t end = std::min(help.find(' ', at), help.size());
        std::string word = help.substr(at, end - at);
        if (!first && line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n";
            line.assign(kHelpColumn, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
        at = end + 1;
    }
    return out + line + "\n";
}

std::string SettingLine(const SettingInfo& s) {
    std::string help = s.help;
    std::string shown_default;
    if (s.name == kRecordLengthRow) {
        std::string tables, lengths;
        for (const TableInfo& t : kTableCatalogue) {
            tables += (tables.empty() ? "" : ", ") + std::to_string(t.table);
            lengths += (lengths.empty() ? "" : ", ") + std::to_string(t.record_size);
        }
        help += "; T: " + tables;
        shown_default = lengths;
    } else if (s.kind == SettingKind::kNumber || s.kind == SettingKind::kFlags) {
        shown_default = std::to_string(s.default_number);
    }
    std::string range;
    if (s.kind == SettingKind::kNumber && s.max > 1)
        range = std::to_string(s.min) + " to " + std::to_string(s.max);
    if (s.kind == SettingKind::kText && s.max > 0)
        range = "at most " + std::to_string(s.max) + " characters";
    std::string note = range;
    if (!shown_default.empty())
        note += (note.empty() ? "default " : "; default ") + shown_default;
    if (!note.empty())
        help += " (" + note + ")";
    return Entry(std::string(s.name) + "=" + s.value, help);
}

}  // namespace

std::string UsageText() {
    std::string text = kHead;
    text += "  config fields:";
    for (const ConfigField& f : kConfigFields)
        text += std::string(" ") + f.name;
    text += "\n";
    text += kOptions;
    text += "                     (default " + std::to_string(kDefaultLockWait) + ", at most " +
            std::to_string(kLongestLockWait) + ")\n";
    text += "  --set NAME=VALUE   a host setting; repeatable:\n";
    for (const SettingInfo& s : kSettings)
        text += SettingLine(s);
    text += kTail;
    return text;
}

}  // namespace glavro
