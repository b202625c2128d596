//===- options.cpp - The command line -------------------------------------===//
//
// The command line's checks: every option, every command's arguments, and the
// numbers in them (plain decimal digits within their range).
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/options.h"

#include <algorithm>

#include "hostsim/core/numbers.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/help.h"

namespace glavro {
namespace {

// Shared by ParseCommand and the --help topic check, so a wrong command reads the same from both.
[[noreturn]] void UnknownCommand(const std::string& c) { Fail("unknown command '" + c + "' (see --help)"); }

// The wording in what opens the message: "9" for a menu item gives "run needs a menu item number
// from 1 to 8, not '9'". The result is read only after the test, and the cast cannot overflow
// because max is itself an int.
int NumberArgument(const std::string& text, int min, int max, const std::string& what) {
    auto n = PlainNumber(text, min, max);
    if (!n)
        Fail(what + " from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" + text + "'");
    return static_cast<int>(*n);
}

// The command is only the start of the message, which is why dump passes "dump goods" and not just
// its own name.
int Warehouse(const std::string& command, const std::string& text) {
    return NumberArgument(text, 0, 999, command + " needs a warehouse number");
}

// List numbers start at 1, unlike warehouses, and end at the largest value an int holds.
int ListNumber(const std::string& command, const std::string& text) {
    return NumberArgument(text, 1, 2147483647, command + " needs a list number");
}

// The count includes the command's own name in rest[0], so 1 means no arguments. Too few fail as
// well as too many, which makes the indexed reads after a call valid.
void NoMoreArguments(const std::vector<std::string>& rest, std::size_t count, const std::string& usage) {
    if (rest.size() != count)
        Fail(usage);
}

// The command and its arguments.
void ParseCommand(Options& o, const std::vector<std::string>& rest) {
    if (rest.empty())
        Fail("no command given (see --help)");
    // c refers to o.command itself, so that field must stay unchanged while the branches below
    // compare it.
    const std::string& c = o.command = rest[0];
    if (c == "init") {
        o.kind = CommandKind::kInit;
        NoMoreArguments(rest, 1, "init takes no arguments");
    } else if (c == "menu" || c == "option" || c == "unregister") {
        o.kind = CommandKind::kPlugin;
        NoMoreArguments(rest, 1, c + " takes no arguments");
    } else if (c == "run") {
        o.kind = CommandKind::kPlugin;
        NoMoreArguments(rest, 2, "run needs the number of a menu item");
        o.item = NumberArgument(rest[1], 1, 8, "run needs a menu item number");
    } else if (c == "load-warehouses" || c == "load-codes") {
        o.kind = CommandKind::kData;
        NoMoreArguments(rest, 2, c + " needs one CSV file");
        // Drops the five characters of "load-": "load-codes" leaves "codes".
        o.what = c.substr(5);
        o.file = rest[1];
    } else if (c == "load-goods") {
        o.kind = CommandKind::kData;
        NoMoreArguments(rest, 3, "load-goods needs a warehouse number and a CSV file");
        o.what = "goods";
        o.warehouse = Warehouse(c, rest[1]);
        o.file = rest[2];
    } else if (c == "dump") {
        o.kind = CommandKind::kData;
        const std::string usage = "dump needs goods W, codes, warehouses, journal, price-lists or price-list N";
        // Only the table's name is required yet; how many arguments follow depends on the table,
        // so each branch counts them.
        if (rest.size() < 2)
            Fail(usage);
        o.what = rest[1];
        if (o.what == "goods") {
            NoMoreArguments(rest, 3, "dump goods needs a warehouse number");
            o.warehouse = Warehouse("dump goods", rest[2]);
        } else if (o.what == "price-list") {
            NoMoreArguments(rest, 3, "dump price-list needs a list number");
            // The list number shares the warehouse field. Whoever reads it must look at o.what
            // first to know which of the two it is.
            o.warehouse = ListNumber("dump price-list", rest[2]);
        } else if (o.what == "codes" || o.what == "warehouses" || o.what == "journal" || o.what == "price-lists") {
            NoMoreArguments(rest, 2, "dump " + o.what + " takes no more arguments");
        } else {
            Fail(usage + ", not '" + o.what + "'");
        }
    } else if (c == "config") {
        o.kind = CommandKind::kConfig;
        const std::string usage = "config needs show, or set and NAME=VALUE";
        if (rest.size() < 2)
            Fail(usage);
        o.what = rest[1];
        if (o.what == "show") {
            NoMoreArguments(rest, 2, "config show takes no more arguments");
        } else if (o.what == "set") {
            if (rest.size() < 3)
                Fail("config set needs at least one NAME=VALUE");
            // Copies everything after "config set"; the NAME=VALUE form is not checked here.
            o.assignments.assign(rest.begin() + 2, rest.end());
        } else {
            Fail(usage + ", not '" + o.what + "'");
        }
    } else if (c == "check") {
        o.kind = CommandKind::kCheck;
        if (rest.size() < 2)
            Fail("check needs at least one price file");
        o.files.assign(rest.begin() + 1, rest.end());
    } else {
        UnknownCommand(c);
    }
}

}  // namespace

// Works in two passes: the loop takes the options out and gathers the other words in rest, then
// ParseCommand reads rest. Options may therefore stand before, between or after the command's
// words, and checks that need both wait until the end.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i past the value, so the loop does not read it again as an option. The next
        // argument is taken whatever it looks like: "--data --dry-run" names a directory
        // "--dry-run".
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                Fail(a + " needs a value");
            return args[++i];
        };
        // Each option counts as one for a host run unless its branch says otherwise, so a new
        // option that init may take must clear this.
        bool host_option = true;
        if (a == "--help" || a == "-h") {
            // COMMAND --help, or --help TOPIC.
            o.help = true;
            // A command already read wins: "run 3 --help" gives the topic "run". Otherwise the
            // next word is the topic, unless it begins with "-", which leaves the topic empty for
            // the usage text.
            if (!rest.empty())
                o.help_topic = rest.front();
            else if (i + 1 < args.size() && args[i + 1].compare(0, 1, "-") != 0)
                o.help_topic = args[i + 1];
            if (!o.help_topic.empty() && o.help_topic != kTestingTopic && !IsCommand(o.help_topic))
                UnknownCommand(o.help_topic);
            // Returns before ParseCommand, so help needs no complete command, and the arguments
            // after it are not checked.
            return o;
        } else if (a == "--version") {
            o.version = true;
            return o;
        } else if (a == "--data") {
            o.data = value();
            o.data_given = !o.data.empty();
            host_option = false;
        } else if (a == "--plugin") {
            o.plugin = value();
        } else if (a == "--host") {
            o.host = value();
        } else if (a == "--unattended") {
            o.unattended = true;
        } else if (a == "--keys") {
            o.keys = value();
        } else if (a == "--set") {
            std::string s = value();
            // The first '=' splits, so "A=B=C" sets A to "B=C". "A=" gives an empty value, while
            // "=B" has no name and is refused.
            auto eq = s.find('=');
            if (eq == std::string::npos || eq == 0)
                Fail("--set needs NAME=VALUE, not '" + s + "'");
            o.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--fail") {
            o.failures.push_back(value());
        } else if (a == "--kill") {
            o.kills.push_back(value());
        } else if (a == "--dry-run") {
            o.dry_run = true;
        } else if (a == "--threshold") {
            o.threshold = NumberArgument(value(), 1, 100000, "--threshold needs a percentage");
        } else if (a == "--lock-wait") {
            o.lock_wait = NumberArgument(value(), 0, kLongestLockWait, "--lock-wait needs seconds");
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and goes to rest like any word.
            Fail("unknown option " + a + " (see --help)");
        } else {
            rest.push_back(a);
            host_option = false;
        }
        // Lists each option once, in the order first given; a still names the option here although
        // value() has moved i.
        if (host_option && std::find(o.host_options.begin(), o.host_options.end(), a) == o.host_options.end())
            o.host_options.push_back(a);
    }
    // Must come before the checks below, which use the kind and the command it sets.
    ParseCommand(o, rest);
    // init starts no host: an option for the host would be ignored silently.
    if (o.kind == CommandKind::kInit && !o.host_options.empty())
        Fail("init takes no " + o.host_options.front() + " (it makes the data directory and starts no host)");
    if (o.dry_run && o.command != "run")
        Fail("--dry-run goes with run N only");
    // Searches the arguments because o.threshold cannot tell a given 50 from the default. For init
    // the earlier check speaks first, as --threshold is among the host options.
    if (std::find(args.begin(), args.end(), "--threshold") != args.end() && o.kind != CommandKind::kCheck)
        Fail("--threshold goes with check only");
    return o;
}

}  // namespace glavro
