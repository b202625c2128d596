//===- warehouse_selection_test.cpp - The host's warehouses ---------------===//
//
// select_warehouses over the plug-in's 100 flags, interactive and not, with
// the text it gives the running dialog's button; load_warehouse into table
// 48's record buffer.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/KonfiguracjaCennikow.h"
#include "host/BuforRekordu.h"
#include "unit/dialog_fixture.h"
#include "unit/table_files.h"

namespace {

namespace dlg = sdk::dialog;

// Drives the host's warehouse list and its single-warehouse loader against a small table of
// warehouses 2, 1 and 150. select_warehouses works on the caller's array of 100 flags: it shows
// them as marks, writes them back only on Enter, and gives the running dialog's button a text made
// from them. load_warehouse fills the shared record buffer of the warehouse table instead and
// answers 1 or 0. The fixture writes the table before each test, and the tests read the outcome
// from the flags, the buffer and the transcript.
class WarehouseSelectionTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        tables::WriteWarehouses(data_dir,
                                {tables::Warehouse(2, "Hurtownia"), tables::Warehouse(1, "Sklep g\x92\xA2wny"),
                                 tables::Warehouse(150, "Daleki")});
    }
    // The index is the warehouse number, so 0 to 99 can be marked; warehouse 150 has a row in the
    // list but no flag.
    std::vector<short> flags = std::vector<short>(100, 0);
};

TEST_F(WarehouseSelectionTest, MarksAreToggledAndTakenWithEnter) {
    flags[7] = 5;  // not in the table: listed, so it can be cleared
    // A flag needs only to be non-zero to show as a mark. Toggling writes 1 or 0, while an
    // untouched mark keeps its value, here 5.
    flags[9] = 5;  // stays as it is while its mark does
    // Rows: 1, 2, 7, 9, 150.
    Keys("Space Down Space Down Space Down Down Space Up Up Up Up Up Enter");
    // The keys mark 1 and 2, clear 7, step over 9 to 150, where Space is refused, and go up again
    // before Enter. The flags end as 1, 1, 0 and 5 for warehouses 1, 2, 7 and 9, and the answer 1
    // says they were taken.
    EXPECT_EQ(select_warehouses(0x430E, 0, flags.data(), 1, 0, 0, 0, 0), 1);
    std::vector<short> expected(100, 0);
    expected[1] = 1;
    expected[2] = 1;
    expected[9] = 5;
    EXPECT_EQ(flags, expected);
    const std::string t = Transcript();
    for (const char* part : {"[warehouses] Magazyny\n  > [ ]    1  Sklep główny\n    [ ]    2  Hurtownia\n",
                             "    [x]    7  (not in warehouses.tab)\n",
                             "     -   150  Daleki  (only 0 ... 99 can be chosen)", "  key Space: warehouse 7 [ ]",
                             "  key Space: warehouse 150 cannot be chosen", "[end of warehouses: 1, 2, 9]"})
        EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
}

TEST_F(WarehouseSelectionTest, EscOrNoKeysLeaveTheFlags) {
    // The first script marks 1 and clears 2 before Esc; the second simply runs out of keys after
    // one Space. Both count as cancelled: the answer is 0 and warehouse 2 alone is still flagged.
    for (const char* keys : {"Space Down Space Esc", "Space"}) {
        SCOPED_TRACE(keys);
        testhost::Api().clear_transcript();
        flags.assign(100, 0);
        flags[2] = 1;
        Keys(keys);
        EXPECT_EQ(select_warehouses(0x430E, 0, flags.data(), 1, 0, 0, 0, 0), 0);
        std::vector<short> expected(100, 0);
        expected[2] = 1;
        EXPECT_EQ(flags, expected);
        EXPECT_NE(Transcript().find("[end of warehouses: cancelled, still 2]"), std::string::npos) << Transcript();
    }
}

TEST_F(WarehouseSelectionTest, ButtonTextOfTheRunningDialog) {
    // The button's text is 32 characters wide. Each of 10 to 17 takes four characters with its
    // comma and space, so eight of them fill the row and 18 and 19 are cut off; no flags at all
    // give "brak".
    struct Case {
        std::vector<int> set;
        int interactive;
        const char* shown;  // the button's row of the first drawing
    } cases[] = {
        {{}, 0, "[brak                            ]"},
        {{1, 2, 7}, 0, "[1, 2, 7                         ]"},
        {{0, 99}, 0, "[0, 99                           ]"},
        {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 0, "[10, 11, 12, 13, 14, 15, 16, 17, ]"},
        {{3}, 1, "[3                               ]"},  // Esc leaves the list; the text is set all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        testhost::Api().clear_transcript();
        Keys("Esc");
        KonfiguracjaCennikow k{};
        for (int n : c.set)
            k.magazyny[n] = 1;
        Probe p;
        // The call is made from inside the dialog's own events, because the text goes to the
        // dialog that is running at that moment; before or after RunWithBinding there would be no
        // button to receive it.
        p.answer = [&](int, int id, int kind) {
            if (kind == -2 && id == dlg::kConfiguration)
                select_warehouses(0x430E, 0, k.magazyny, c.interactive, 0, 0, 0, 0);
            return 0;
        };
        RunWithBinding(p, dlg::kConfiguration, &k, pozycja::event_handler_dispatcher);
        EXPECT_NE(Transcript().find(c.shown), std::string::npos) << Transcript();
    }
}

TEST_F(WarehouseSelectionTest, FlagsThatCannotBeReachedAreRefused) {
    // A page that can be read but not written: testing for a null pointer, or for reading alone,
    // would let it through.
    void* read_only = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
    for (void* where : {static_cast<void*>(nullptr), read_only}) {
        testhost::Api().clear_transcript();
        EXPECT_EQ(select_warehouses(0x430E, 0, static_cast<short*>(where), 0, 0, 0, 0, 0), 0);
        EXPECT_NE(Transcript().find("[host] select_warehouses: the warehouse flags cannot be read and written"),
                  std::string::npos);
    }
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(read_only, 0, MEM_RELEASE);
}

TEST_F(WarehouseSelectionTest, LoadWarehouseIntoTheRecordBuffer) {
    void* bufor = table_buffer(sdk::kTableWarehouses);
    ASSERT_NE(bufor, nullptr);
    std::uint8_t* rekord = DaneRekordu(bufor);
    // Warehouse 150 loads like the others, since the limit of 99 belongs to the flags and not to
    // the table. A number that is absent, negative or large answers 0.
    struct Case {
        int number;
        int answer;
        std::string name;  // empty: the buffer untouched
    } cases[] = {
        {1, 1, "Sklep g\x92\xA2wny"},
        {2, 1, "Hurtownia"},
        {150, 1, "Daleki"},
        {3, 0, ""},
        {-1, 0, ""},
        {1000, 0, ""},
        {32767, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The fill makes a write visible: after a failed load every byte must still be 'u', so the
        // buffer keeps what it held before.
        std::memset(rekord, 'u', sdk::warehouse_record::kSize);
        EXPECT_EQ(load_warehouse(c.number), c.answer);
        if (c.answer) {
            EXPECT_EQ(Pole<std::int16_t>(rekord, sdk::warehouse_record::kNumber), c.number);
            EXPECT_STREQ(reinterpret_cast<char*>(rekord + sdk::warehouse_record::kName), c.name.c_str());
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(rekord), sdk::warehouse_record::kSize),
                      std::string(sdk::warehouse_record::kSize, 'u'));
        }
    }
    // A number without a warehouse is an ordinary answer, not a misuse, so nothing is shown for
    // it.
    EXPECT_EQ(Transcript().find("[host] load_warehouse"), std::string::npos) << Transcript();
}

TEST_F(WarehouseSelectionTest, LoadWarehouseRefusals) {
    // A record length of 0 leaves the table without a buffer, and 100 is too short for a record of
    // 128 bytes; the third case keeps the buffer but damages the table file.
    struct Case {
        const char* setting;
        const char* value;
        const char* table;  // bytes of warehouses.tab; nullptr: as set up
        const char* shown;  // nullptr: quiet
    } cases[] = {
        {"record-length.48", "0", nullptr, "no record buffer of table 48"},
        {"record-length.48", "100", nullptr, "holds 100 bytes, the table's records 128"},
        {nullptr, nullptr, "not a table", "warehouses.tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each case begins with a fresh start of the host. The third sets no record length and is
        // meant to meet the damaged table, not the 100 bytes of the case before it.
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        if (c.setting)
            Set(c.setting, c.value);
        if (c.table)
            testpaths::WriteFile(data_dir / "warehouses.tab", c.table);
        EXPECT_EQ(load_warehouse(1), 0);
        EXPECT_NE(Transcript().find("[host] load_warehouse: "), std::string::npos) << Transcript();
        EXPECT_NE(Transcript().find(c.shown), std::string::npos) << Transcript();
    }
    // No table at all: no warehouse, quietly.
    std::filesystem::remove(data_dir / "warehouses.tab");
    // The last refusal is still in the transcript, and the comparison below wants it entirely
    // empty.
    testhost::Api().clear_transcript();
    EXPECT_EQ(load_warehouse(1), 0);
    EXPECT_EQ(Transcript(), "");
}

}  // namespace
