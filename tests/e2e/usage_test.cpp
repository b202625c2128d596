// glavro.exe's command line: usage and host errors exit 2 with one line.
#include <gtest/gtest.h>

#include "glavro_run.h"

namespace {

TEST(GlavroUsage, ErrorsExitTwoWithOneLineReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{}, "no command given"},
        {{"dance"}, "unknown command 'dance'"},
        {{"run"}, "run needs the number of a menu item"},
        {{"run", "x"}, "run needs a menu item number from 1 to 8"},
        {{"--set", "bad", "menu"}, "--set needs NAME=VALUE"},
        {{"--set", "colour=red", "menu"}, "unknown setting 'colour'"},
        {{"--set", "interface-level=abc", "menu"}, "needs a number"},
        {{"--fail", "no_such:1", "menu"}, "unknown service 'no_such'"},
        {{"--plugin", "Z:\\nowhere\\x.dll", "menu"}, "cannot load the plug-in"},
        {{"--bogus", "menu"}, "unknown option --bogus"},
    };
    for (auto& c : cases) {
        auto dir = testpaths::FreshDir("usage");
        GlavroRun r = RunGlavro(dir, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(GlavroUsage, HelpNamesEveryCommandAndSetting) {
    auto dir = testpaths::FreshDir("help");
    GlavroRun r = RunGlavro(dir, {"--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* word : {"init", "menu", "option", "unregister", "run N", "--unattended", "--keys",
                             "interface-level", "handshake", "handshake-reasons", "record-length.T", "--fail"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
