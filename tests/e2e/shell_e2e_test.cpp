//===- shell_e2e_test.cpp - The shell as a person sees it -----------------===//
//
// The plug-in on the stand-in host as a person sees it: menu, notice,
// option, load-failure reports, unregister, menu commands, the log.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "glavro_run.h"

namespace {

// Gives the path to pass to --host when a test needs a different host library: Variant("lacks3")
// is variants/lacks3/GLAVRO.dll under BinDir().
std::string Variant(const std::string& name) {
    return (testpaths::BinDir() / "variants" / name / "GLAVRO.dll").string();
}

TEST(PluginOnHost, MenuOnANewDataDirectory) {
    auto dir = FreshShop("menu");
    GlavroRun r = RunGlavro(dir, {"menu"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Matched as one string, so the order, spacing, keys and ids are all pinned together. The ids
    // run on from the menu's own: item n has 31043 + n, so item 3 has 31046.
    EXPECT_TRUE(Has(r.transcript,
                    "[menu 31043] \" Velmoran \"\n"
                    "  1. ~1~ Konfiguracja   [key 1, id 31044]\n"
                    "  2. ~2~ Import cen do magazynów   [key 2, id 31045]\n"
                    "  3. ~3~ Import cenników specjalnych   [key 3, id 31046]\n"))
        << r.transcript;
    EXPECT_TRUE(Has(r.transcript,
                    "Zainstalowano wtyczkę do programu:\nVELMORAN\n- Zmiana cen w magazynie\n- "
                    "Wczytanie cenników"))
        << r.transcript;
    // For this command, standard output and the transcript must be the same text, byte for byte.
    EXPECT_EQ(r.out, r.transcript);
    EXPECT_FALSE(Has(r.transcript, "memory leak")) << r.transcript;
    EXPECT_FALSE(Has(r.transcript, "not provided yet")) << r.transcript;
}

// The three runs share one directory and must stay in this order: the first saves the tick in the
// ini file, the second finds it there, and the third asks for the dialog outright, which the saved
// tick must not suppress.
TEST(PluginOnHost, TickedNoticeStaysAwayAndOptionStillShowsIt) {
    auto dir = FreshShop("notice");
    // The key file lies beside the data directory, not in it, so the shop holds nothing that the
    // test itself added.
    auto keys = dir.parent_path() / (dir.filename().string() + "-keys.txt");
    // Space sets the tick, which the Pytaj=1 check below confirms, and Enter closes the dialog.
    testpaths::WriteFile(keys, "Space\nEnter\n");
    GlavroRun first = RunGlavro(dir, {"--keys", keys.string(), "menu"});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_TRUE(Has(testpaths::ReadFile(dir / "VelmoranCenniki.ini"), "Pytaj=1"));

    GlavroRun again = RunGlavro(dir, {"menu"});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_FALSE(Has(again.out, "Zainstalowano")) << again.out;
    EXPECT_FALSE(Has(again.out, "[dialog 1668]")) << again.out;

    GlavroRun option = RunGlavro(dir, {"option"});
    EXPECT_EQ(option.exit_code, 0);
    EXPECT_TRUE(Has(option.out, "[dialog 1668]")) << option.out;
    EXPECT_TRUE(Has(option.out, "option (30010) answered 0")) << option.out;
}

// Each case spoils the load in its own way, yet all must end alike: exit status 1, the STOP
// window, the callback line and no menu.
TEST(PluginOnHost, HostsThatDoNotFitGetTheReport) {
    struct Case {
        std::vector<std::string> args;
        // A part of the report that only fits its case. A record length set to 2036 shows up in
        // the last column beside 2034, while one set to 0 is reported as "brak" instead of a
        // number. One missing service takes the singular wording, several take the plural with a
        // list.
        std::string text;
    } cases[] = {
        {{"--set", "interface-level=111", "menu"},
         "Moduł \"VelmoranCenniki.dll\" i program występują w różnych wersjach!"},
        {{"--set", "handshake=1", "--set", "handshake-reasons=Brak licencji", "menu"}, "Brak licencji"},
        {{"--set", "record-length.319=2036", "--set", "record-length.49=0", "menu"},
         "{tp25p40}Prom\t2034\t2036\n{tp25p40}k9\t1024\tbrak\n"},
        // Missing services come first in the report of a refused registration.
        {{"--host", Variant("lacks3"), "--set", "interface-level=111", "menu"},
         "funkcje o numerach 32300, 52015, 52028 z modułu głównego,\njednak moduł główny ich nie posiada."},
        {{"--host", Variant("lacks1"), "--set", "handshake=1", "option"},
         "funkcję o numerze 52599 z modułu głównego,\njednak moduł główny jej nie posiada."},
    };
    for (auto& c : cases) {
        auto dir = FreshShop("refused");
        GlavroRun r = RunGlavro(dir, c.args);
        EXPECT_EQ(r.exit_code, 1) << c.text << r.err;
        EXPECT_TRUE(Has(r.transcript, "[message window 15000, 61441, 28206] STOP!!!")) << r.transcript;
        EXPECT_TRUE(Has(r.transcript, c.text)) << r.transcript;
        EXPECT_TRUE(Has(r.transcript, "[host] callback(1, -1)")) << r.transcript;
        EXPECT_FALSE(Has(r.transcript, "[menu 31043]")) << r.transcript;
    }
}

TEST(PluginOnHost, MissingServicesAnswerFailureInsteadOfCrashing) {
    // This host lacks message_box among others; the registration checks pass,
    // so the plug-in loads and its message simply is not shown.
    auto dir = FreshShop("lacking");
    // The same variant is refused in the test above only because that case also sets
    // interface-level; without the setting it loads.
    GlavroRun r = RunGlavro(dir, {"--host", Variant("lacks3"), "run", "2"});
    EXPECT_EQ(r.exit_code, GlavroRun::kNotStarted) << r.err;  // not configured
    EXPECT_TRUE(Has(r.transcript, "[menu 31043]")) << r.transcript;
    // Shows that the command ran and returned. Without this, the missing message box below would
    // also fit a run that never reached the item.
    EXPECT_TRUE(Has(r.transcript, "menu item 2 answered 0")) << r.transcript;
    EXPECT_FALSE(Has(r.transcript, "[message box")) << r.transcript;
}

TEST(PluginOnHost, UnregisterRemovesTheMenu) {
    auto dir = FreshShop("unregister");
    GlavroRun r = RunGlavro(dir, {"unregister"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Has(r.transcript, "menu 31043 removed")) << r.transcript;
    EXPECT_TRUE(Has(r.transcript, "30001 without a callback answered 0")) << r.transcript;
}

TEST(PluginOnHost, MenuCommandsAttendedAndUnattended) {
    auto dir = FreshShop("run");
    // Not configured: the imports could not start.
    GlavroRun r = RunGlavro(dir, {"run", "2"});
    // The failure shows in the exit status only; the menu item itself still answers 0.
    EXPECT_EQ(r.exit_code, GlavroRun::kNotStarted) << r.err;
    EXPECT_TRUE(Has(r.transcript, "[host] menu item 2 chosen")) << r.transcript;
    EXPECT_TRUE(Has(r.transcript, "[message box, kind 1] Uwaga")) << r.transcript;
    EXPECT_TRUE(Has(r.transcript, "menu item 2 answered 0")) << r.transcript;

    // The fixed date and time make the start of the log predictable, and --unattended must keep
    // the message box away.
    GlavroRun u = RunGlavro(dir, {"--unattended", "--set", "date=20261218", "--set", "time=08:00:00", "run", "3"});
    EXPECT_EQ(u.exit_code, GlavroRun::kNotStarted) << u.err;
    EXPECT_FALSE(Has(u.transcript, "[message box")) << u.transcript;
    std::string log = testpaths::ReadFile(dir / "VelmoranCenniki.log");
    // rfind from position 0 can match only at the very start, so this is a "starts with" test. The
    // attended run before must therefore not have left an entry of its own at the head of the log.
    EXPECT_EQ(log.rfind("20261218-08:00:00 ", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");

    // 4 is the first number past the menu's three items. It must be turned down before anything is
    // chosen, with status 2 instead of kNotStarted.
    GlavroRun none = RunGlavro(dir, {"run", "4"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_TRUE(Has(none.transcript, "[host] the menu has no item 4 (its items: 1, 2, 3)\n")) << none.transcript;
    EXPECT_FALSE(Has(none.transcript, "[host] menu item 4 chosen")) << none.transcript;
}

// A failed service must cost only its own effect: without menu_register the notice still appears,
// and without host_dialog the menu still does.
TEST(PluginOnHost, InjectedFailuresReachThePlugin) {
    struct Case {
        std::vector<std::string> args;
        std::string absent;   // what the failed service would have shown
        std::string present;  // what still happens
    } cases[] = {
        {{"--fail", "menu_register", "menu"}, "[menu 31043]", "Zainstalowano"},
        {{"--fail", "host_dialog", "menu"}, "[dialog 1668]", "[menu 31043]"},
        // Every call from the first on: the count cannot overflow.
        {{"--fail", "host_dialog:1:2147483647", "menu"}, "[dialog 1668]", "[menu 31043]"},
        {{"--fail", "message_box:1", "run", "1"}, "[message box", "menu item 1 answered 0"},
    };
    for (auto& c : cases) {
        auto dir = FreshShop("fail");
        GlavroRun r = RunGlavro(dir, c.args);
        // A failed service does not change the exit status, not even when the message box of item
        // 1 cannot be shown.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(Has(r.transcript, c.absent)) << r.transcript;
        EXPECT_TRUE(Has(r.transcript, c.present)) << r.transcript;
    }
}

TEST(PluginOnHost, InitMakesAnEmptyDataDirectory) {
    // FreshDir makes only the parent; "new" does not exist yet, so init has to create it.
    auto dir = testpaths::FreshDir("init") / "new";
    GlavroRun r = RunGlavro(dir, {"init"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // One small file is enough to make the directory count as used, whatever the first init left
    // there.
    testpaths::WriteFile(dir / "x", "y");
    GlavroRun again = RunGlavro(dir, {"init"});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_TRUE(Has(again.err, "is not empty"));
}

}  // namespace
