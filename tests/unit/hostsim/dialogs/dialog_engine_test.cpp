//===- dialog_engine_test.cpp - The host's dialog engine ------------------===//
//
// run_dialog over the plug-in's template block with a probe object: the
// events and their order, the data slices each key changes, closing and
// cancelling, nesting, refreshes, the drawing, and every refusal. Also the
// dispatch bindings and the dispatchers.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/KonfiguracjaCennikow.h"
#include "host/TablicaFunkcjiHosta.h"
#include "unit/dialog_fixture.h"

namespace {

namespace dlg = sdk::dialog;
// Positions in TablicaFunkcjiHosta, whose cel entry is the dispatcher to bind. Events sent through
// kUser reach the probe as slot 3, those through kHandler as slot 1.
constexpr int kUser = pozycja::user_function_dispatcher;
constexpr int kHandler = pozycja::event_handler_dispatcher;

// The new-goods block of 25 bytes between guard bytes that no dialog may touch.
struct NewGoodsData {
    unsigned char bytes[8 + 25 + 8];
    NewGoodsData() {
        // The 41 bytes run from 0x40 to 0x68, none zero and no two alike, so a stray zero or a
        // shifted copy shows. Two fresh objects are identical, which is what ChangedBytes compares
        // against.
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(0x40 + i % 50);
        std::memset(bytes + 8, 0, 25);
    }
    unsigned char* data() { return bytes + 8; }
    // Copied out rather than read through a pointer, because the byte array promises no alignment
    // for a 16-bit value.
    std::int16_t Short(int at) {
        std::int16_t v;
        std::memcpy(&v, data() + at, 2);
        return v;
    }
};

std::vector<int> ChangedBytes(const NewGoodsData& before, const NewGoodsData& after) {
    std::vector<int> changed;
    // Walks the guards too and counts from the start of the data: a negative offset is a write
    // before the block, 25 or more a write after it.
    for (int i = 0; i < static_cast<int>(sizeof before.bytes); ++i)
        if (before.bytes[i] != after.bytes[i])
            changed.push_back(i - 8);
    return changed;
}

class DialogEngineTest : public DialogTest {};

TEST_F(DialogEngineTest, NewGoodsEventsInOrder) {
    Keys("Space Tab \"7\" Tab F12");
    Probe p;
    NewGoodsData d;
    EXPECT_EQ(RunWithBinding(p, dlg::kNewGoods, d.data(), kUser), dlg::kOk);
    // Each event is the slot, the control or dialog number, and the kind: -2 for a dialog shown, 0
    // for a changed value, 1 for a press, 2 for focus. The order is part of the test, since the
    // vectors are compared whole.
    const std::vector<SeenEvent> expected = {
        {3, dlg::kNewGoods, -2},  // shown
        {3, 0x4104, 0},           // check box ticked
        {3, 0x4103, 2},           // focus on the number field
        {3, 0x4103, 0},           // its value changed
        {3, 0x4305, 2},           // the display field is skipped
        {3, dlg::kOk, 1},         // F12 pressed
    };
    EXPECT_EQ(p.events, expected);
    EXPECT_EQ(d.Short(0), 1);
    EXPECT_EQ(d.Short(2), 7);
    EXPECT_NE(Transcript().find("[end of dialog 20082: 0x5001]"), std::string::npos) << Transcript();
}

TEST_F(DialogEngineTest, EachControlChangesOnlyItsSlice) {
    struct Case {
        const char* keys;
        // Numbers lie low byte first over zeros. So 3 changes byte 2 alone, while -300, which is
        // 0xFED4, changes byte 2 to 0xD4 and byte 3 to 0xFE.
        std::vector<int> changed;  // bytes of the new-goods block (record offset - 101)
    } cases[] = {
        {"Space F12", {0}},            // dopiszNowe, record 101 (its low byte)
        {"Tab \"3\" F12", {2}},        // magNowych, record 103
        {"Tab \"-300\" F12", {2, 3}},  // both bytes of it
        {"Tab Tab \"4\" F12", {21}},   // grupaNowych, record 122
        {"\"g4\" F12", {21}},          // the label's hot key G leads there too
        {"\"k9\" F12", {23}},          // kategoriaNowych by K
        {"\"n\" F12", {0}},            // the check box by its hot key N
        {"Space Tab \"5\" Esc", {}},   // Esc drops the changes
        {"Space Tab \"5\"", {}},       // and so do keys that run out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        Probe p;
        NewGoodsData before, d;
        // The answer is not checked here, because some of the cases close with F12 and others are
        // cancelled.
        RunWithBinding(p, dlg::kNewGoods, d.data(), kUser);
        EXPECT_EQ(ChangedBytes(before, d), c.changed);
    }
}

TEST_F(DialogEngineTest, NumbersAsTheyAreTyped) {
    struct Case {
        const char* keys;
        // A digit that would take the value out of the 16-bit range is not taken and the earlier
        // ones stay: 3276 followed by 8 would be 32768, so 3276 remains, and 12345 refuses its 6.
        // Delete empties the whole field, so "58", Delete, "3" leaves 3. A letter or a second
        // minus changes nothing.
        int value;
    } cases[] = {
        {"\"12\"", 12},           {"\"-5\"", -5},  {"\"32767\"", 32767},   {"\"32768\"", 3276},
        {"\"123456\"", 12345},    {"\"--4\"", -4}, {"\"5\" Backspace", 0}, {"\"58\" Delete \"3\"", 3},
        {"\"0\" \"0\" \"9\"", 9}, {"\"4x\"", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The dialog opens with the focus on the check box, so one Tab is needed before the digits
        // reach the number field.
        Keys(std::string("Tab ") + c.keys + " F12");
        Probe p;
        NewGoodsData d;
        EXPECT_EQ(RunWithBinding(p, dlg::kNewGoods, d.data(), kUser), dlg::kOk);
        EXPECT_EQ(d.Short(2), c.value);
    }
}

TEST_F(DialogEngineTest, TextFieldKeepsItsMaximum) {
    KonfiguracjaCennikow k{};
    // Filling with 'z' makes leftovers visible, both in the tail of katalog and in the field after
    // it. The copy below takes 9 bytes, the 8 characters and their NUL.
    std::memset(&k, 'z', sizeof k);
    std::memcpy(k.katalog, "C:\\stary", 9);
    // Five Backspaces take away "stary" and leave "C:\", to which the new text is added.
    Keys("Backspace Backspace Backspace Backspace Backspace \"nowy\" F12");
    Probe p;
    EXPECT_EQ(RunWithBinding(p, dlg::kConfiguration, &k, kHandler), dlg::kOk);
    EXPECT_STREQ(k.katalog, "C:\\nowy");
    // The result has 7 characters and its NUL at byte 7, which the comparison above covers. From
    // byte 8 on the 'z' filling must have been replaced by zeros.
    for (std::size_t i = 8; i < sizeof k.katalog; ++i)
        ASSERT_EQ(k.katalog[i], 0) << "the field is NUL after its text, byte " << i;
    // 0x7A7A is two bytes of 'z', so the neighbour still holds its filling.
    EXPECT_EQ(k.dopiszNowe, static_cast<std::int16_t>(0x7A7A)) << "nothing past katalog";

    // Delete empties the field first. Of the 101 letters the last one has no room, and it is
    // refused with a note instead of pushing out another.
    Keys("Delete \"" + std::string(101, 'a') + "\" F12");
    EXPECT_EQ(RunWithBinding(p, dlg::kConfiguration, &k, kHandler), dlg::kOk);
    EXPECT_EQ(std::string(k.katalog), std::string(100, 'a'));
    EXPECT_NE(Transcript().find("not taken: the field holds 100 characters"), std::string::npos);
    EXPECT_EQ(k.dopiszNowe, static_cast<std::int16_t>(0x7A7A));
}

TEST_F(DialogEngineTest, ConfigurationButtonsAndKeys) {
    struct Case {
        const char* keys;
        int answer;
        // A button reached by Tab or Up reports focus, kind 2, before its press, kind 1. A
        // function key presses its button directly: F3 and F10 give a press with no focus event
        // before it.
        std::vector<SeenEvent> events;  // after the show event
    } cases[] = {
        // The warehouse button and F10 stay open when the call-back leaves them to the engine.
        {"Tab Enter F3 F10 F12",
         dlg::kOk,
         {{1, 0x430E, 2}, {1, 0x430E, 1}, {1, 0x430E, 1}, {1, 0x4400, 1}, {1, dlg::kOk, 1}}},
        {"Esc", dlg::kCancel, {{1, dlg::kCancel, 1}}},
        {"F2", dlg::kCancel, {{1, 0x4102, 2}}},  // the F2 label's key: the field after it; then no keys
        {"Up Space", dlg::kOk, {{1, 0x4400, 2}, {1, 0x4400, 1}, {1, dlg::kOk, 1}}},
        {"", dlg::kCancel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // "Up Space" goes round to the F10 button; a last F12 closes.
        Keys(std::string(c.keys) + (std::string(c.keys) == "Up Space" ? " F12" : ""));
        Probe p;
        KonfiguracjaCennikow k{};
        EXPECT_EQ(RunWithBinding(p, dlg::kConfiguration, &k, kHandler), c.answer);
        // The show event comes first in each run, even when there are no keys at all.
        std::vector<SeenEvent> expected{{1, dlg::kConfiguration, -2}};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(p.events, expected);
    }
}

TEST_F(DialogEngineTest, HandledPressKeepsTheDialogOpen) {
    Keys("F12 Esc");
    Probe p;
    // kHandled says that the call-back dealt with the press itself, and 0 leaves it to the engine.
    // With F12 handled the dialog stays open, so it is Esc that ends it.
    p.answer = [](int, int id, int kind) { return id == dlg::kOk && kind == 1 ? dlg::kHandled : 0; };
    KonfiguracjaCennikow k{};
    EXPECT_EQ(RunWithBinding(p, dlg::kConfiguration, &k, kHandler), dlg::kCancel);
}

TEST_F(DialogEngineTest, NoKeysClosesWithEsc) {
    // No keys file, no console at the tests: Esc, shown.
    Probe p;
    NewGoodsData before, d;
    // A nonzero byte at the start, the same in both blocks, so that clearing the data on the way
    // out would show as a change.
    d.data()[0] = before.data()[0] = 1;
    // Left by Esc, the new-goods dialog answers with kEsc, while the configuration dialog answers
    // kCancel.
    EXPECT_EQ(RunWithBinding(p, dlg::kNewGoods, d.data(), kUser), sdk::key::kEsc);
    EXPECT_NE(Transcript().find("no more keys: closed with Esc"), std::string::npos) << Transcript();
    EXPECT_EQ(ChangedBytes(before, d), std::vector<int>{});
}

TEST_F(DialogEngineTest, DrawingShowsFrameControlsValuesAndFocus) {
    Keys("Tab \"42\" F12");
    Probe p;
    NewGoodsData d;
    // The display field's text starts at offset 4; 6 bytes take the NUL along.
    std::memcpy(d.data() + 4, "Sklep", 6);
    d.data()[0] = 1;
    RunWithBinding(p, dlg::kNewGoods, d.data(), kUser);
    const std::string t = Transcript();
    // Cuts off everything from the first key on. The number is therefore still 0 in this drawing,
    // although 42 is typed later.
    const std::string first = t.substr(0, t.find("  key"));
    // The escapes are UTF-8 bytes: frame corners, the combining underline after a hot key's
    // letter, and the marks around F12. The literal is split before F12 because a hexadecimal
    // escape takes all the hexadecimal digits that follow, and F, 1 and 2 are such digits.
    for (const char* part : {"[dialog 20082] Nowe towary\n", "\xE2\x94\x8C", " Nowe towary ", "\xE2\x94\x98\n",
                             ">[x] Dopisz n\xCC\xB2ierozpoznane towary do mag:", "0_____ Sklep ",
                             "Domy\xC5\x9Blna g\xCC\xB2rupa towarowa nowych towar\xC3\xB3w:",
                             "[\xC2\xAB"
                             "F12\xC2\xBB OK"}) {
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
    }
    // Nine rows of the frame, the header line; the hidden labels nowhere.
    EXPECT_EQ(Occurrences(first, "\n"), 10) << first;
    // Each key leaves its own line, so the value can be followed as it grows from 4 to 42.
    EXPECT_NE(t.find("  key Tab: focus 0x4103 (number field)"), std::string::npos) << t;
    EXPECT_NE(t.find("  key '4': 0x4103 = 4"), std::string::npos) << t;
    EXPECT_NE(t.find("  key '2': 0x4103 = 42"), std::string::npos) << t;
}

// The columns a drawn line takes: one per character, none for the hot key's
// combining underline.
int ScreenColumns(const std::string& line) {
    int columns = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character and take no column. 0xCC begins
        // characters from U+0300 to U+033F, all of them combining marks. An underlined n is the
        // bytes 6E CC B2 and counts once, for the 6E.
        if ((c & 0xC0) != 0x80 && c != 0xCC)
            ++columns;
    }
    return columns;
}

// Highlighted keys («F12») take columns on a screen: a row that holds them
// gives up blanks, so every row of each frame is as wide as the frame.
TEST_F(DialogEngineTest, EveryRowOfAFrameIsAsWideAsTheFrame) {
    const struct {
        int dialog;
        int dispatcher;
        int rows_with_keys;  // rows that hold a «key»
    } dialogs[] = {{dlg::kConfiguration, kHandler, 3}, {dlg::kNewGoods, kUser, 1}};
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.dialog);
        // The second run would otherwise find the first dialog's drawing at the head of the
        // transcript.
        testhost::Api().clear_transcript();
        Keys("Esc");
        Probe p;
        // Serves as data for both dialogs, being larger than the 25 bytes that new goods needs.
        KonfiguracjaCennikow k{};
        RunWithBinding(p, c.dialog, &k, c.dispatcher);
        std::string t = Transcript();
        t = t.substr(0, t.find("  key"));
        std::vector<std::string> rows;
        // Starts after the header line, which is not part of the frame. The walk relies on t
        // ending with a newline: the last start is then t.size() and the loop stops, whereas a
        // failed find plus one would wrap round to 0.
        for (std::size_t at = t.find('\n') + 1; at < t.size(); at = t.find('\n', at) + 1)
            rows.push_back(t.substr(at, t.find('\n', at) - at));
        // Also guards rows.front() below, the top edge that the other rows are measured against.
        ASSERT_GT(rows.size(), 2u) << t;
        int keys = 0;
        for (const std::string& row : rows) {
            EXPECT_EQ(ScreenColumns(row), ScreenColumns(rows.front())) << row;
            // Adds one for a row, however many highlighted keys it holds.
            keys += row.find("\xC2\xAB") != std::string::npos;
        }
        EXPECT_EQ(keys, c.rows_with_keys) << t;
    }
}

TEST_F(DialogEngineTest, RefreshAsksForOneDrawing) {
    // Space twice changes the check box twice. The Tab and the digit that follow must not add a
    // drawing.
    Keys("Space Space Tab \"1\" F12");
    Probe p;
    // A refresh asked for twice in one call-back, on every change of the check box.
    p.answer = [](int, int id, int kind) {
        if (id == 0x4104 && kind == 0) {
            dialog_refresh(0, 0x8000, 1);
            dialog_refresh(0, 0x8000, 1);
        }
        return 0;
    };
    NewGoodsData d;
    RunWithBinding(p, dlg::kNewGoods, d.data(), kUser);
    // Four requests in two call-backs give two drawings: requests made within one call-back are
    // merged.
    EXPECT_EQ(Occurrences(Transcript(), "[dialog 20082] Nowe towary (refreshed)"), 2) << Transcript();
    // The first drawing and the two refreshed ones, whose header begins with the same words.
    EXPECT_EQ(Occurrences(Transcript(), "[dialog 20082] Nowe towary"), 3);
}

TEST_F(DialogEngineTest, FieldDataIsWhatTheDialogShows) {
    Keys("Tab \"3\" F12");
    Probe p;
    std::vector<std::string> names;
    p.answer = [&](int, int id, int kind) {
        // Looked up again at each event, since these pointers belong to the running dialog. When
        // the change event arrives the number already holds the typed digit.
        auto* number = static_cast<std::int16_t*>(dialog_field_data(0x4103));
        auto* name = static_cast<char*>(dialog_field_data(0x4102));
        EXPECT_NE(number, nullptr);
        EXPECT_NE(name, nullptr);
        // 0x4105 is a control of this dialog but has no data, and 0x7777 is no control of it. Both
        // get null.
        EXPECT_EQ(dialog_field_data(0x4105), nullptr) << "a label holds no data";
        EXPECT_EQ(dialog_field_data(0x7777), nullptr);
        if (kind == 0 && id == 0x4103 && number && name) {
            // The name has 17 bytes, from offset 4 up to the group number at 21, with the NUL
            // counted in.
            std::snprintf(name, 17, "Magazyn %d", *number);
            dialog_refresh(0, 0x8000, 1);
        }
        return 0;
    };
    NewGoodsData d;
    RunWithBinding(p, dlg::kNewGoods, d.data(), kUser);
    // What the call-back wrote through the field pointer has reached the caller's block after F12.
    EXPECT_STREQ(reinterpret_cast<char*>(d.data() + 4), "Magazyn 3");
    EXPECT_NE(Transcript().find("3_____ Magazyn 3"), std::string::npos) << Transcript();
}

TEST_F(DialogEngineTest, NestedDialogAndTheParentShownAgain) {
    // Both dialogs read from one row of keys: F10 goes to the parent, Space and the first F12 to
    // the child, the last F12 to the parent again.
    Keys("F10 Space F12 F12");
    Probe parent, child;
    KonfiguracjaCennikow k{};
    parent.answer = [&](int, int id, int kind) {
        if (id == 0x4400 && kind == 1) {
            // The new-goods block begins 101 bytes into the configuration record with dopiszNowe,
            // so the child works directly on the parent's data.
            EXPECT_EQ(RunWithBinding(child, dlg::kNewGoods, reinterpret_cast<char*>(&k) + 101, kUser), dlg::kOk);
            return dlg::kHandled;
        }
        return 0;
    };
    EXPECT_EQ(RunWithBinding(parent, dlg::kConfiguration, &k, kHandler), dlg::kOk);
    // The parent gets a second show event once the child has closed. None of the child's events
    // come here, as each binding leads to its own probe.
    const std::vector<SeenEvent> outer = {
        {1, dlg::kConfiguration, -2}, {1, 0x4400, 1}, {1, dlg::kConfiguration, -2}, {1, dlg::kOk, 1}};
    const std::vector<SeenEvent> inner = {{3, dlg::kNewGoods, -2}, {3, 0x4104, 0}, {3, dlg::kOk, 1}};
    EXPECT_EQ(parent.events, outer);
    EXPECT_EQ(child.events, inner);
    // The child's tick must outlast the parent's own closing with OK, which writes to the same
    // record.
    EXPECT_EQ(k.dopiszNowe, 1);
    EXPECT_NE(Transcript().find("[dialog 20081] Konfiguracja (shown again)"), std::string::npos) << Transcript();
}

TEST_F(DialogEngineTest, FieldDataAndRefreshWithNoDialog) {
    // With no dialog running both calls answer null or 0 and leave a note in the transcript, so a
    // plug-in may call them at the wrong time and go on.
    EXPECT_EQ(dialog_field_data(0x4102), nullptr);
    EXPECT_EQ(dialog_refresh(0, 0x8000, 1), 0);
    EXPECT_NE(Transcript().find("[host] dialog_field_data: no dialog is running"), std::string::npos);
    EXPECT_NE(Transcript().find("[host] dialog_refresh: no dialog is running"), std::string::npos);
}

// A block at the very end of readable memory, the page after it not there.
struct EdgeOfMemory {
    unsigned char* page = nullptr;
    EdgeOfMemory() {
        // Two pages are taken so that the second can be closed to access: reading one byte past
        // the block then fails at once instead of finding zeros.
        page = static_cast<unsigned char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        // The old protection is of no use here, but VirtualProtect fails without a place to store
        // it.
        VirtualProtect(page + 4096, 4096, PAGE_NOACCESS, &old);
    }
    // MEM_RELEASE requires a size of 0 and frees both pages together.
    ~EdgeOfMemory() { VirtualFree(page, 0, MEM_RELEASE); }
    // The first n bytes of the good block, ending at the page's end.
    const void* Block(std::size_t n) {
        // Placed from the end backwards, so n may be at most 4096. All blocks share this page: a
        // later call overwrites the tail of an earlier block, whose size word at the front
        // survives if the earlier one is long enough.
        unsigned char* at = page + 4096 - n;
        std::memcpy(at, SzablonyDialogow, n);
        return at;
    }
};

TEST_F(DialogEngineTest, RefusalsAreFaultsNotCrashes) {
    // Kept outside the inner scope, so that the probe and the binding are gone before the host is
    // restarted.
    int refused = 0;
    {
        Probe p;
        alignas(8) unsigned char binding[sdk::kDispatchBindingSize];
        ASSERT_NE(dispatch_binding_create(binding, &p, TablicaFunkcjiHosta[kUser].cel), nullptr);
        using Value = void*(__attribute__((thiscall))*)(void*);
        // The binding's first word points to a table of functions. Entry 1, called with the
        // binding as its this pointer, gives the value that run_dialog takes as its call-back.
        void* value = reinterpret_cast<Value>((*reinterpret_cast<void* const* const*>(binding))[1])(binding);
        EdgeOfMemory edge;
        // Readable but not writable: the dialog must find out that it could not store its results
        // there.
        void* read_only = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
        // This and the next are readable memory full of zeros, so they have to be refused for what
        // they contain and not because a read failed.
        alignas(4) unsigned char not_a_binding[16] = {};
        alignas(4) unsigned char not_an_object[64] = {};
        NewGoodsData d;
        // Each case spoils one argument and leaves the others good, so the reason given can be
        // traced to that argument.
        struct Case {
            const char* what;
            void* object;
            const void* block;
            int id;
            void* data;
            void* callback;
            const char* reason;
        } cases[] = {
            {"a block cut short by the end of memory", &p, edge.Block(RozmiarSzablonowDialogow - 10), dlg::kNewGoods,
             d.data(), value, "more than it holds"},
            {"a size word alone at the end of memory", &p, edge.Block(4), dlg::kNewGoods, d.data(), value,
             "more than it holds"},
            {"no block", &p, nullptr, dlg::kNewGoods, d.data(), value, "no template block"},
            {"a dialog the block lacks", &p, SzablonyDialogow, 20083, d.data(), value, "has no dialog 20083"},
            {"no data", &p, SzablonyDialogow, dlg::kNewGoods, nullptr, value, "cannot take them"},
            {"data that cannot be written", &p, SzablonyDialogow, dlg::kNewGoods, read_only, value, "cannot take them"},
            {"a call-back value that is no binding", &p, SzablonyDialogow, dlg::kNewGoods, d.data(), not_a_binding,
             "no live dispatch binding"},
            {"an object never constructed", not_an_object, SzablonyDialogow, dlg::kNewGoods, d.data(), value,
             "not a constructed WDialogBase"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            testhost::Api().clear_transcript();
            int faults = testhost::Api().heap_faults();
            EXPECT_EQ(run_dialog(c.object, c.block, c.id, c.data, c.callback), 0);
            // The count goes on from case to case, so it is compared with the one taken just
            // before the call.
            EXPECT_EQ(testhost::Api().heap_faults(), faults + 1);
            EXPECT_NE(Transcript().find("[host] fault: run_dialog: "), std::string::npos) << Transcript();
            EXPECT_NE(Transcript().find(c.reason), std::string::npos) << Transcript();
            EXPECT_EQ(Transcript().find("[dialog"), std::string::npos) << "nothing drawn";
            EXPECT_TRUE(p.events.empty());
        }
        // The binding lives in plain bytes that no destructor cleans up, and the host reports one
        // left behind as a leak.
        dispatch_binding_destroy(binding);
        VirtualFree(read_only, 0, MEM_RELEASE);
        refused = static_cast<int>(std::size(cases));
    }
    EXPECT_EQ(FaultsThenRestart(), refused);
}

TEST_F(DialogEngineTest, DialogsOpenAtOnceAreBounded) {
    int depth = 0, deepest = 0;
    {
        Probe p;
        // Every showing opens the dialog again inside its call-back.
        p.answer = [&](int, int id, int kind) {
            if (id == dlg::kNewGoods && kind == -2) {
                // Raised before the inner dialog opens and lowered once it has closed, so depth is
                // the number of dialogs whose show event is being answered.
                deepest = std::max(deepest, ++depth);
                NewGoodsData d;
                RunWithBinding(p, dlg::kNewGoods, d.data(), kUser);
                --depth;
            }
            return 0;
        };
        NewGoodsData d;
        RunWithBinding(p, dlg::kNewGoods, d.data(), kUser);
    }
    // Eight may be open together. The ninth is refused before its show event, so the call-back
    // does not run again and the nesting ends.
    EXPECT_EQ(deepest, 8);
    EXPECT_NE(Transcript().find("would be the 9th dialog open at once"), std::string::npos) << Transcript();
    // The refused opening is the one fault; the eight dialogs beneath it close without another.
    EXPECT_EQ(FaultsThenRestart(), 1);
}

TEST_F(DialogEngineTest, BindingsRefuseWhatIsNotTheHosts) {
    {
        Probe p;
        alignas(8) unsigned char b[sdk::kDispatchBindingSize];
        alignas(4) unsigned char not_an_object[64] = {};
        // ChangedBytes is a real function but no dispatcher of the host's, so an address that can
        // be called is not enough.
        struct Case {
            void* object;
            void* dispatcher;
            const char* reason;
        } cases[] = {
            {&p, reinterpret_cast<void*>(&ChangedBytes), "not one of the host's"},
            {&p, nullptr, "not one of the host's"},
            {not_an_object, TablicaFunkcjiHosta[kUser].cel, "not a constructed WDialogBase"},
        };
        for (const Case& c : cases) {
            testhost::Api().clear_transcript();
            EXPECT_EQ(dispatch_binding_create(b, c.object, c.dispatcher), nullptr);
            EXPECT_NE(Transcript().find(c.reason), std::string::npos) << Transcript();
        }
        EXPECT_EQ(dispatch_binding_create(nullptr, &p, TablicaFunkcjiHosta[kUser].cel), nullptr);
        // A refused creation answers null and gives its reason but is not counted, unlike the
        // refusals of run_dialog.
        EXPECT_EQ(testhost::Api().heap_faults(), 0);

        // A binding made, destroyed twice; another never destroyed.
        ASSERT_EQ(dispatch_binding_create(b, &p, TablicaFunkcjiHosta[kHandler].cel), b);
        // The first destroy is the proper one. The second finds no live binding and is the single
        // fault expected below.
        dispatch_binding_destroy(b);
        dispatch_binding_destroy(b);
        EXPECT_EQ(testhost::Api().heap_faults(), 1);
        alignas(8) unsigned char kept[sdk::kDispatchBindingSize];
        ASSERT_EQ(dispatch_binding_create(kept, &p, TablicaFunkcjiHosta[kHandler].cel), kept);
        // Cleared right before the stop, so that the count below sees nothing but the stop's own
        // report.
        testhost::Api().clear_transcript();
        testhost::Api().stop();
        // The number is 2 because b was the first binding made; the refused attempts took no
        // number.
        EXPECT_NE(Transcript().find("[host] leak: dispatch binding 2 was never destroyed"), std::string::npos)
            << Transcript();
        EXPECT_EQ(Occurrences(Transcript(), "dispatch binding"), 1) << "the binding destroyed is not a leak";
    }
    // The repeated destroy is counted, while the leak is reported without adding to the count.
    EXPECT_EQ(FaultsThenRestart(), 1);
}

TEST_F(DialogEngineTest, DispatchersCallTheirSlots) {
    {
        Probe p;
        // Different answers for the two slots show which one was called and that its answer comes
        // back unchanged.
        p.answer = [](int slot, int, int) { return slot == 1 ? 11 : 33; };
        // Called directly, with no dialog and no binding: the dispatcher needs just a constructed
        // object and passes the two numbers on as they are.
        EXPECT_EQ(event_handler_dispatcher(&p, 0x4102, -2), 11);
        EXPECT_EQ(user_function_dispatcher(&p, 0x4103, 0), 33);
        EXPECT_EQ(p.events, (std::vector<SeenEvent>{{1, 0x4102, -2}, {3, 0x4103, 0}}));
        alignas(4) unsigned char not_an_object[64] = {};
        // An object that was never constructed gives 0 and one fault, and nothing is called
        // through it.
        EXPECT_EQ(event_handler_dispatcher(not_an_object, 1, 1), 0);
    }
    EXPECT_EQ(FaultsThenRestart(), 1);
}

TEST_F(DialogEngineTest, FailedDispatcherLeavesEventsToTheEngine) {
    Keys("Space F12");
    Fail("user_function_dispatcher:1:100");
    Probe p;
    NewGoodsData d;
    EXPECT_EQ(RunWithBinding(p, dlg::kNewGoods, d.data(), kUser), dlg::kOk);
    // No event got through to the probe, yet Space ticked the box and F12 closed the dialog, as
    // they do when a call-back answers 0.
    EXPECT_TRUE(p.events.empty());
    EXPECT_EQ(d.Short(0), 1);
}

}  // namespace
