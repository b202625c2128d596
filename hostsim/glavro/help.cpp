//===- help.cpp - The usage text ------------------------------------------===//
//
// The usage text, one command's help and the test bench's. The commands come
// from one table and the settings from the settings table, so a new command
// or setting shows everywhere with one edit.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/help.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "hostsim/core/settings.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/options.h"
#include "hostsim/shop/plugin_config.h"
#include "hostsim/storage/catalogue.h"

namespace glavro {
namespace {

// One row per form of a command: the list of --help and each command's own
// help (glavro.exe COMMAND --help) are both made from it.
struct CommandHelp {
    // CommandText picks rows by this name, so the rows of one command (three of dump, two of
    // config) must carry the same text; their forms then stand together in that command's help.
    const char* name;     ///< what the command line begins with
    const char* form;     ///< the command with its arguments
    const char* summary;  ///< the line of the list
    // Never null: CommandText looks at its first character to see whether there is anything to
    // print.
    const char* details;  ///< what only the command's own help says; may be empty
    // Splits the rows between the two lists of UsageText; each row falls into exactly one of them.
    bool data;            ///< a data command: the host on DIR without the plug-in
};

// The order of the rows is the order in which the lists and a command's forms are printed.
// IsCommand searches the same rows, so a name becomes known by its row here.
const CommandHelp kCommands[] = {
    {"init", "init", "make a shop: the data directory with its empty code table (the only command that makes one)",
     "DIR (--data) must not exist or be empty; init takes no other option than --data. Every other command "
     "refuses a directory that holds neither warehouses.tab nor codes.tab.",
     false},
    {"menu", "menu", "load, register (30001), activate (30008, flag 0), show the menu",
     "The first start shows the install notice; its box is ticked with the keys Space Enter (--keys).", false},
    {"option", "option", "as menu, then open the plug-in's option (30010)", "", false},
    {"unregister", "unregister", "load, then remove the menu (30001 with no callback)", "", false},
    {"run", "run N",
     "as menu, then run menu item N; ends with a summary: files in the input directory before and after, goods "
     "changed, time; exit status 7 or 8 when an import failed in part or could not start",
     "N: 1 the configuration dialog, 2 the price change (files of type HZC_ZMIANA), 3 the special price lists "
     "(HZC_PROMOCJA). With --dry-run on a scratch copy; with --unattended the plug-in's messages go to its log; "
     "--keys FILE answers the dialogs. Before the summary's last line: the items that no selected warehouse "
     "knows (how many, the first codes), the files that stayed in the input directory and why (other type, no "
     "type, unreadable, archive failed), the plug-in's messages and the price changes the host refused to write.",
     false},
    {"check", "check FILE...",
     "read price files as the plug-in will and report by line; with --data, the import tried on a scratch "
     "copy of the shop",
     "Reports the document type and the command that takes it, header lines no key matches, item fields not "
     "read, prices refused or changed, codes too long, unspellable or given twice, UTF-8 text; with --data also "
     "the codes no selected warehouse knows and the price changes: up, down, the same, the largest, and each "
     "one past --threshold PERCENT (default 50). Without --data (or with an empty one) the file is tried on an empty "
     "shop. The shop "
     "and the files are left as they are. Exit status 0: every file imported whole, no price past the "
     "threshold; 10: a file would not be imported as written; 11: imported whole, but a price moves past the "
     "threshold.",
     false},
    {"load-warehouses", "load-warehouses FILE",
     "add warehouses (columns number;name) with their empty goods files and, when missing, the code table", "", true},
    {"load-goods", "load-goods W FILE",
     "add goods to warehouse W (columns code;name;unit;vat;net;gross[;group[;category]])",
     "W: 0 to 999. vat: 23, 8, 5, 0 or zw; prices with a point or a comma, at most four decimals; goods get the "
     "next free numbers.",
     true},
    {"load-codes", "load-codes FILE", "add further goods codes (columns code;warehouse;goods)",
     "warehouse and goods: the numbers of goods already loaded.", true},
    {"dump", "dump goods W | dump codes | dump warehouses | dump journal",
     "the table as CSV on standard output (the journal: every price change)", "", true},
    {"dump", "dump price-lists | dump price-list N", "the special price lists, the items of list N", "", true},
    {"config", "config show", "the plug-in's configuration by its field names", "", true},
    {"config", "config set NAME=VALUE...",
     "write fields of the plug-in's configuration (texts in UTF-8); every other byte is kept; a value that does "
     "not fit refuses the command and nothing is written",
     "", true},
};

const char kHead[] =
    "usage: glavro.exe [options] COMMAND\n"
    "       glavro.exe COMMAND --help       one command\n"
    "\n"
    "The stand-in host program: loads GLAVRO.dll and the plug-in, registers and\n"
    "activates the plug-in and runs its commands.\n";

// Printed by UsageText after the data commands and by CommandText for the load- commands, so it
// must read well in both places.
const char kCsv[] =
    "  CSV files are UTF-8 with ';' between fields and a header line; a bad row\n"
    "  refuses the whole file (FILE line N: REASON) and nothing of it is stored.\n";

// The entry of --lock-wait has to stay last: UsageText puts the line with its default and its
// limit directly after this text.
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
    "  --threshold P      with check: say each price that would move by more than P %\n"
    "  --lock-wait S      seconds to wait for another host on the same DIR\n";

// Begins with two more options, because it follows the settings in UsageText and carries on the
// same list.
const char kTail[] =
    "  --help [COMMAND | testing]  this text, one command's, or the test bench's\n"
    "  --version          the Velmoran version this host was built with\n"
    "\n"
    "Numbers are decimal digits only. One host at a time works on a data directory:\n"
    "it holds DIR/glavro.lock for its run. init takes no other option than --data.\n"
    "Everything a person would see is printed in UTF-8 and appended to\n"
    "DIR/transcript.txt under a line naming the command and its time (\"#### \"; past\n"
    "16 MiB the oldest commands go, whole).\n";

const char kTestingPointer[] =
    "\n"
    "The test bench's options (fault injection, the host's answers, call counts):\n"
    "glavro.exe --help testing\n";

// Ends with the line of --set so that the settings TestingText appends stand under it as its list.
const char kTestingHead[] =
    "usage: glavro.exe [options] [test bench options] COMMAND\n"
    "\n"
    "The test bench: faults and answers of the stand-in host, to try the plug-in's\n"
    "handling of them. Not for a shop's work.\n"
    "\n"
    "test bench options:\n"
    "  --fail SERVICE[:K[:N]]  the K-th call (default 1) of SERVICE and the N after it\n"
    "                     answer the service's failure; repeatable\n"
    "  --kill SERVICE[:K] the process is killed (exit status 9) right after the K-th\n"
    "                     call (default 1) of SERVICE answered; repeatable\n"
    "  --set NAME=VALUE   test bench settings; repeatable:\n";

const char kTestingTail[] =
    "\n"
    "Exit status 9: killed at a --kill point (no stop, no report).\n";

// glavro.exe's exit statuses, as --help lists them.
struct StatusHelp {
    // Given by its ExitStatus name, so the number printed follows the enum.
    int status;
    const char* meaning;
};
// Every ExitStatus has a row except kExitKilled, which only --kill brings about; its meaning
// stands in kTestingTail, with the number 9 written out by hand there and in kTestingHead.
const StatusHelp kStatuses[] = {
    {kExitDone, "done"},
    {kExitNotLoaded, "the plug-in refused the host and was not loaded"},
    {kExitUsage, "a usage error, or the host refused the work (no shop here, a damaged table, ...)"},
    {kExitLeaks, "the host's allocator or its stop report found leaks or faults"},
    {kExitFatal, "the host stopped through fatal_error"},
    {kExitShopBusy, "another host held the shop for longer than the wait"},
    {kExitException, "an exception left a menu command (the host caught it and ended the run)"},
    {kExitPartly,
     "run 2, run 3: done, but something failed: a file stayed in the input directory (but for being of the other "
     "command's type), or the host refused a price change's write"},
    {kExitNotStarted, "run 2, run 3: could not start: no configuration the plug-in takes, or no input directory"},
    {kExitCheckLoses, "check: a file would not be imported whole, as it is written"},
    {kExitCheckThreshold, "check: imported whole, but a price would move past the threshold"},
};

// The settings a shop's user may need; every other one is the test bench's.
const std::string_view kUserSettings[] = {"unattended", "keys", "date", "time", "quiet", "warehouse"};

// Sorts a setting into one of the two help texts by its exact name. A setting not named in
// kUserSettings still shows, but under --help testing, so a new setting for the shop's users needs
// its name added there.
bool UserSetting(const SettingInfo& s) {
    return std::find(std::begin(kUserSettings), std::end(kUserSettings), s.name) != std::end(kUserSettings);
}

// The longest line Entry makes by wrapping, the indent counted and the line end not. Lengths are
// counted in bytes, so text beyond ASCII would wrap early.
constexpr std::size_t kLineWidth = 88;
// The column where a setting's help starts; it leaves 88 - 30 = 58 characters of help a line.
constexpr std::size_t kHelpColumn = 30;
// The same for the command lists, whose forms are mostly short: 88 - 25 = 63 characters of help a
// line.
constexpr std::size_t kListColumn = 25;

// The head indented, then its help from column on, wrapped at the blanks.
std::string Entry(const std::string& head, const std::string& help, std::size_t indent = 4,
                  std::size_t column = kHelpColumn) {
    std::string out, line = std::string(indent, ' ') + head;
    // At least one blank must part the head from its help. With indent 4 and column 30 a head of
    // 25 characters still fits (29 + 1 = 30); one of 26 gets a line of its own and the help starts
    // on the next.
    if (line.size() + 1 > column) {
        out = line + "\n";
        line.clear();
    }
    // Only ever pads: the test above has left the line shorter than column, so nothing of the head
    // is cut off.
    line.resize(column, ' ');
    // True while the line has no word of the help yet. Such a line takes its word whatever the
    // length, so a word too long for the width runs over the edge instead of leaving an empty line
    // before it.
    bool first = true;
    for (std::size_t at = 0; at < help.size();) {
        // With no blank left, find gives npos and min turns it into the end of the text, which
        // makes the rest the last word.
        std::size_t end = std::min(help.find(' ', at), help.size());
        std::string word = help.substr(at, end - at);
        // The 1 is the blank before the word; a line of exactly 88 characters is still allowed.
        if (!first && line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n";
            line.assign(column, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
        // Steps over the blank. After the last word this is one past the end of help, which ends
        // the loop.
        at = end + 1;
    }
    // The line in hand has not been written yet. With an empty help it is the head and its padding
    // alone.
    return out + line + "\n";
}

// Puts the range and the default in brackets after the setting's help: a number from 0 to 99 with
// default 5 would end in "(0 to 99; default 5)". A part that does not apply is left out, and with
// neither there are no brackets.
std::string SettingLine(const SettingInfo& s) {
    std::string help = s.help;
    std::string shown_default;
    // This setting has a default for each table instead of a single one. Both lists are built in
    // one pass over kTableCatalogue, so the n-th length belongs to the n-th table number.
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
    // A number that goes no higher than 1 is a plain switch, for which a range would say nothing;
    // its default is still given.
    if (s.kind == SettingKind::kNumber && s.max > 1)
        range = std::to_string(s.min) + " to " + std::to_string(s.max);
    // A text whose max is 0 gets no length note.
    if (s.kind == SettingKind::kText && s.max > 0)
        range = "at most " + std::to_string(s.max) + " characters";
    std::string note = range;
    if (!shown_default.empty())
        note += (note.empty() ? "default " : "; default ") + shown_default;
    if (!note.empty())
        help += " (" + note + ")";
    return Entry(std::string(s.name) + "=" + s.value, help);
}

std::string StatusList() {
    std::string text = "\nexit statuses:\n";
    // With indent 2 and column 6 a status of up to three digits keeps its meaning on the same line
    // (2 + 3 + 1 = 6).
    for (const StatusHelp& s : kStatuses)
        text += Entry(std::to_string(s.status), s.meaning, 2, 6);
    return text;
}

std::string ConfigFields() {
    std::string text = "  config fields:";
    // The names come from the configuration's own field table and go on one line, which is not
    // wrapped as Entry would do.
    for (const ConfigField& f : kConfigFields)
        text += std::string(" ") + f.name;
    return text + "\n";
}

std::string CommandList(bool data) {
    std::string text;
    for (const CommandHelp& c : kCommands)
        if (c.data == data)
            text += Entry(c.form, c.summary, 2, kListColumn);
    return text;
}

std::string Settings(bool user) {
    std::string text;
    for (const SettingInfo& s : kSettings)
        if (UserSetting(s) == user)
            text += SettingLine(s);
    return text;
}

// Gathers the usage lines and the explanations separately in one pass, so that all forms of the
// command come before the first explanation. For a name without a row the result has no usage line
// at all, only the pointer to the options; IsCommand tells such names apart.
std::string CommandText(const std::string& name) {
    std::string text, details;
    for (const CommandHelp& c : kCommands) {
        if (c.name != name)
            continue;
        // text is empty only at the first matching row; later forms get seven blanks, the width of
        // "usage: ", and so line up under it.
        text += text.empty() ? "usage: glavro.exe [options] " + std::string(c.form) + "\n"
                             : "       glavro.exe [options] " + std::string(c.form) + "\n";
        details += Entry(c.form, c.summary, 2, kListColumn);
        // The empty head makes the details start in the column of the summary above them.
        if (c.details[0] != '\0')
            details += Entry("", c.details, 2, kListColumn);
    }
    text += "\n" + details;
    if (name == "config")
        text += ConfigFields();
    // A name shorter than the prefix is compared as far as it goes and simply does not match.
    if (name.compare(0, 5, "load-") == 0)
        text += kCsv;
    return text + "\nThe options: glavro.exe --help\n";
}

}  // namespace

// Takes the first word alone, in its exact letters: "dump" is a command, "dump codes" is not. The
// topic of the test bench is not a command either.
bool IsCommand(const std::string& name) {
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&](const CommandHelp& c) { return c.name == name; });
}

std::string UsageText() {
    std::string text = kHead;
    text += "\ncommands:\n" + CommandList(false);
    text += "\ndata commands (the host on DIR, without the plug-in):\n" + CommandList(true);
    text += kCsv;
    text += ConfigFields();
    text += kOptions;
    // Completes the entry of --lock-wait that kOptions ends with; the 21 blanks line it up with
    // the option texts. The numbers come from the constants, so the help follows a change of them.
    text += "                     (default " + std::to_string(kDefaultLockWait) + ", at most " +
            std::to_string(kLongestLockWait) + ")\n";
    // The settings of Settings(true) belong under this line, and kTail then goes on with the
    // remaining options, so these pieces must keep their order.
    text += "  --set NAME=VALUE   a host setting; repeatable:\n" + Settings(true);
    text += kTail;
    text += StatusList();
    text += kTestingPointer;
    return text;
}

std::string TestingText() { return kTestingHead + Settings(false) + kTestingTail; }

std::string HelpText(const std::string& topic) {
    if (topic.empty())
        return UsageText();
    // Tested before the commands, so a command of this name could not be reached for help.
    if (topic == kTestingTopic)
        return TestingText();
    return CommandText(topic);
}

}  // namespace glavro
