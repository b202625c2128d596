//===- shell_test.cpp - Entry points, load checks, menu -------------------===//
//
// Entry points, load checks and the load-failure report; the menu record;
// the "Pytaj" option; messages and the log.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"
#include "shell/Menu.h"
#include "shell/PunktyWejscia.h"
#include "unit/host_fixture.h"
#include "unit/unpromised_answer.h"

namespace {

// Puts the shell's globals back to their state before registration, since they outlive a single
// test. The list head and every node in WezlyRozmiarow are cleared together: a node left linked or
// marked as reported would carry one test's mismatch into the next.
void ForgetShellState() {
    ObslugaOpcji = nullptr;
    NiezgodneRekordy = nullptr;
    for (auto& w : WezlyRozmiarow) {
        w.nastepny = nullptr;
        w.zgloszony = 0;
    }
    BrakujaceCechy = 0;
    // Registration overwrites host_callback, with null in one test, so it is looked up again here.
    // MAKEINTRESOURCEA makes GetProcAddress search by ordinal instead of by name, and
    // GetModuleHandleA only finds a module that is already loaded in the process.
    host_callback = reinterpret_cast<HostCallback>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("GLAVRO"), MAKEINTRESOURCEA(sdk::kHostCallbackOrdinal))));
}

// Does nothing when called; the registration tests only need an address they can recognise in
// host_callback.
void DefaultCallback(int, int) {}

class ShellTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ForgetShellState();
    }
    // Mirrors SetUp: the globals are reset while the host fixture is still up, and only then does
    // the base class tear down.
    void TearDown() override {
        ForgetShellState();
        HostTest::TearDown();
    }
    // The transcript is emptied first, so the returned text holds only what RaportujBladLadowania
    // caused and not the output of earlier steps in the same test.
    std::string Report() {
        testhost::Api().clear_transcript();
        RaportujBladLadowania();
        return Transcript();
    }
    std::string Bytes(const std::string& name) { return testpaths::ReadFile(data_dir / name); }
};

// --- registration and the load checks --------------------------------------

TEST_F(ShellTest, RegistrationRefusedForEachReason) {
    // Each row changes at most one setting from a host that is accepted, so a refusal can only
    // come from that setting. Levels 111 and 113 lie on either side of the accepted 112, which
    // shows that a newer host is refused as well as an older one.
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        int answer;
    } cases[] = {
        {{}, 0},
        {{{"handshake", "7"}}, -1},
        {{{"interface-level", "111"}}, -1},
        {{{"interface-level", "113"}}, -1},
        {{{"record-length.319", "2036"}}, -1},
        {{{"record-length.320", "0"}}, -1},
        {{{"record-length.49", "1000"}}, -1},
    };
    for (auto& c : cases) {
        // Mismatched record sizes stay listed even after the sizes agree again, so without this
        // reset a refusal in one row could leak into the next.
        ForgetShellState();
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        for (auto& [n, v] : c.settings)
            Set(n, v);
        // The filler shows where the copy stops: 54 characters and the terminating zero take bytes
        // 0 to 54, and byte 55 must still be 'x'.
        char opis[64];
        std::memset(opis, 'x', sizeof opis);
        EXPECT_EQ(RejestrujWtyczke(DefaultCallback, opis), c.answer);
        // The description is copied whatever the checks decide.
        EXPECT_EQ(std::memcmp(opis, OpisWtyczki.data(), 55), 0);
        EXPECT_EQ(opis[55], 'x');
        // The callback is stored even when the answer is -1. The load-failure report also reaches
        // the host through a callback, so a refused plug-in still needs one.
        EXPECT_EQ(reinterpret_cast<void*>(host_callback), reinterpret_cast<void*>(&DefaultCallback));
        // Only an accepted registration leaves the options entry usable; after a refusal it
        // answers kBrakObslugiOpcji.
        if (c.answer == 0)
            EXPECT_EQ(OpcjeWtyczki(0), 0u);
        else
            EXPECT_EQ(OpcjeWtyczki(0), kBrakObslugiOpcji);
    }
}

// A null buffer skips the description and nothing else: the answer still follows the checks. There
// is no restart between the two calls, so a refused interface level must not be remembered once
// the host reports 112.
TEST_F(ShellTest, RegistrationWithoutBufferRunsTheChecks) {
    Set("interface-level", "111");
    EXPECT_EQ(RejestrujWtyczke(DefaultCallback, nullptr), -1);
    Set("interface-level", "112");
    EXPECT_EQ(RejestrujWtyczke(DefaultCallback, nullptr), 0);
}

// A null callback is answered with 0 and takes menu 31043 away, the id stored in MenuWtyczki. No
// options handler is installed on this path.
TEST_F(ShellTest, NoCallbackRemovesTheMenuOnly) {
    EXPECT_EQ(RejestrujWtyczke(nullptr, nullptr), 0);
    EXPECT_NE(Transcript().find("menu 31043 removed"), std::string::npos) << Transcript();
    EXPECT_EQ(ObslugaOpcji, nullptr);
}

// The answer is the length of the accumulated list, not the number of mismatches found by that
// call. Two bad sizes give 2 on both runs; after the restart only record 320 is wrong, yet the
// answer is 3. Nodes stand in the order they were found, so 319 (Prom) comes before 49 (k9), and
// 320 (Prom_dok) goes last.
TEST_F(ShellTest, RecordSizeListGrowsOncePerNode) {
    Set("record-length.319", "2036");
    Set("record-length.49", "0");
    EXPECT_EQ(SprawdzRozmiaryRekordow(), 2);
    EXPECT_EQ(SprawdzRozmiaryRekordow(), 2);
    ASSERT_NE(NiezgodneRekordy, nullptr);
    EXPECT_STREQ(NiezgodneRekordy->nazwa, "Prom");
    ASSERT_NE(NiezgodneRekordy->nastepny, nullptr);
    EXPECT_STREQ(NiezgodneRekordy->nastepny->nazwa, "k9");
    EXPECT_EQ(NiezgodneRekordy->nastepny->nastepny, nullptr);
    // Sizes that agree later leave the nodes in the list; a new mismatch is appended.
    ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
    Set("quiet", "1");
    Set("record-length.320", "1");
    EXPECT_EQ(SprawdzRozmiaryRekordow(), 3);
    EXPECT_STREQ(NiezgodneRekordy->nastepny->nastepny->nazwa, "Prom_dok");
}

// --- the load-failure report -----------------------------------------------

TEST_F(ShellTest, RecordSizeReportRows) {
    Set("record-length.319", "2036");
    Set("record-length.49", "0");
    // This call must come first, because it fills the list that OpiszNiezgodneRekordy then prints.
    EXPECT_EQ(SprawdzZgodnosc(), -1);
    char bufor[kRozmiarRaportu];
    EXPECT_EQ(OpiszNiezgodneRekordy(bufor), -1);
    // Each row gives the table name, the plug-in's size and the host's size: Prom shows 2034
    // against the 2036 set above. A host size of 0 is printed as "brak" rather than as a number,
    // as the k9 row shows.
    std::string expected = std::string(sdk::mazovia("Rozmiary rekordów niektórych tabel nie zgadzają się\nmiędzy "
                                                    "programem a wtyczką '")) +
                           OpisWtyczki.data() + sdk::mazovia("' (moduł 'unit_tests.exe'):").c_str() +
                           "\n\n\x01tl18l33\x01TABELA\tWE "
                           "WTYCZCE\tW PROGRAMIE\n\x01tp25p40\x01Prom\t2034\t2036\n\x01tp25p40\x01k9\t1024\tbrak\n" +
                           std::string(sdk::mazovia("\nModuł \x02unit_tests.exe\x01\nNIE zostanie załadowany!"));
    EXPECT_EQ(std::string(bufor), expected);
    std::string shown = Report();
    EXPECT_NE(shown.find("[message window 15000, 61441, 28206] STOP!!!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[host] callback(1, -1)"), std::string::npos) << shown;
}

TEST_F(ShellTest, ReportTextForEachReason) {
    const std::string modul = "unit_tests.exe";
    // One row for each kind of text: the general one when no specific reason is found, the version
    // text for a wrong interface level, and the host's own reason, shown unchanged, when the
    // handshake supplies one.
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        std::string expected;  // the message window's text, UTF-8
    } cases[] = {
        {{}, "Moduł \"" + modul + "\" nie został poprawnie zainicjowany,\nwięc NIE BĘDZIE AKTYWNY!"},
        {{{"interface-level", "111"}},
         "Moduł \"" + modul +
             "\" i program występują w różnych wersjach!\n\nZostał zakualizowany tylko program "
             "albo tylko moduł,\na nie oba jednocześnie! Aby naprawić tę sytuację\nzainstaluj aktualizację programu "
             "wraz z modułem \"" +
             modul + "\".\n\nMODUŁ NIE ZOSTANIE ZAŁADOWANY!!!\n"},
        {{{"handshake", "3"}, {"handshake-reasons", "Licencja wygasła"}}, "Licencja wygasła"},
    };
    for (auto& c : cases) {
        ForgetShellState();
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        // The expected texts are UTF-8 like the transcript, but the host hands out Mazovia, so the
        // one value with a Polish letter is converted before it is set. The other values are plain
        // ASCII and need no conversion.
        for (auto& [n, v] : c.settings)
            Set(n, v == "Licencja wygasła" ? std::string(sdk::mazovia("Licencja wygasła")) : v);
        std::string shown = Report();
        std::string head = "[message window 15000, 61441, 28206] STOP!!!\n";
        auto at = shown.find(head);
        ASSERT_NE(at, std::string::npos) << shown;
        // The 24 extra bytes are the newline and the 23 characters of the end marker. Including
        // them proves that nothing follows the expected text in the window.
        EXPECT_EQ(shown.substr(at + head.size(), c.expected.size() + 24), c.expected + "\n[end of message window]")
            << shown;
    }
}

// Two reasons hold at once here, and only the missing features may be reported. The word
// "wersjach" occurs in the version text, so its absence shows that text was left out. The features
// word is printed with all eight hex digits.
TEST_F(ShellTest, FeaturesWordComesFirstWhenSet) {
    BrakujaceCechy = 0x0000ABCD;
    Set("interface-level", "111");
    std::string shown = Report();
    EXPECT_NE(shown.find("Program nie obsługuje cech 0x0000ABCD,\nktóre są niezbędne dla modułu 'VELMORAN\n- "
                         "Zmiana cen w magazynie\n- Wczytanie cenników'."),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("wersjach"), std::string::npos);
}

class MissingServicesTest : public ShellTest {
protected:
    // Only the format string is converted to Mazovia; lista is inserted as it stands, so a caller
    // whose list has Polish letters must convert it first. The pronoun is "jej" for one missing
    // function and "ich" for several.
    std::string Expected(const std::string& lista, const char* zaimek) {
        char bufor[kRozmiarRaportu];
        std::snprintf(bufor, sizeof bufor,
                      sdk::mazovia("Wtyczka \"%s\" potrzebuje zaimportować\n%s z modułu głównego,\njednak moduł "
                                   "główny %s nie posiada. Aby naprawić tę sytuację\nzainstaluj aktualizację "
                                   "programu oraz wtyczki.\n\nWTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n"),
                      OpisWtyczki.data(), lista.c_str(), zaimek);
        return bufor;
    }
};

TEST_F(MissingServicesTest, OneMissingSaysJej) {
    UseVariant("lacks1");
    char bufor[kRozmiarRaportu];
    EXPECT_EQ(OpiszBrakujaceFunkcje(bufor), 1);
    // A single missing function uses the singular wording, whose "funkcję" has a Polish letter,
    // hence the conversion. The plural wording in the tests below is pure ASCII.
    EXPECT_EQ(std::string(bufor), Expected(sdk::mazovia("funkcję o numerze 52599").c_str(), "jej"));
    EXPECT_NE(Report().find("STOP!!!"), std::string::npos);
}

TEST_F(MissingServicesTest, ThreeMissingAreListedAscending) {
    UseVariant("lacks3");
    char bufor[kRozmiarRaportu];
    EXPECT_EQ(OpiszBrakujaceFunkcje(bufor), 3);
    EXPECT_EQ(std::string(bufor), Expected("funkcje o numerach 32300, 52015, 52028", "ich"));
}

// The count and the list can differ: all 11 missing functions are counted, but only the eight that
// were recorded can be named.
TEST_F(MissingServicesTest, ElevenMissingListTheEightRecordedAscending) {
    UseVariant("lacks11");
    char bufor[kRozmiarRaportu];
    EXPECT_EQ(OpiszBrakujaceFunkcje(bufor), 11);
    EXPECT_EQ(std::string(bufor),
              Expected("funkcje o numerach 20953, 30005, 32300, 40519, 41611, 50800, 52154, 52599", "ich"));
    // Missing services come before every other reason.
    Set("interface-level", "111");
    std::string shown = Report();
    EXPECT_NE(shown.find("20953, 30005"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("wersjach"), std::string::npos);
}

TEST_F(MissingServicesTest, TwoMissingExampleOrder) {
    // The list is sorted: recorded 52081 then 30018 reads "30018, 52081".
    BrakujaceFunkcje = {2, {52081, 30018}};
    char bufor[kRozmiarRaportu];
    EXPECT_EQ(OpiszBrakujaceFunkcje(bufor), 2);
    EXPECT_EQ(std::string(bufor), Expected("funkcje o numerach 30018, 52081", "ich"));
    // ForgetShellState does not touch this record, so the test empties it itself. That also covers
    // the empty case: the answer is 0 and the buffer is overwritten with an empty string instead
    // of keeping the previous message.
    BrakujaceFunkcje = {};
    EXPECT_EQ(OpiszBrakujaceFunkcje(bufor), 0);
    EXPECT_STREQ(bufor, "");
}

// --- the menu record ---------------------------------------------------------

template <class T>
T At(const void* base, int offset) {
    // Copying with memcpy allows any offset: several pointers in the submenu record sit at offsets
    // such as 26 and 54, which are not multiples of four, so reading them through a cast pointer
    // would be a misaligned access.
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
    return v;
}

// Reads both records by raw offset instead of by field name, so a change in field order, size or
// packing fails here even though the plug-in's own code would still compile.
TEST(MenuRecord, BytesAsTheHostReadsThem) {
    const auto* m = reinterpret_cast<const unsigned char*>(&MenuWtyczki);
    const unsigned char head[4] = {0x00, 0x00, 0xAB, 0x40};
    EXPECT_EQ(std::memcmp(m, head, 4), 0);
    EXPECT_STREQ(At<const char*>(m, 4), " Velmoran ");
    EXPECT_EQ(At<std::uint16_t>(m, 8), 31043);
    EXPECT_EQ(At<std::uint16_t>(m, 10), 0);
    EXPECT_EQ(At<std::uint32_t>(m, 12), 0xFFFFFFFFu);
    const auto* s = At<const unsigned char*>(m, 16);
    // Asserted rather than expected, because everything below reads through this pointer.
    ASSERT_EQ(s, reinterpret_cast<const unsigned char*>(&PodmenuWtyczki));

    // With four-byte pointers, the checks below cover bytes 0 to 59 without a gap: these words,
    // the zero bytes, and the four pointers at 26, 30, 50 and 54.
    struct Word {
        int offset;
        std::uint16_t value;
    } words[] = {{0, 0}, {2, 3}, {12, 0}, {14, 7}, {16, 0}, {18, 7}, {58, 0}};
    for (auto w : words)
        EXPECT_EQ(At<std::uint16_t>(s, w.offset), w.value) << w.offset;
    for (int zero : {4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23, 24, 25})
        EXPECT_EQ(s[zero], 0) << zero;
    for (int zero = 34; zero < 50; ++zero)
        EXPECT_EQ(s[zero], 0) << zero;

    // Four parallel arrays share one index per menu item, so inserting or moving an item means
    // changing all four in step.
    auto texts = At<const char* const*>(s, 26);
    auto handlers = At<ObslugaPozycji const*>(s, 30);
    auto keys = At<const char*>(s, 50);
    auto ids = At<const std::uint16_t*>(s, 54);
    EXPECT_STREQ(texts[0], "~1~ Konfiguracja");
    // The accented letter is the single byte F3, its Windows-1250 code, whereas the plug-in
    // description below uses the Mazovia code A2 for the same letter.
    EXPECT_STREQ(texts[1], "~2~ Import cen do magazyn\xF3w");
    EXPECT_STREQ(texts[2], "~3~ Import cennik\xF3w specjalnych");
    EXPECT_EQ(handlers[0], &UruchomKonfiguracje);
    EXPECT_EQ(handlers[1], &ImportujCenyDoMagazynow);
    EXPECT_EQ(handlers[2], &ImportujCennikiSpecjalne);
    const char hot[3] = {'1', '2', '3'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i], hot[i]);
        // Command ids follow on from the menu's own id 31043, giving 31044, 31045 and 31046.
        EXPECT_EQ(ids[i], 31044 + i);
    }
    // Unused slots 3 to 7 must be zero in every array, so each array needs at least eight entries.
    for (int i = 3; i < 8; ++i) {
        EXPECT_EQ(texts[i], nullptr);
        EXPECT_EQ(handlers[i], nullptr);
        EXPECT_EQ(keys[i], 0);
        EXPECT_EQ(ids[i], 0);
    }
}

// The registration test copies 55 bytes on the strength of this length, 54 characters plus the
// terminating zero. In UTF-8 the accented letter would take two bytes and break both tests.
TEST(MenuRecord, DescriptionIsFiftyFourMazoviaCharacters) {
    EXPECT_EQ(std::strlen(OpisWtyczki.data()), 54u);
    EXPECT_EQ(std::string(OpisWtyczki.data()), "VELMORAN\n- Zmiana cen w magazynie\n- Wczytanie cennik\xA2w");
}

// --- command handlers ----------------------------------------------------------

TEST_F(ShellTest, CommandHoldsTheHostBitOnlyWhenItWasClear) {
    // A command sets bit 0x8000 around its work and clears it only if it set it itself. From
    // 0x0001 the flags go to 0x8001 and back; from 0x8001 they are left alone, so an outer holder
    // of the bit does not lose it.
    struct Case {
        const char* flags;
        bool touched;
    } cases[] = {{"0", true}, {"0x0001", true}, {"0x8000", false}, {"0x8001", false}};
    for (auto& c : cases) {
        for (auto handler : {&UruchomKonfiguracje, &ImportujCenyDoMagazynow, &ImportujCennikiSpecjalne}) {
            ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
            Set("quiet", "1");
            Set("state-flags", c.flags);
            EXPECT_EQ(handler(), 0);
            std::string t = Transcript();
            auto set = t.find("state flags 0x8000 set");
            auto cleared = t.find("state flags 0x8000 cleared");
            auto shown = t.find("[message box");
            if (c.touched) {
                ASSERT_NE(set, std::string::npos) << t;
                ASSERT_NE(cleared, std::string::npos) << t;
                // The bit must be set before the box appears and cleared after it. If no box was
                // shown, find returns npos, the largest value, and the second comparison fails.
                EXPECT_LT(set, shown);
                EXPECT_LT(shown, cleared);
            } else {
                EXPECT_EQ(set, std::string::npos) << t;
                EXPECT_EQ(cleared, std::string::npos) << t;
            }
            EXPECT_EQ(host_state_flags(), std::strtoul(c.flags, nullptr, 0));
        }
    }
}

TEST_F(ShellTest, CommandWhoseObjectTheHostDidNotConstructRunsNotAndIsSaid) {
    const std::string said =
        MessageBoxShown("Program nie przygotował polecenia wtyczki: polecenie nie zostało wykonane!");
    for (auto handler : {&UruchomKonfiguracje, &ImportujCenyDoMagazynow, &ImportujCennikiSpecjalne}) {
        testhost::Api().clear_transcript();
        // Makes the host's dialog constructor fail on its first call, so the handler has no object
        // to run. It still answers 0, and the message box is the only sign of the failure.
        Fail("wdialog_constructor:1");
        EXPECT_EQ(handler(), 0);
        testhost::Api().clear_failures();
        const std::string t = Transcript();
        EXPECT_EQ(Occurrences(t, "[message box"), 1) << t;
        EXPECT_NE(t.find(said), std::string::npos) << t;
        // Not run: no state bit, no configuration read; and the base that
        // was not made is not destroyed (a host fault).
        EXPECT_EQ(t.find("state flags"), std::string::npos) << t;
        EXPECT_EQ(testhost::Api().heap_faults(), 0) << t;
    }
    // Constructed, the same command runs.
    testhost::Api().clear_transcript();
    EXPECT_EQ(ImportujCenyDoMagazynow(), 0);
    EXPECT_EQ(Transcript().find(said), std::string::npos) << Transcript();
    EXPECT_NE(Transcript().find("state flags 0x8000 set"), std::string::npos) << Transcript();
}

// What the host answers for the menu is not promised: an answer of 0 is
// not taken for a refusal, and the notice follows as ever.
TEST_F(ShellTest, ActivationActsOnNoAnswerOfTheMenuRegistration) {
    enum Host { kFails, kTakesItAnswering0, kTakesIt };
    // Covers a failed registration, a successful one whose answer is replaced by 0, and a plain
    // success. All three must answer 0 and show dialog 1668 without a message box; only the
    // presence of the menu differs.
    for (Host host : {kFails, kTakesItAnswering0, kTakesIt}) {
        SCOPED_TRACE(host);
        testhost::Api().clear_transcript();
        if (host == kFails)
            Fail("menu_register:1");
        {
            // The optional creates the replaced answer for one of the three hosts only, and the
            // enclosing block ends its lifetime right after the activation call.
            std::optional<UnpromisedAnswer<menu_register>> zero;
            if (host == kTakesItAnswering0)
                zero.emplace(0);
            EXPECT_EQ(AktywujWtyczke(0), 0);
        }
        testhost::Api().clear_failures();
        const std::string t = Transcript();
        EXPECT_EQ(t.find("[message box"), std::string::npos) << t;
        EXPECT_NE(t.find("[dialog 1668]"), std::string::npos) << t;
        EXPECT_EQ(t.find("[menu 31043]") != std::string::npos, host != kFails) << t;
    }
}

// --- "Pytaj" -------------------------------------------------------------------

class PytajTest : public ShellTest {
protected:
    // Scripts the key presses for the dialogs that follow: the tokens go into a file and the
    // "keys" setting points the host at it.
    void Keys(const std::string& tokens) {
        auto path = data_dir / "keys.txt";
        testpaths::WriteFile(path, tokens);
        Set("keys", path.string());
    }
    std::string Ini() { return Bytes("VelmoranCenniki.ini"); }
    // Replaces the whole file, leaving only this section and key.
    void WriteIni(const std::string& value) {
        testpaths::WriteFile(data_dir / "VelmoranCenniki.ini", "[VelmoranCennik1]\r\nPytaj=" + value + "\r\n");
    }
};

// A value of 0 lets the installation notice appear and 1 suppresses it. With no file to read the
// notice is shown, and the state of the tick box is saved when it closes.
TEST_F(PytajTest, NoticeWithoutIniWritesTheValueTheDialogLeft) {
    PokazInformacjeOInstalacji();
    EXPECT_NE(Transcript().find("[dialog 1668]"), std::string::npos) << Transcript();
    EXPECT_NE(Transcript().find("Zainstalowano wtyczkę do programu:\nVELMORAN"), std::string::npos) << Transcript();
    EXPECT_NE(Ini().find("Pytaj=0"), std::string::npos) << Ini();
    // While the value stays 0 the notice comes again.
    testhost::Api().clear_transcript();
    PokazInformacjeOInstalacji();
    EXPECT_NE(Transcript().find("[dialog 1668]"), std::string::npos);
    // Ticking the box keeps it away from then on.
    Keys("Space\nEnter\n");
    PokazInformacjeOInstalacji();
    EXPECT_NE(Ini().find("Pytaj=1"), std::string::npos) << Ini();
    testhost::Api().clear_transcript();
    PokazInformacjeOInstalacji();
    EXPECT_EQ(Transcript().find("[dialog 1668]"), std::string::npos) << Transcript();
}

// The option opens the same dialog as the notice, but even when the value is 1, and without the
// "Zainstalowano" text. Closing it untouched leaves the file identical; Space then clears the tick
// and 1 becomes 0.
TEST_F(PytajTest, OptionWritesOnlyAChangedValue) {
    WriteIni("1");
    std::string before = Ini();
    EXPECT_EQ(PokazOpcjeWtyczki(0), 0);
    EXPECT_NE(Transcript().find("[dialog 1668]"), std::string::npos) << Transcript();
    EXPECT_EQ(Transcript().find("Zainstalowano"), std::string::npos);
    EXPECT_EQ(Ini(), before);
    Keys("Space\nEnter\n");
    EXPECT_EQ(PokazOpcjeWtyczki(0), 0);
    EXPECT_NE(Ini().find("Pytaj=0"), std::string::npos) << Ini();
}

// Text that is not a number reads as 0, so the notice appears, and closing it replaces "abc" with
// a proper 0.
TEST_F(PytajTest, UnreadableValueCountsAsZero) {
    WriteIni("abc");
    PokazInformacjeOInstalacji();
    EXPECT_NE(Transcript().find("[dialog 1668]"), std::string::npos);
    EXPECT_NE(Ini().find("Pytaj=0"), std::string::npos) << Ini();
}

// --- messages and the log -------------------------------------------------------

class MessagesTest : public ShellTest {};

// Messages are passed in as Mazovia and appear in the transcript as UTF-8. With a user present no
// log file may even be created.
TEST_F(MessagesTest, AttendedShowsABoxAndLogsNothing) {
    PokazKomunikat(sdk::mazovia("Zażółć gęślą jaźń\ndruga linia"));
    EXPECT_NE(Transcript().find("[message box, kind 1] Uwaga\nZażółć gęślą jaźń\ndruga linia\n[end of message box]"),
              std::string::npos)
        << Transcript();
    EXPECT_FALSE(std::filesystem::exists(data_dir / "VelmoranCenniki.log"));
}

TEST_F(MessagesTest, UnattendedWritesOneConvertedLogLine) {
    Set("unattended", "1");
    Set("date", "20261218");
    Set("time", "10:15:30");
    PokazKomunikat(sdk::mazovia("Błąd ąę\nżź"));
    EXPECT_EQ(Transcript().find("[message box"), std::string::npos);
    // Kind 3 is Windows-1250: ł B3, ą B9, ę EA, ż BF, ź 9F.
    EXPECT_EQ(Bytes("VelmoranCenniki.log"),
              "20261218-10:15:30 B\xB3\xB9"
              "d \xB9\xEA\n\xBF\x9F\r\n");
}

TEST_F(MessagesTest, OverlongLogLineIsCutNotOverrun) {
    Set("unattended", "1");
    Set("date", "20261218");
    Set("time", "10:15:30");
    std::string text(6000, 'x');
    PokazKomunikat(text.c_str());
    std::string log = Bytes("VelmoranCenniki.log");
    // Guards the subtraction below, which would wrap around to a huge unsigned value if the log
    // were shorter than its line ending.
    ASSERT_GE(log.size(), 2u);
    // The limit covers the 18-character time stamp as well as the message, and the two bytes of
    // the line ending come on top of it. Long text is therefore cut at its end, while the stamp
    // and the line ending survive.
    EXPECT_EQ(log.size() - 2, static_cast<std::size_t>(velmoran::kRozmiarLinii - 1));
    EXPECT_EQ(log.substr(0, 18), "20261218-10:15:30 ");
}

}  // namespace
