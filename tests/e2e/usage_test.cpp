//===- usage_test.cpp - glavro.exe's command line -------------------------===//
//
// glavro.exe's command line: usage and host errors exit 2 with one line;
// numbers are decimal digits in their range; --help names every command,
// option and setting, the test bench's apart, and each command has its own.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "glavro_run.h"
#include "hostsim/core/settings.h"
#include "hostsim/shop/plugin_config.h"

namespace {

// The number cases cover what a lenient parser would let through: a leading space, a plus sign,
// trailing non-digits, and values too large for the type. For example 2147483648 is one more than
// a signed 32-bit integer holds, and 99999999999999999999 exceeds 64 bits.
TEST(GlavroUsage, ErrorsExitTwoWithOneLineReason) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected standard error, not the whole line, so a case may leave out the
        // tail that quotes the bad value.
        const char* reason;
    } cases[] = {
        {{}, "no command given"},
        {{"dance"}, "unknown command 'dance'"},
        {{"run"}, "run needs the number of a menu item"},
        {{"run", "x"}, "run needs a menu item number from 1 to 8"},
        {{"run", " 1"}, "run needs a menu item number from 1 to 8, not ' 1'"},
        {{"run", "+2"}, "run needs a menu item number from 1 to 8, not '+2'"},
        {{"run", "9"}, "run needs a menu item number from 1 to 8, not '9'"},
        {{"run", "99999999999999999999"}, "run needs a menu item number from 1 to 8"},
        {{"load-goods", " 1", "g.csv"}, "load-goods needs a warehouse number from 0 to 999, not ' 1'"},
        {{"dump", "goods", "+1"}, "dump goods needs a warehouse number from 0 to 999, not '+1'"},
        {{"--set", "bad", "menu"}, "--set needs NAME=VALUE"},
        {{"--set", "colour=red", "menu"}, "unknown setting 'colour'"},
        {{"--set", "interface-level=abc", "menu"}, "needs a number"},
        {{"--set", "interface-level=99999999999999999999", "menu"},
         "setting interface-level needs a number from 0 to 2147483647"},
        {{"--set", "warehouse=-1", "menu"}, "setting warehouse needs a number from 0 to 999"},
        {{"--fail", "no_such:1", "menu"}, "unknown service 'no_such'"},
        {{"--fail", "host_dialog:1:2147483648", "menu"}, "the count N in --fail host_dialog:1:2147483648"},
        {{"--fail", "host_dialog:0", "menu"}, "the call number K in --fail host_dialog:0"},
        {{"--plugin", "Z:\\nowhere\\x.dll", "menu"}, "cannot load the plug-in"},
        {{"--bogus", "menu"}, "unknown option --bogus"},
        {{"--lock-wait", "x", "menu"}, "--lock-wait needs seconds from 0 to 3600, not 'x'"},
        {{"--dry-run", "menu"}, "--dry-run goes with run N only"},
        {{"--dry-run", "dump", "journal"}, "--dry-run goes with run N only"},
        {{"config"}, "config needs show, or set and NAME=VALUE"},
        {{"config", "edit"}, "config needs show, or set and NAME=VALUE, not 'edit'"},
        {{"config", "set"}, "config set needs at least one NAME=VALUE"},
        {{"config", "show", "katalog"}, "config show takes no more arguments"},
        {{"--data"}, "--data needs a value"},
    };
    for (auto& c : cases) {
        // Each case gets its own shop, so nothing an earlier command line left behind can change
        // the result.
        auto dir = FreshShop("usage");
        GlavroRun r = RunGlavro(dir, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // Exactly one line break means the reason stands alone, with no usage text printed after
        // it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// init makes the directory and starts no host: an option for the host would
// go unused, so it is refused and nothing is made.
TEST(GlavroUsage, InitTakesNoOptionForTheHost) {
    // Options that take a value are given one, so the refusal cannot come from a missing value
    // instead of from init.
    const std::vector<std::string> options[] = {
        {"--set", "quiet=1"},     {"--fail", "copy_text"}, {"--unattended"},
        {"--keys", "k.txt"},      {"--dry-run"},           {"--plugin", "VelmoranCenniki.dll"},
        {"--host", "GLAVRO.dll"}, {"--lock-wait", "1"},
    };
    for (const auto& option : options) {
        // Only the parent is prepared; "new" does not exist yet, so finding it afterwards would
        // prove that init had made it.
        auto dir = testpaths::FreshDir("init-option") / "new";
        std::vector<std::string> args = option;
        // The command goes last, giving for example --set quiet=1 init.
        args.push_back("init");
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_EQ(r.exit_code, 2) << option[0];
        // The message names the option alone: option[0] is "--set", without the "quiet=1" that
        // follows it.
        EXPECT_NE(r.err.find("glavro: init takes no " + option[0]), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir)) << option[0];
    }
}

// init refuses a data directory that every later command would refuse as
// too long, before it makes anything; the longest one taken is made and used.
TEST(GlavroUsage, InitRefusesADataDirectoryTooLongForTheShop) {
    // This must agree with the 231 written out in the expected message below; change both
    // together.
    constexpr std::size_t kLongest = 231;
    namespace fs = std::filesystem;
    // With no buffer, GetFullPathNameW returns the size it needs including the terminating null,
    // so one is taken off: for "C:\a" it returns 5 and the length is 4. The full path is measured
    // because the limit is checked against that, not against a shorter relative form.
    auto full = [](const fs::path& p) { return GetFullPathNameW(p.c_str(), 0, nullptr, nullptr) - 1; };
    fs::path base = testpaths::FreshDir("init-long");
    // The 40 characters leave room for the fixed parts below base, such as "\231\parent" with its
    // 11, and for at least one component after them.
    if (full(base) + 40 > kLongest)
        GTEST_SKIP() << "the scratch folder " << Utf8(base) << " is too long for this test";
    // Below "parent": components of at most 200 characters up to exactly `length`.
    auto at = [&](std::size_t length) {
        // The length is part of the path, so every length has a tree of its own and one case
        // cannot leave directories in another's way.
        fs::path p = base / std::to_string(length) / "parent";
        while (full(p) < length)
            p /= std::string(std::min<std::size_t>(200, length - full(p) - 1), 'd');
        // The 1 taken off in the loop is for the separator. With a base of 60 characters and a
        // length of 231, the path up to "parent" has 71, so one component of 159 and its separator
        // fill the remaining 160. With a base of 40 and a length of 271, a component of 200 brings
        // 51 to 252, and a second one of 18 completes it.
        return p;
    };
    // The lengths are 232, 233 and 271: the first two just past the limit, the last well beyond
    // it.
    for (std::size_t length : {kLongest + 1, kLongest + 2, kLongest + 40}) {
        fs::path past = at(length);
        // Checks the helper itself; with a path of another length the boundary would not be
        // tested.
        ASSERT_EQ(full(past), length);
        GlavroRun r = RunGlavro(past, {"init"});
        EXPECT_EQ(r.exit_code, 2) << length;
        EXPECT_NE(r.err.find("is " + std::to_string(length) + " characters long, more than the 231 the host takes"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Looks at the topmost directory of this length's tree, so a partly created chain of
        // parents is noticed too.
        EXPECT_FALSE(fs::exists(base / std::to_string(length))) << "nothing is made, no parent either";
    }
    fs::path longest = at(kLongest);
    GlavroRun made = RunGlavro(longest, {"init"});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    // A second command has to accept the same directory and write its configuration there, which
    // shows that init's limit is not looser than that of later commands.
    GlavroRun used = RunGlavro(longest, {"config", "set", "magazyny=1"});
    EXPECT_EQ(used.exit_code, 0) << used.err;
}

// The general help and the testing help are fetched together because each setting is looked up in
// both.
TEST(GlavroUsage, HelpNamesEveryCommandAndSetting) {
    auto dir = FreshShop("help");
    GlavroRun r = RunGlavro(dir, {"--help"});
    GlavroRun testing = RunGlavro(dir, {"--help", "testing"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(testing.exit_code, 0);
    for (const char* word :
         {"init", "menu", "option", "unregister", "run N", "config show", "config set NAME=VALUE", "--data", "--plugin",
          "--host", "--unattended", "--keys", "--dry-run", "--lock-wait", "--set", "--help"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // Each setting in one of the two texts, never in both.
    for (const glavro::SettingInfo& s : glavro::kSettings) {
        // The four leading spaces and the value tie the match to a setting's own row, so a mention
        // of the name in running text does not count.
        const std::string line = "    " + std::string(s.name) + "=" + s.value;
        // Both sides are "not found" flags, and they must differ. The check fails when a setting
        // is in both texts and also when it is in neither, so a setting added to kSettings without
        // a help row is caught.
        EXPECT_NE(r.out.find(line) == std::string::npos, testing.out.find(line) == std::string::npos) << s.name;
    }
    // Plug-in settings belong in the general help. The space before the name keeps it from
    // matching as the tail of a longer word.
    for (const glavro::ConfigField& f : glavro::kConfigFields)
        EXPECT_NE(r.out.find(std::string(" ") + f.name), std::string::npos) << f.name;
    // One row a status, in one table.
    for (const char* status :
         {"\nexit statuses:\n  0   done\n", "\n  1   the plug-in refused the host", "\n  2   a usage error",
          "\n  3   the host's allocator", "\n  4   the host stopped", "\n  5   another host held the shop",
          "\n  6   an exception left a menu command", "\n  7   run 2, run 3: done, but something failed",
          "\n  8   run 2, run 3: could not start"})
        EXPECT_NE(r.out.find(status), std::string::npos) << status;
}

// Each word is checked in both directions: absent from the general help and present in the testing
// help. Moving an option between the texts therefore means moving it between the tests as well.
TEST(GlavroUsage, TestBenchOptionsOnlyInTheirOwnHelp) {
    auto dir = FreshShop("help-testing");
    GlavroRun r = RunGlavro(dir, {"--help"});
    GlavroRun testing = RunGlavro(dir, {"--help", "testing"});
    for (const char* word : {"--fail", "--kill", "guard-fault=", "record-length.T=", "call-counts=", "handshake=",
                             "interface-level=", "unlisted=", "state-flags=", "status 9"}) {
        EXPECT_EQ(r.out.find(word), std::string::npos) << word;
        EXPECT_NE(testing.out.find(word), std::string::npos) << word;
    }
    // The user's own text ends by saying where the rest is.
    const std::string pointer = "glavro.exe --help testing\n";
    // Stops the test when the output is shorter than the pointer; the unsigned subtraction in the
    // next check would otherwise wrap and substr would throw.
    ASSERT_GE(r.out.size(), pointer.size());
    EXPECT_EQ(r.out.substr(r.out.size() - pointer.size()), pointer);
}

TEST(GlavroUsage, EachCommandHasItsOwnHelp) {
    struct Case {
        const char* command;
        // The order matters: the first form is also the one expected in the usage line at the top
        // of the help.
        std::vector<std::string> forms;  // every form its help names, the first one first
    } cases[] = {
        {"init", {"init"}},
        {"menu", {"menu"}},
        {"option", {"option"}},
        {"unregister", {"unregister"}},
        {"run", {"run N", "HZC_ZMIANA", "--dry-run"}},
        {"load-warehouses", {"load-warehouses FILE", "number;name"}},
        {"load-goods", {"load-goods W FILE", "code;name;unit;vat;net;gross[;group[;category]]"}},
        {"load-codes", {"load-codes FILE", "code;warehouse;goods"}},
        {"dump", {"dump goods W", "dump journal", "dump price-list N"}},
        {"config", {"config show", "config set NAME=VALUE...", "magNowych"}},
    };
    auto dir = FreshShop("help-command");
    for (const Case& c : cases) {
        // Both word orders are tried, such as "run --help" and "--help run", and they have to meet
        // the same expectations.
        for (const auto& args :
             {std::vector<std::string>{c.command, "--help"}, std::vector<std::string>{"--help", c.command}}) {
            GlavroRun r = RunGlavro(dir, args);
            // Adds the two arguments to every failure reported below, since the checks themselves
            // do not say which command was run.
            SCOPED_TRACE(args[0] + " " + args[1]);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the output begins with the usage line.
            EXPECT_EQ(r.out.rfind("usage: glavro.exe [options] " + c.forms.front(), 0), 0u) << r.out;
            for (const std::string& form : c.forms)
                EXPECT_NE(r.out.find(form), std::string::npos) << form;
            // Its own help, not the whole list.
            for (const char* other : {"load-codes FILE", "unregister", "--lock-wait"}) {
                // A command's own first form may hold one of these words. The help of load-codes
                // is excused from "load-codes FILE" but still must not mention "unregister" or
                // "--lock-wait".
                if (c.forms.front().find(other) == std::string::npos) {
                    EXPECT_EQ(r.out.find(other), std::string::npos) << other;
                }
            }
        }
    }
}

TEST(GlavroUsage, AnUnknownCommandsHelpIsRefusedAsTheCommand) {
    auto dir = FreshShop("help-unknown");
    // The plain unknown command sets the standard: its status and error text are compared with
    // those of each help request instead of being written out again.
    GlavroRun command = RunGlavro(dir, {"dance"});
    EXPECT_EQ(command.exit_code, 2);
    // The third form puts an option with a value before the command and uses the short -h, so the
    // command has to be recognised behind other arguments.
    for (const auto& args : {std::vector<std::string>{"dance", "--help"}, std::vector<std::string>{"--help", "dance"},
                             std::vector<std::string>{"--data", "x", "dance", "-h"}}) {
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_EQ(r.exit_code, command.exit_code) << args[0];
        EXPECT_EQ(r.err, command.err) << args[0];
        // Nothing on standard output means that no help text was shown along with the refusal.
        EXPECT_EQ(r.out, "") << args[0];
    }
}

}  // namespace
