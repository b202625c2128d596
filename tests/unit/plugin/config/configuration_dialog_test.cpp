//===- configuration_dialog_test.cpp - Konfiguruj -------------------------===//
//
// The configuration command on the real host engine: what reaches the file
// on OK and what does not on Esc, the default directory, the event handler's
// answers to each event, and menu item 1 around it.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <filesystem>
#include <string>

#include "config/KonfiguracjaCennikow.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/mazovia.h"
#include "shell/Menu.h"
#include "unit/dialog_fixture.h"
#include "unit/table_files.h"
#include "unit/unpromised_answer.h"

namespace {

namespace fs = std::filesystem;
namespace dlg = sdk::dialog;

std::string Bytes(const KonfiguracjaCennikow& k) { return std::string(reinterpret_cast<const char*>(&k), sizeof k); }

// A record worth saving: a directory, flags of warehouses 1 and 7, and
// reserved bytes that must come back as they were.
KonfiguracjaCennikow Saved() {
    KonfiguracjaCennikow k{};
    std::strcpy(k.katalog, "C:\\ceny");
    k.magazyny[1] = 1;
    k.magazyny[7] = 5;
    for (std::size_t i = 0; i < sizeof k.rezerwa; ++i)
        k.rezerwa[i] = static_cast<std::uint8_t>(i * 7 + 1);
    k.rezerwaKoncowa[0] = 0xAB;
    k.rezerwaKoncowa[1] = 0xCD;
    return k;
}

class ConfigurationDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(2, "Hurtownia"),
                                           tables::Warehouse(7, "Magazyn zewn\x91trzny")});
    }
    fs::path File() const { return data_dir / "VelmoranCenniki.cnf"; }
    void WriteRecord(const KonfiguracjaCennikow& k) { testpaths::WriteFile(File(), Bytes(k)); }
    std::string FileBytes() const { return testpaths::ReadFile(File()); }
};

TEST_F(ConfigurationDialogTest, EscAfterChangesInBothDialogsLeavesTheFile) {
    const char* scripts[] = {
        "\"x\" F3 Space Down Space Enter F10 Space Tab \"2\" Tab \"12\" F12 Esc",
        "Delete F10 \"n\" Esc F3 End Space F12 Esc",
        "\"abc\" F10 Space",  // the keys run out in the nested dialog, then in the first
    };
    for (const char* keys : scripts) {
        SCOPED_TRACE(keys);
        WriteRecord(Saved());
        const std::string before = FileBytes();
        Keys(keys);
        CImpVelmoranCen o;
        EXPECT_EQ(o.Konfiguruj(), 1);
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(Transcript().find("Nie wskazano"), std::string::npos);
    }
}

TEST_F(ConfigurationDialogTest, OkWithAnEmptyDirectorySetsCreatesAndReportsTheDefault) {
    Keys("F12");
    CImpVelmoranCen o;
    EXPECT_EQ(o.Konfiguruj(), 0);
    const std::string katalog = std::string(testhost::Api().data_directory()) + "\\VelmoranCenniki\\";
    EXPECT_TRUE(fs::is_directory(data_dir / "VelmoranCenniki"));
    EXPECT_NE(Transcript().find(MessageBoxShown("Nie wskazano katalogu!\n\nProgram będzie odczytywał dane z "
                                                "katalogu:\n\xC2\xAB" +
                                                katalog + "\xC2\xBB")),
              std::string::npos)
        << Transcript();
    KonfiguracjaCennikow expected{};
    std::strcpy(expected.katalog, katalog.c_str());
    EXPECT_EQ(FileBytes(), Bytes(expected));
}

// A damaged directory in the file: the dialog offers the default, which is
// made only when it is saved; Esc leaves the file and makes nothing.
TEST_F(ConfigurationDialogTest, DefaultOfferedForADamagedDirectoryIsMadeWhenSaved) {
    const std::string katalog = std::string(testhost::Api().data_directory()) + "\\VelmoranCenniki\\";
    for (const char* keys : {"Esc", "F12"}) {
        SCOPED_TRACE(keys);
        fs::remove_all(data_dir / "VelmoranCenniki");
        KonfiguracjaCennikow damaged = Saved();
        std::strcpy(damaged.katalog, "ceny|x");
        WriteRecord(damaged);
        Keys(keys);
        CImpVelmoranCen o;
        const bool ok = std::string(keys) == "F12";
        EXPECT_EQ(o.Konfiguruj(), ok ? 0 : 1);
        EXPECT_EQ(fs::is_directory(data_dir / "VelmoranCenniki"), ok);
        KonfiguracjaCennikow expected = damaged;
        if (ok) {
            std::memset(expected.katalog, 0, sizeof expected.katalog);
            std::strcpy(expected.katalog, katalog.c_str());
        }
        EXPECT_EQ(FileBytes(), Bytes(expected));
        EXPECT_EQ(Transcript().find("Nie wskazano"), std::string::npos) << Transcript();
    }
}

TEST_F(ConfigurationDialogTest, OkSavesTheRecordAsEdited) {
    WriteRecord(Saved());
    Keys(
        "Backspace Backspace Backspace Backspace \"towary\" F3 Down Space Down Space Enter "
        "F10 Space Tab \"2\" Tab \"12\" Tab \"5\" F12 F12");
    CImpVelmoranCen o;
    EXPECT_EQ(o.Konfiguruj(), 0);
    KonfiguracjaCennikow expected = Saved();
    std::strcpy(expected.katalog, "C:\\towary");
    expected.magazyny[2] = 1;  // marked
    expected.magazyny[7] = 0;  // cleared
    expected.dopiszNowe = 1;
    expected.magNowych = 2;
    std::strcpy(expected.nazwaMagNowych, "Hurtownia");
    expected.grupaNowych = 12;
    expected.kategoriaNowych = 5;
    EXPECT_EQ(FileBytes(), Bytes(expected));
    EXPECT_EQ(Transcript().find("Nie wskazano"), std::string::npos) << "a directory was given";
}

TEST_F(ConfigurationDialogTest, ShownDialogBringsTheWarehouseButtonUpToDate) {
    WriteRecord(Saved());
    // Tab puts the focus on the button (kind 2): left to the engine, no list.
    Keys("Tab Esc");
    CImpVelmoranCen o;
    o.Konfiguruj();
    const std::string t = Transcript();
    // The row gives a blank of its gap for the «F3» marks.
    EXPECT_NE(t.find("\xC2\xBB Magazyny  [1, 7 "), std::string::npos) << t;
    EXPECT_EQ(t.find("[warehouses]"), std::string::npos) << t;
}

TEST_F(ConfigurationDialogTest, EventHandlerAnswers) {
    struct Case {
        int id, kind;
        int answer;
        bool list;     // the interactive selection shown
        bool refresh;  // the selection ran and a refresh was asked
    } cases[] = {
        {0x430E, 1, -2, true, true},
        {0x430E, -2, -2, true, true},
        {0x430E, 2, 0, false, false},
        {0x430F, 1, -2, false, true},
        {0x430F, 2, 0, false, false},
        {0x4102, -2, -2, false, true},
        {0x5001, -2, -2, false, true},
        {0x4102, 0, 0, false, false},
        {0x5001, 1, 0, false, false},
        {0x4400, 0, 0, false, false},
        {0x4400, 2, 0, false, false},
        {0x430E + 0x10000, 1, -2, true, true},
        {0x430E, 2 + 0x10000, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + ", kind " + std::to_string(c.kind));
        testhost::Api().clear_transcript();
        Keys("Enter");
        CImpVelmoranCen o;
        o.Konfiguracja.magazyny[2] = 1;
        EXPECT_EQ(o.ObsluzZdarzenie(c.id, c.kind), c.answer);
        const std::string t = Transcript();
        EXPECT_EQ(t.find("[warehouses] Magazyny") != std::string::npos, c.list) << t;
        // Outside a running dialog the refresh is only noted.
        EXPECT_EQ(t.find("dialog_refresh: no dialog is running") != std::string::npos, c.refresh) << t;
        EXPECT_EQ(o.Konfiguracja.magazyny[2], 1);
    }
}

TEST_F(ConfigurationDialogTest, F10OpensTheNewGoodsDialogOverItsBlock) {
    Keys("Space F12");
    CImpVelmoranCen o;
    std::memset(&o.Konfiguracja, 0x11, sizeof o.Konfiguracja);
    o.Konfiguracja.dopiszNowe = 0;
    const std::string before = Bytes(o.Konfiguracja);
    EXPECT_EQ(o.ObsluzZdarzenie(0x4400, 1), -2);
    EXPECT_NE(Transcript().find("[dialog 20082] Nowe towary"), std::string::npos);
    EXPECT_EQ(o.Konfiguracja.dopiszNowe, 1);
    const std::string after = Bytes(o.Konfiguracja);
    EXPECT_EQ(after.substr(0, 101), before.substr(0, 101));
    EXPECT_EQ(after.substr(126), before.substr(126));
}

TEST_F(ConfigurationDialogTest, DefaultThatCannotBeSetIsNotAnnounced) {
    // A data directory too long for the default: its own message, then the save.
    fs::path dluga = data_dir / std::string(120, 'd');
    fs::create_directories(dluga);
    ASSERT_EQ(testhost::Api().start(dluga.string().c_str()), nullptr);
    Set("quiet", "1");
    Keys("F12");
    CImpVelmoranCen o;
    EXPECT_EQ(o.Konfiguruj(), 0);
    EXPECT_NE(Transcript().find("Domyślny katalog cenników jest dłuższy niż 100 znaków!"), std::string::npos)
        << Transcript();
    EXPECT_EQ(Transcript().find("Nie wskazano"), std::string::npos) << Transcript();
    EXPECT_EQ(testpaths::ReadFile(dluga / "VelmoranCenniki.cnf"), std::string(828, '\0'));
}

TEST_F(ConfigurationDialogTest, SaveThatFailsStillEndsTheCommand) {
    WriteRecord(Saved());
    const std::string before = FileBytes();
    Keys("\"x\" F12");
    Fail("fopen_share:2");  // the read opens, the write does not
    CImpVelmoranCen o;
    EXPECT_EQ(o.Konfiguruj(), 0);
    EXPECT_NE(Transcript().find(MessageBoxShown("Nie można otworzyć pliku konfiguracji do zapisu!")), std::string::npos)
        << Transcript();
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(ConfigurationDialogTest, DialogTheHostCannotShowIsSaidAndSavesNothing) {
    const std::string konfiguracja =
        MessageBoxShown("Nie udało się wyświetlić okna \xC2\xABKonfiguracja\xC2\xBB: nic nie zostało zmienione!");
    const std::string nowe =
        MessageBoxShown("Nie udało się wyświetlić okna \xC2\xABNowe towary\xC2\xBB: nic nie zostało zmienione!");
    struct Case {
        const char* failure;
        const std::string& said;
        int answer;   // of Konfiguruj
        bool dialog;  // the configuration dialog was shown
    } cases[] = {
        // Without a binding the dialog is not run at all: no call-backs.
        {"dispatch_binding_create:1", konfiguracja, 1, false},
        {"run_dialog:1", konfiguracja, 1, false},
        // The nested dialog: the first goes on and saves what it holds.
        {"dispatch_binding_create:2", nowe, 0, true},
        {"run_dialog:2", nowe, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        testhost::Api().clear_transcript();
        WriteRecord(Saved());
        Keys("\"x\" F10 F12");
        Fail(c.failure);
        CImpVelmoranCen o;
        EXPECT_EQ(o.Konfiguruj(), c.answer);
        testhost::Api().clear_failures();
        const std::string t = Transcript();
        EXPECT_EQ(Occurrences(t, c.said), 1) << t;
        EXPECT_EQ(t.find("[dialog 20082]"), std::string::npos) << t;
        EXPECT_EQ(t.find("[dialog 20081]") != std::string::npos, c.dialog) << t;
        KonfiguracjaCennikow expected = Saved();
        if (c.answer == 0)
            std::strcat(expected.katalog, "x");
        EXPECT_EQ(FileBytes(), Bytes(expected));
        EXPECT_EQ(testhost::Api().heap_faults(), 0) << t;
    }
}

// The selection's answer is not promised, and the user's Esc is no
// failure: no message whatever it answers, the flags as it left them, and
// the dialog refreshed.
TEST_F(ConfigurationDialogTest, WarehouseSelectionSaysNothingWhateverItAnswers) {
    struct Case {
        int id;
        const char* keys;
        const char* failure;  // or null
    } cases[] = {
        {0x430E, "Enter", nullptr},
        {0x430F, "", nullptr},
        {0x430F, "", "select_warehouses:1"},
        {0x430E, "Esc", nullptr},
        {0x430E, "Enter", "select_warehouses:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.keys + " " + (c.failure ? c.failure : ""));
        testhost::Api().clear_transcript();
        Keys(c.keys);
        if (c.failure)
            Fail(c.failure);
        CImpVelmoranCen o;
        o.Konfiguracja.magazyny[2] = 1;
        EXPECT_EQ(o.ObsluzZdarzenie(c.id, 1), -2);
        testhost::Api().clear_failures();
        const std::string t = Transcript();
        EXPECT_EQ(Occurrences(t, "[message box"), 0) << t;
        EXPECT_NE(t.find("dialog_refresh"), std::string::npos) << t;
        EXPECT_EQ(o.Konfiguracja.magazyny[2], 1);
    }
}

// A host that does the work of a service and answers what the service does not promise:
// the work is used as ever.
TEST_F(ConfigurationDialogTest, AnswersNotPromisedAreNotActedOn) {
    {
        // The user's choice, whatever the selection answers.
        UnpromisedAnswer<select_warehouses> zero(0);
        Keys("Down Space Enter");
        CImpVelmoranCen o;
        EXPECT_EQ(o.ObsluzZdarzenie(0x430E, 1), -2);
        EXPECT_EQ(o.Konfiguracja.magazyny[2], 1);
        EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
    }
    {
        // A binding built, whatever its constructor answers; and the default
        // directory, whatever the appending answers.
        UnpromisedAnswer<dispatch_binding_create> binding(nullptr);
        UnpromisedAnswer<path_append> appended(nullptr);
        testhost::Api().clear_transcript();
        Keys("F12");
        CImpVelmoranCen o;
        EXPECT_EQ(o.Konfiguruj(), 0);
        EXPECT_NE(Transcript().find("[end of dialog 20081: 0x5001]"), std::string::npos) << Transcript();
        EXPECT_TRUE(fs::is_directory(data_dir / "VelmoranCenniki"));
        EXPECT_EQ(std::string(o.Konfiguracja.katalog),
                  std::string(testhost::Api().data_directory()) + "\\VelmoranCenniki\\");
    }
}

// --- menu item 1 ----------------------------------------------------------------

TEST_F(ConfigurationDialogTest, MenuItemHoldsTheHostBitOnlyWhenItWasClear) {
    struct Case {
        const char* flags;
        bool touched;
    } cases[] = {{"0x0001", true}, {"0x8000", false}, {"0x8004", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        testhost::Api().clear_transcript();
        Set("state-flags", c.flags);
        Keys("F12");
        EXPECT_EQ(UruchomKonfiguracje(), 0);
        const std::string t = Transcript();
        const auto set = t.find("state flags 0x8000 set");
        const auto dialog = t.find("[dialog 20081]");
        const auto cleared = t.find("state flags 0x8000 cleared");
        ASSERT_NE(dialog, std::string::npos) << t;
        if (c.touched) {
            EXPECT_LT(set, dialog) << t;
            EXPECT_LT(dialog, cleared) << t;
        } else {
            EXPECT_EQ(set, std::string::npos) << t;
            EXPECT_EQ(cleared, std::string::npos) << t;
        }
        EXPECT_EQ(host_state_flags(), std::strtoul(c.flags, nullptr, 0));
    }
}

TEST_F(ConfigurationDialogTest, TwoCommandsInARowStartFresh) {
    WriteRecord(Saved());
    // The first types a directory and leaves with Esc; the second must show the file's.
    Keys("Backspace Backspace Backspace Backspace \"inne\" Esc F12");
    EXPECT_EQ(UruchomKonfiguracje(), 0);
    EXPECT_EQ(UruchomKonfiguracje(), 0);
    const std::string t = Transcript();
    const auto second = t.find("[host] state flags 0x8000 set", t.find("[end of dialog 20081"));
    ASSERT_NE(second, std::string::npos) << t;
    EXPECT_NE(t.find(">C:\\ceny___", second), std::string::npos) << t;
    EXPECT_EQ(FileBytes(), Bytes(Saved())) << "OK saved what the second command read";
    testhost::Api().clear_transcript();
    testhost::Api().stop();
    EXPECT_EQ(Transcript().find("leak"), std::string::npos) << "every command object was destroyed\n" << Transcript();
}

}  // namespace
