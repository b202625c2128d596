//===- tables_test.cpp - The host's warehouse tables ----------------------===//
//
// The host's warehouse tables as the plug-in uses them: the current
// warehouse and the paths of the table files, cursors over the goods file and
// the code table, appends through _fopensw_check, the next goods number, the
// price-change journal.
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/texts/csv.h"
#include "unit/host_fixture.h"
#include "unit/table_files.h"

namespace fs = std::filesystem;

namespace {

// Drives the host's table services the way a plug-in would and compares the results with files
// that the test helpers write and read on their own. Records travel through the host's shared
// buffers: a cursor or a stream is tied to the buffer of its table, a cursor step fills it, and an
// append takes the record from it. The current warehouse decides which goods file is meant.
// Appending runs in a fixed order: open, stage, append, write the count, close. The last tests
// cover file names, CSV text and the fatal stop.
struct alignas(8) Cursor {
    unsigned char bytes[sdk::cursor::kSize] = {};
    // Reads 32 bits at a byte offset, because the tests see a cursor only as raw bytes whose
    // layout is given by the offsets in sdk::cursor.
    std::uint32_t Word(int offset) const { return Pole<std::uint32_t>(bytes, offset); }
    void SetWord(int offset, std::uint32_t v) { UstawPole(bytes, offset, v); }
    std::int32_t Count() const { return static_cast<std::int32_t>(Word(sdk::cursor::kRecordCount)); }
};

unsigned char* DataOf(const void* buffer) { return DaneRekordu(buffer); }

// The callback is handed over as a bare address, so it has to be a plain function without captured
// state. That is why the count is a global; a test sets it to 0 before the call it wants to
// measure.
int g_callbacks = 0;
int CountingCallback() {
    ++g_callbacks;
    return 0;
}

class HostTables : public HostTest {
protected:
    // A file of the data directory as the services write its path.
    std::string Win(const std::string& name) { return std::string(data_directory()) + "\\" + name; }
    // Goods(3) gives the path of MMM003.MGR in the data directory. Inside the fixture this member
    // hides nothing of tables::Goods, which builds a record and is called with its namespace.
    std::string Goods(int warehouse) { return Win(glavro::GoodsFileName(warehouse)); }
    std::string Bytes(const std::string& name) { return testpaths::ReadFile(data_dir / name); }
    // This is the buffer object the services expect, not the record itself; DataOf gives the
    // record bytes inside it. The services refuse the buffer of another table.
    void* K9() { return table_buffer(sdk::kTableGoods); }
    void* Codes() { return table_buffer(sdk::kTableCodes); }
    // Puts a goods record into the buffer of table 49.
    void Stage(const tables::Record& r) { std::memcpy(DataOf(K9()), r.data(), r.size()); }
    void* OpenGoods(const std::string& path, int* count, void* callback = nullptr) {
        return _fopensw_check(sdk::kFileGoods, path.c_str(), K9(), count, callback, 0, 0, 0);
    }
};

// Prices are stored as doubles multiplied by 10000, so a net of 125000 stands for 12.50.
tables::Record Priced(int number, const std::string& code, double net, double gross) {
    tables::Record r = tables::Goods(number, code, "name " + code);
    glavro::SetRecordDouble(r.data(), sdk::k9::kNet, net);
    glavro::SetRecordDouble(r.data(), sdk::k9::kGross, gross);
    return r;
}

// --- current warehouse and paths ---------------------------------------------------

TEST_F(HostTables, CurrentWarehouseFollowsTheSetting) {
    // The service returns the address of the live value, so the pointer is fetched once and read
    // again after each change. Writing 40 through it is enough for table_file_path to answer with
    // MMM040.MGR.
    short* w = current_warehouse();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(*w, 1) << "default";
    Set("warehouse", "12");
    EXPECT_EQ(current_warehouse(), w) << "one address for the process";
    EXPECT_EQ(*w, 12);
    *w = 40;  // the plug-in writes it in place
    char path[260];
    EXPECT_EQ(table_file_path(sdk::kFileGoods, nullptr, path, 0), 1);
    EXPECT_EQ(std::string(path), Goods(40));
    // Starting again gives 1, neither the 40 written in place nor the 12 set earlier, so earlier
    // settings do not survive a start. That is why quiet is set once more.
    ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
    testhost::Api().set("quiet", "1");
    EXPECT_EQ(*w, 1) << "every start takes the setting afresh";
}

// Warehouse numbers 0 to 999 fit the three digits of the file name, so -1 and 1000 are the first
// refused values on either side. The code table and the price lists have one file each, whose name
// does not contain the warehouse.
TEST_F(HostTables, TableFilePaths) {
    struct Case {
        int warehouse;
        int file_number;
        int answer;
        std::string path;
    } cases[] = {
        {7, sdk::kFileGoods, 1, Goods(7)},
        {0, sdk::kFileGoods, 1, Goods(0)},
        {999, sdk::kFileGoods, 1, Goods(999)},
        {3, sdk::kFileCodes, 1, Win("codes.tab")},
        {-1, sdk::kFileGoods, 0, ""},
        {1000, sdk::kFileGoods, 0, ""},
        {3, sdk::kFilePriceLists, 1, Win("pricelists.tab")},
        {3, 933, 0, ""},
        {3, 0, 0, ""},
    };
    for (const Case& c : cases) {
        *current_warehouse() = static_cast<short>(c.warehouse);
        // Text is put into the path first, to show that a refused call writes the variable too and
        // does not leave an old path to be used by mistake.
        char path[260] = "stale";
        void* buffer = nullptr;
        EXPECT_EQ(table_file_path(c.file_number, &buffer, path, 0), c.answer) << c.file_number << " " << c.warehouse;
        EXPECT_EQ(std::string(path), c.path) << c.file_number << " " << c.warehouse;
        // This is the buffer expected when the call succeeds. For file numbers the host does not
        // serve the choice falls through to the code table, but the comparison below then wants
        // null.
        void* table = c.file_number == sdk::kFileGoods        ? K9()
                      : c.file_number == sdk::kFilePriceLists ? table_buffer(sdk::kTablePriceLists)
                                                              : Codes();
        EXPECT_EQ(buffer, c.answer ? table : nullptr) << c.file_number << " " << c.warehouse;
    }
    // A variable that already holds an object keeps it.
    *current_warehouse() = 2;
    // The variable holds the code table's buffer while the goods file is asked for. The call
    // succeeds, yet the variable is not replaced, so a caller must set it to null to be given the
    // matching buffer.
    void* held = Codes();
    char path[260];
    EXPECT_EQ(table_file_path(sdk::kFileGoods, &held, path, 0), 1);
    EXPECT_EQ(held, Codes());
    // The items file of a list that file 931 holds, and of no other.
    void* items = nullptr;
    // For an items file the last argument is the list number. List 5 is refused until file 931 has
    // its header, and accepted straight after the table is written, without a restart. Only the
    // header is needed: this test writes no pricelist5.tab.
    EXPECT_EQ(table_file_path(sdk::kFilePriceListItems, &items, path, 5), 0);
    EXPECT_EQ(std::string(path), "");
    EXPECT_EQ(items, nullptr);
    tables::WriteTable(data_dir, sdk::kTablePriceLists, 0, {tables::Make(sdk::kTablePriceLists, {{"list", 5}})});
    EXPECT_EQ(table_file_path(sdk::kFilePriceListItems, &items, path, 5), 1);
    EXPECT_EQ(std::string(path), Win("pricelist5.tab"));
    EXPECT_EQ(items, table_buffer(sdk::kTablePriceListItems));
    EXPECT_EQ(table_file_path(sdk::kFilePriceListItems, &items, path, 4), 0) << "no list 4";
}

TEST_F(HostTables, WarehouseFilePaths) {
    // With 300 characters the prefix alone is longer than the 259 that fit, with the terminator,
    // into a path variable of 260.
    const std::string long_prefix(300, 'P');
    struct Case {
        int warehouse;
        const char* prefix;
        const char* extension;
        int answer;
        std::string path;
    } cases[] = {
        {3, "MMM", ".MGR", 1, Win("MMM003.MGR")},
        {0, "MMM", ".MGR", 1, Win("MMM000.MGR")},
        {999, "X", ".DAT", 1, Win("X999.DAT")},
        {1000, "MMM", ".MGR", 0, ""},
        {-1, "MMM", ".MGR", 0, ""},
        {3, nullptr, ".MGR", 0, ""},
        {3, "MMM", nullptr, 0, ""},
        {3, "..\\MMM", ".MGR", 0, ""},
        {3, "MMM", "/x.MGR", 0, ""},
        {3, long_prefix.c_str(), ".MGR", 0, ""},
    };
    // The number is padded to three digits between prefix and extension, so 3 becomes MMM003.MGR.
    // A null part, a number outside 0 to 999, or a part with a path separator is refused, which
    // keeps the result inside the data directory.
    for (const Case& c : cases) {
        char path[260] = "stale";
        EXPECT_EQ(warehouse_file_path(c.warehouse, path, c.prefix, c.extension, 103), c.answer) << c.warehouse;
        EXPECT_EQ(std::string(path), c.path) << c.warehouse << " " << (c.prefix ? c.prefix : "(null)");
    }
    EXPECT_NE(Transcript().find("longer than 259 characters"), std::string::npos) << Transcript();
}

// --- cursors -------------------------------------------------------------------------

TEST_F(HostTables, CursorWalksTheGoodsFileOfTheCurrentWarehouse) {
    // More records than one read-ahead block holds.
    std::vector<tables::Record> goods;
    // Each record has its own number, code and name, so a record skipped, repeated or read from
    // the wrong offset at a block boundary shows up in the comparison below.
    for (int i = 1; i <= 600; ++i)
        goods.push_back(tables::Goods(i, "C" + std::to_string(i), "goods " + std::to_string(i)));
    tables::WriteGoods(data_dir, 3, goods);
    Set("warehouse", "3");

    void* buffer = nullptr;
    char path[260];
    ASSERT_EQ(table_file_path(sdk::kFileGoods, &buffer, path, 0), 1);
    ASSERT_EQ(buffer, K9());
    Cursor c;
    ASSERT_EQ(table_cursor_open(c.bytes, buffer, sdk::kFileGoods, path, 0, 0), 1) << Transcript();
    EXPECT_EQ(c.Count(), 600);
    EXPECT_NE(c.Word(sdk::cursor::kState), 0u);
    // The cursor hands out no pointer of its own. Each step overwrites the record inside the
    // buffer, so this one address is read again after each call, and a caller that wants to keep a
    // record must copy it.
    unsigned char* record = DataOf(buffer);
    for (std::size_t i = 0; i < goods.size(); ++i) {
        ASSERT_EQ(table_cursor_next(c.bytes), 1) << i;
        ASSERT_EQ(std::memcmp(record, goods[i].data(), sdk::k9::kSize), 0) << "record " << i;
    }
    // The end of the table is -1 and stays -1 on further calls. A failure is 0, so a loop that
    // only tests for 1 cannot tell the two apart.
    EXPECT_EQ(table_cursor_next(c.bytes), -1);
    EXPECT_EQ(table_cursor_next(c.bytes), -1);
    EXPECT_EQ(table_cursor_close(c.bytes), 1);
    EXPECT_EQ(c.Word(sdk::cursor::kState), 0u);

    // Opened again, it reads from the start; letter case of the path does not count.
    std::string lower = path;
    // tolower takes an int that must be in the range of unsigned char or EOF. A char above 127 may
    // be negative, hence the cast before the call.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_EQ(table_cursor_open(c.bytes, buffer, sdk::kFileGoods, lower.c_str(), 0, 0), 1) << Transcript();
    ASSERT_EQ(table_cursor_next(c.bytes), 1);
    EXPECT_EQ(std::memcmp(record, goods[0].data(), sdk::k9::kSize), 0);
    table_cursor_destroy(c.bytes);
    EXPECT_EQ(c.Word(sdk::cursor::kState), 0u);
    EXPECT_EQ(Transcript(), "");
}

TEST_F(HostTables, CursorReadsTheCodeTableThroughNullBufferAndPath) {
    std::vector<tables::Record> codes = {tables::Code("ABC", 1, 5), tables::Code("X-1", 3, 9)};
    tables::WriteCodes(data_dir, codes);
    Cursor c;
    // The code table has a single file and a single buffer, so both may be left null. The goods
    // file is stricter: CursorRefusals shows that it needs a path.
    ASSERT_EQ(table_cursor_open(c.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0), 1) << Transcript();
    EXPECT_EQ(c.Count(), 2);
    // Opening an open cursor starts a new reading.
    ASSERT_EQ(table_cursor_next(c.bytes), 1);
    // One of the two records has been read already. The loop below expects both from the first one
    // on, so the second open must have dropped the old position.
    ASSERT_EQ(table_cursor_open(c.bytes, Codes(), sdk::kFileCodes, nullptr, 0, 0), 1) << Transcript();
    for (const tables::Record& r : codes) {
        ASSERT_EQ(table_cursor_next(c.bytes), 1);
        EXPECT_EQ(std::memcmp(DataOf(Codes()), r.data(), r.size()), 0);
    }
    EXPECT_EQ(table_cursor_next(c.bytes), -1);
    table_cursor_destroy(c.bytes);

    // An empty table: the count is 0 and the walk ends at once.
    tables::WriteCodes(data_dir, {});
    ASSERT_EQ(table_cursor_open(c.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0), 1);
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(table_cursor_next(c.bytes), -1);
    table_cursor_destroy(c.bytes);
}

TEST_F(HostTables, CursorRefusals) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A"), tables::Goods(2, "B")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "A")});
    const std::string own = Goods(1);
    auto open_own = [&](Cursor& c) { return table_cursor_open(c.bytes, K9(), sdk::kFileGoods, own.c_str(), 0, 0); };
    // Each case is a function rather than a finished answer, because it damages files or settings
    // and must run only after the loop has put them right again.
    struct Case {
        const char* what;
        std::function<int(Cursor&)> run;
        const char* shown;
    } cases[] = {
        {"another warehouse's goods file",
         [&](Cursor& c) { return table_cursor_open(c.bytes, K9(), sdk::kFileGoods, Goods(2).c_str(), 0, 0); },
         "is not the goods file of the current warehouse 1"},
        {"a missing goods file",
         [&](Cursor& c) {
             *current_warehouse() = 5;
             // The current warehouse is moved to 5 along with the path. Otherwise the call would
             // be refused for naming another warehouse's file, before it mattered that the file is
             // missing.
             return table_cursor_open(c.bytes, K9(), sdk::kFileGoods, Goods(5).c_str(), 0, 0);
         },
         "cannot be opened"},
        {"a file shorter than its count",
         [&](Cursor& c) {
             // A table file is a 16-byte header followed by the records. This cut leaves one whole
             // record of 1024 bytes and 100 bytes of the second, while the header still counts 2.
             fs::resize_file(data_dir / "MMM001.MGR", 16 + 1024 + 100);
             return open_own(c);
         },
         "is shorter than its 2 records"},
        {"a file without a header",
         [&](Cursor& c) {
             // Three bytes cannot hold the 16-byte header. The next case is long enough for one,
             // but its content is not that of a table file, so the two reach different messages.
             testpaths::WriteFile(data_dir / "MMM001.MGR", "GLT");
             return open_own(c);
         },
         "has no table header"},
        {"a file that is no table file",
         [&](Cursor& c) {
             testpaths::WriteFile(data_dir / "MMM001.MGR", std::string(2000, 'x'));
             return open_own(c);
         },
         "is not a table file"},
        {"a goods file holding another table",
         [&](Cursor& c) {
             // The file has the name of a goods file and records of the right length, so only the
             // table number in its header gives it away.
             tables::Write(data_dir / "MMM001.MGR", sdk::kTableCodes, 1024, {});
             return open_own(c);
         },
         "holds table 117, not 49"},
        {"the code table's buffer for the goods file",
         [&](Cursor& c) { return table_cursor_open(c.bytes, Codes(), sdk::kFileGoods, own.c_str(), 0, 0); },
         "the buffer is not the record buffer of table 49"},
        {"a buffer of the plug-in's own",
         [&](Cursor& c) {
             // No codes.tab exists in this test, yet the message wanted is the one about the
             // buffer, not the one about a file that cannot be opened.
             static unsigned char fake[16];
             return table_cursor_open(c.bytes, fake, sdk::kFileCodes, nullptr, 0, 0);
         },
         "the buffer is not the record buffer of table 117"},
        {"a record length that differs from the file's",
         [&](Cursor& c) {
             Set("record-length.49", "1000");
             return open_own(c);
         },
         "has records of 1024 bytes, not 1000"},
        {"a missing code table", [&](Cursor& c) { return table_cursor_open(c.bytes, nullptr, 154, nullptr, 0, 0); },
         "codes.tab cannot be opened"},
        {"an unknown file number", [&](Cursor& c) { return table_cursor_open(c.bytes, K9(), 933, own.c_str(), 0, 0); },
         "the host has no table file numbered 933"},
        {"no path of the goods file",
         [&](Cursor& c) { return table_cursor_open(c.bytes, K9(), sdk::kFileGoods, nullptr, 0, 0); },
         "no path of the goods file"},
        {"next on a cursor never opened", [&](Cursor& c) { return table_cursor_next(c.bytes); },
         "a cursor that was never opened"},
        {"next on a closed cursor",
         [&](Cursor& c) {
             EXPECT_EQ(open_own(c), 1);
             EXPECT_EQ(table_cursor_close(c.bytes), 1);
             return table_cursor_next(c.bytes);
         },
         "a cursor that is closed"},
        {"next with the mark overwritten",
         [&](Cursor& c) {
             EXPECT_EQ(open_own(c), 1);
             // The host leaves a mark in this word while a cursor is open. Overwriting it imitates
             // a caller that has cleared or reused the memory, and the next step must refuse to go
             // on.
             c.SetWord(sdk::cursor::kState, 0);
             return table_cursor_next(c.bytes);
         },
         "no longer holds the host's mark"},
        {"next after the file became shorter",
         [&](Cursor& c) {
             EXPECT_EQ(open_own(c), 1);
             // The file is cut down to its header after the open has already accepted 2 records.
             // The error therefore has to come from the read itself.
             fs::resize_file(data_dir / "MMM001.MGR", 16);
             return table_cursor_next(c.bytes);
         },
         "is shorter than its count (2 records cannot be read)"},
        {"next on no cursor", [&](Cursor&) { return table_cursor_next(nullptr); }, "table_cursor_next: no cursor"},
    };
    // Files, warehouse and record length are put back before each case, since earlier ones change
    // them. The transcript is cleared so that a message can only come from the case being checked.
    for (const Case& c : cases) {
        tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A"), tables::Goods(2, "B")});
        Set("warehouse", "1");
        Set("record-length.49", "1024");
        testhost::Api().clear_transcript();
        Cursor cursor;
        EXPECT_EQ(c.run(cursor), 0) << c.what;
        EXPECT_NE(Transcript().find(c.shown), std::string::npos) << c.what << "\n" << Transcript();
        // These calls also run for cursors that never opened, where they do nothing harmful. The
        // host remembers a cursor until it is destroyed, and this one lives on the stack, so it
        // must be forgotten before its memory goes away.
        table_cursor_close(cursor.bytes);
        table_cursor_destroy(cursor.bytes);
    }
}

TEST_F(HostTables, CloseAndDestroyAreHarmless) {
    tables::WriteCodes(data_dir, {tables::Code("A", 1, 1)});
    Cursor c;
    // A caller's memory need not be zeroed before the first use. The host must not take such a
    // value for its own mark, so closing answers 0, while destroying clears the word.
    c.SetWord(sdk::cursor::kState, 0x12345678);  // the caller's leftovers
    EXPECT_EQ(table_cursor_close(c.bytes), 0);
    table_cursor_destroy(c.bytes);
    EXPECT_EQ(c.Word(sdk::cursor::kState), 0u);
    table_cursor_destroy(c.bytes);
    table_cursor_destroy(nullptr);
    EXPECT_EQ(table_cursor_close(nullptr), 0);
    EXPECT_EQ(Transcript(), "") << "closing and destroying are quiet";

    // After a failed open, close and destroy are still harmless; afterwards it opens.
    EXPECT_EQ(table_cursor_open(c.bytes, K9(), 933, nullptr, 0, 0), 0);
    EXPECT_EQ(table_cursor_close(c.bytes), 0);
    table_cursor_destroy(c.bytes);
    ASSERT_EQ(table_cursor_open(c.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0), 1);
    // Closing answers 1 only when there was something to close. Here the first call gives 1, the
    // second gives 0, and the cursor can then be opened again.
    EXPECT_EQ(table_cursor_close(c.bytes), 1);
    EXPECT_EQ(table_cursor_close(c.bytes), 0);
    ASSERT_EQ(table_cursor_open(c.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0), 1) << "a closed cursor opens again";
    table_cursor_destroy(c.bytes);
    EXPECT_EQ(table_cursor_close(c.bytes), 0);
    EXPECT_EQ(table_cursor_next(c.bytes), 0) << "a destroyed cursor is forgotten";
}

TEST_F(HostTables, CursorsAndStreamsLeftAreReportedAtTheStop) {
    tables::WriteCodes(data_dir, {tables::Code("A", 1, 1)});
    tables::WriteGoods(data_dir, 1, {});
    // The answer of stop counts what is left over, so the count from before the test's own objects
    // is the base for the later comparisons. The host goes on serving calls after a stop, which
    // the rest of the test depends on.
    int before = testhost::Api().stop();
    Cursor open, closed;
    ASSERT_EQ(table_cursor_open(open.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0), 1);
    ASSERT_EQ(table_cursor_open(closed.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0), 1);
    table_cursor_close(closed.bytes);
    int count = 0;
    void* stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr) << Transcript();
    testhost::Api().clear_transcript();
    // Three things are left: an open cursor, a closed cursor that was not destroyed, and a stream.
    // Closing alone does not free a cursor from the report, so two cursor leaks are expected, of
    // which only one is still open.
    EXPECT_EQ(testhost::Api().stop(), before + 3);
    EXPECT_EQ(Occurrences(Transcript(), "[host] leak: cursor"), 2) << Transcript();
    EXPECT_EQ(Occurrences(Transcript(), "(still open on"), 1) << Transcript();
    EXPECT_NE(Transcript().find("[host] leak: table file " + Goods(1)), std::string::npos) << Transcript();

    // With both cursors destroyed and the stream closed, the last stop is back at the base count.
    table_cursor_destroy(open.bytes);
    table_cursor_destroy(closed.bytes);
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
    EXPECT_EQ(testhost::Api().stop(), before);
}

// --- appends -------------------------------------------------------------------------

TEST_F(HostTables, AppendRoundTrip) {
    std::vector<tables::Record> goods = {Priced(1, "A", 10000, 12300), Priced(7, "B", 20000, 24600)};
    tables::WriteGoods(data_dir, 5, goods);
    Set("warehouse", "5");
    // The next number is one above the highest, not one above the record count: numbers 1 and 7
    // give 8, although there are only 2 records.
    EXPECT_EQ(next_record_number(sdk::kFileGoods), 8);

    char path[260];
    ASSERT_EQ(warehouse_file_path(5, path, "MMM", ".MGR", 103), 1);
    // A start value of -1 cannot be a real count, so the 2 below must have come from the open.
    int count = -1;
    void* stream = OpenGoods(path, &count);
    ASSERT_NE(stream, nullptr) << Transcript();
    EXPECT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        // The number is asked for again in each round. The first append has not been counted in
        // the file yet, but the host includes it, so the answers are 8 and then 9.
        int number = next_record_number(sdk::kFileGoods);
        EXPECT_EQ(number, 8 + i) << "the open stream's appends count";
        tables::Record r = Priced(number, "N" + std::to_string(i), 15000 + i, 18450 + i);
        Stage(r);
        // The record is taken from the buffer, so Stage has to come first. On success the caller's
        // count is raised as well, to 3 and then 4, and that same variable must be passed to the
        // following append.
        ASSERT_EQ(append_record(&count, K9(), stream), 1) << Transcript();
        EXPECT_EQ(count, 3 + i);
        goods.push_back(r);
    }
    // This makes the appended records part of the table and has to happen before the close;
    // without it the file would still count 2.
    EXPECT_EQ(write_record_count(stream, count, K9()), 1);
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
    EXPECT_EQ(stream, nullptr);

    std::vector<tables::Record> back = tables::ReadGoods(data_dir, 5);
    ASSERT_EQ(back.size(), goods.size());
    for (std::size_t i = 0; i < goods.size(); ++i)
        EXPECT_EQ(back[i], goods[i]) << "record " << i;
    // The header of 16 bytes and 4 records of 1024 make 4112 bytes, with no padding or trailing
    // data.
    EXPECT_EQ(fs::file_size(data_dir / "MMM005.MGR"), 16u + 4u * 1024u);
    EXPECT_EQ(next_record_number(sdk::kFileGoods), 10);
    EXPECT_EQ(Transcript(), "");

    // The code table appends the same way.
    tables::WriteCodes(data_dir, {});
    int codes = -1;
    void* s = _fopensw_check(sdk::kFileCodes, Win("codes.tab").c_str(), Codes(), &codes, nullptr, 0, 0, 0);
    ASSERT_NE(s, nullptr) << Transcript();
    EXPECT_EQ(codes, 0);
    tables::Record code = tables::Code("EXTRA", 5, 8);
    std::memcpy(DataOf(Codes()), code.data(), code.size());
    EXPECT_EQ(append_record(&codes, Codes(), s), 1);
    EXPECT_EQ(write_record_count(s, codes, Codes()), 1);
    EXPECT_EQ(close_table_file(1, 0, &s, 0), 1);
    EXPECT_EQ(tables::Read(data_dir / "codes.tab", sdk::kTableCodes, sdk::code_record::kSize),
              std::vector<tables::Record>{code});
}

TEST_F(HostTables, RefusedAppendsLeaveTheFileAsItWas) {
    const std::vector<tables::Record> goods = {Priced(1, "A", 1, 1), Priced(7, "B", 2, 2)};
    tables::WriteGoods(data_dir, 1, goods);
    const std::string before = Bytes("MMM001.MGR");
    int count = 0;
    void* stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr) << Transcript();
    int not_a_stream = 0;
    // The same stream serves all these cases, so a refusal must leave it usable and its record
    // count at 2. A wrong count is refused whether it is too high or too low, because it decides
    // where the caller believes the new record goes.
    struct Case {
        const char* what;
        int goods_number;
        int count;
        void* buffer;
        void* stream;
        const char* shown;
    } cases[] = {
        {"a count ahead of the file", 8, 3, K9(), stream, "the record count 3 is not the 2 records"},
        {"a count behind the file", 8, 1, K9(), stream, "the record count 1 is not the 2 records"},
        {"a goods number already present", 7, 2, K9(), stream, "goods number 7 is already in the file"},
        {"goods number 0", 0, 2, K9(), stream, "goods number 0 (goods numbers are 1 ... 32767)"},
        {"a negative goods number", -5, 2, K9(), stream, "goods number -5"},
        {"the code table's buffer", 8, 2, Codes(), stream, "the buffer is not the record buffer of table 49"},
        {"a stream _fopensw_check did not open", 8, 2, K9(), &not_a_stream, "did not open"},
    };
    for (const Case& c : cases) {
        testhost::Api().clear_transcript();
        Stage(Priced(c.goods_number, "X", 3, 3));
        // A copy is passed so that the comparison below can show that a refused append does not
        // raise the caller's count.
        int n = c.count;
        EXPECT_EQ(append_record(&n, c.buffer, c.stream), 0) << c.what;
        EXPECT_EQ(n, c.count) << c.what;
        EXPECT_NE(Transcript().find(c.shown), std::string::npos) << c.what << "\n" << Transcript();
    }
    // The stream has 2 records, so writing 3 would count one that does not exist. Writing 2 is
    // accepted although nothing was appended.
    EXPECT_EQ(write_record_count(stream, 3, K9()), 0);
    EXPECT_EQ(write_record_count(&not_a_stream, 2, K9()), 0);
    EXPECT_EQ(write_record_count(stream, 2, K9()), 1);
    void* none = nullptr;
    // A pointer the host did not hand out is refused and left as it was. A null stream and a null
    // address for the stream also answer 0.
    void* foreign = &not_a_stream;
    EXPECT_EQ(close_table_file(1, 0, &none, 0), 0);
    EXPECT_EQ(close_table_file(1, 0, &foreign, 0), 0);
    EXPECT_EQ(foreign, &not_a_stream);
    EXPECT_EQ(close_table_file(1, 0, nullptr, 0), 0);
    // The first argument is 0 here and 1 in the other calls, and the stream is closed either way.
    // Only now is the file compared, so that the close is covered too.
    EXPECT_EQ(close_table_file(0, 0, &stream, 0), 1);
    EXPECT_EQ(Bytes("MMM001.MGR"), before);
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 0) << "a stream is closed once";
}

TEST_F(HostTables, AppendsNeverCountedAreNotPartOfTheTable) {
    const std::vector<tables::Record> goods = {Priced(1, "A", 1, 1)};
    tables::WriteGoods(data_dir, 1, goods);
    int count = 0;
    void* stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr);
    Stage(Priced(2, "B", 1, 1));
    ASSERT_EQ(append_record(&count, K9(), stream), 1);
    // The close succeeds even though the append is lost; only the transcript tells. A caller
    // cannot learn from the answer that write_record_count was left out.
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
    EXPECT_NE(Transcript().find("were never counted with write_record_count; the table keeps 1"), std::string::npos)
        << Transcript();
    EXPECT_EQ(tables::ReadGoods(data_dir, 1), goods);
    // The next stream writes over the uncounted record.
    stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr);
    // The count is 1 again, so the next append goes to the place of the uncounted record. Its
    // goods number is free as well, since that record does not take part in the check for
    // duplicates.
    EXPECT_EQ(count, 1);
    Stage(Priced(2, "C", 1, 1));
    EXPECT_EQ(append_record(&count, K9(), stream), 1) << "goods number 2 was never part of the table";
    EXPECT_EQ(write_record_count(stream, count, K9()), 1);
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
    EXPECT_EQ(tables::ReadGoods(data_dir, 1).size(), 2u);
}

TEST_F(HostTables, FailedOpensReachTheCallback) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A")});
    tables::WriteCodes(data_dir, {});
    testpaths::WriteFile(data_dir / "MMM009.MGR", "this is a text, not a table file");
    int count = 0;
    // This stream stays open through the whole loop, because the last case needs the file to be
    // taken already.
    void* held = OpenGoods(Goods(1), &count);
    ASSERT_NE(held, nullptr);
    // The cases keep plain character pointers, so the paths need named strings that live as long
    // as the table; c_str() of a temporary would be left dangling.
    const std::string missing = Goods(4), bad = Goods(9), own = Goods(1), codes = Win("codes.tab");
    struct Case {
        const char* what;
        int file_number;
        const char* path;
        void* buffer;
        int* count;
        const char* shown;
    } cases[] = {
        {"a missing goods file", 4, missing.c_str(), K9(), &count, "cannot be opened for reading and writing"},
        {"a bad header", 4, bad.c_str(), K9(), &count, "is not a table file"},
        {"the code table's buffer", 4, own.c_str(), Codes(), &count, "not the record buffer of table 49"},
        {"the goods buffer for the code table", 154, codes.c_str(), K9(), &count, "not the record buffer of table 117"},
        {"a file that is no goods file", 4, codes.c_str(), K9(), &count, "is not a goods file (MMMnnn.MGR)"},
        {"no path", 4, nullptr, K9(), &count, "no path"},
        {"no record count", 4, own.c_str(), K9(), nullptr, "no record count"},
        {"an unknown file number", 933, own.c_str(), K9(), &count, "no table file numbered 933"},
        {"a file already open for appending", 4, own.c_str(), K9(), &count, "is already open for appending"},
    };
    for (const Case& c : cases) {
        testhost::Api().clear_transcript();
        // The counter and the transcript start afresh for each case. The callback must run exactly
        // once per failed open, and the same open with a null callback must fail just as quietly
        // with a null stream.
        g_callbacks = 0;
        void* s = _fopensw_check(c.file_number, c.path, c.buffer, c.count, reinterpret_cast<void*>(&CountingCallback),
                                 0, 0, 0);
        EXPECT_EQ(s, nullptr) << c.what;
        EXPECT_EQ(g_callbacks, 1) << c.what;
        EXPECT_NE(Transcript().find(c.shown), std::string::npos) << c.what << "\n" << Transcript();
        EXPECT_EQ(_fopensw_check(c.file_number, c.path, c.buffer, c.count, nullptr, 0, 0, 0), nullptr)
            << "without a callback: " << c.what;
    }
    // The host's own callback, as the plug-in passes it.
    testhost::Api().clear_transcript();
    // Here the address comes from the host's function table instead of this file, and the line in
    // the transcript proves that the host's own function was called.
    EXPECT_EQ(_fopensw_check(4, missing.c_str(), K9(), &count, AdresPrzejscia(pozycja::fopensw_callback), 0, 0, 0),
              nullptr);
    EXPECT_NE(Transcript().find("[host] fopensw_callback: a table file could not be opened"), std::string::npos)
        << Transcript();
    EXPECT_EQ(close_table_file(1, 0, &held, 0), 1);
}

TEST_F(HostTables, NextRecordNumber) {
    tables::WriteGoods(data_dir, 1, {});
    // The highest number comes first and a record numbered 0 follows, so neither the last record
    // nor the count of 3 gives the right answer. The largest number, 30, gives 31.
    tables::WriteGoods(data_dir, 2, {tables::Goods(30, "A"), tables::Goods(0, "empty"), tables::Goods(4, "B")});
    testpaths::WriteFile(data_dir / "MMM003.MGR", "GLTB");
    // A goods file without records starts at 1. The answer 0 means failure and cannot be taken for
    // a number, since goods numbers begin at 1: it is given for a damaged header, a missing file,
    // the code table and a warehouse below 0.
    struct Case {
        int warehouse;
        int file_number;
        int answer;
    } cases[] = {{1, 4, 1}, {2, 4, 31}, {3, 4, 0}, {6, 4, 0}, {2, 154, 0}, {-1, 4, 0}};
    for (const Case& c : cases) {
        *current_warehouse() = static_cast<short>(c.warehouse);
        EXPECT_EQ(next_record_number(c.file_number), c.answer) << c.warehouse << " " << c.file_number;
    }
    // While a stream is open on one warehouse, another one still reads its file.
    *current_warehouse() = 1;
    int count = 0;
    void* stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr);
    Stage(tables::Goods(next_record_number(4), "N"));
    ASSERT_EQ(append_record(&count, K9(), stream), 1);
    // The only record so far is an append that has not been counted, and it already moves the
    // answer from 1 to 2. Warehouse 2 is not affected by the open stream and still gives 31.
    EXPECT_EQ(next_record_number(4), 2);
    *current_warehouse() = 2;
    EXPECT_EQ(next_record_number(4), 31);
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
}

TEST_F(HostTables, FileCloseOfATableStreamClosesItAsCloseTableFileWould) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A")});
    int count = 0;
    void* stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr) << Transcript();
    Stage(tables::Goods(2, "B"));
    ASSERT_EQ(append_record(&count, K9(), stream), 1);
    // The appended record is in the file already, 16 + 2 * 1024 = 2064 bytes, although it has not
    // been counted.
    EXPECT_EQ(file_length(_fileno(static_cast<FILE*>(stream))), 16 + 2 * 1024) << "a table stream is the host's";
    // The services differ in their answers: file_close gives 0 for success, close_table_file gives
    // 1. This one also takes the stream by value, so the variable keeps its old pointer, and the
    // close that follows is refused as a second one.
    EXPECT_EQ(file_close(stream), 0);
    EXPECT_NE(Transcript().find("[host] file_close: 1 records appended to"), std::string::npos) << Transcript();
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 0) << "closed twice";
    stream = OpenGoods(Goods(1), &count);
    ASSERT_NE(stream, nullptr) << "the file is still held: " << Transcript();
    // The append was not counted before file_close, so the table is back at 1 record, as it would
    // be after close_table_file.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
}

// --- the catalogue ---------------------------------------------------------------------

TEST(HostCatalogue, FileNameRulesAndServedFiles) {
    struct Case {
        int table;
        const char* name;
        bool matches;
        int variant;
    } cases[] = {
        {49, "MMM001.MGR", true, 1},      {49, "mmm999.mgr", true, 999},      {49, "MMM000.MGR", true, 0},
        {49, "MMM01.MGR", false, 0},      {49, "MMM0001.MGR", false, 0},      {49, "MMM001.MGRX", false, 0},
        {49, "XMM001.MGR", false, 0},     {49, "MMM0A1.MGR", false, 0},       {117, "codes.tab", true, 0},
        {117, "CODES.TAB", true, 0},      {117, "codes.ta", false, 0},        {320, "pricelist12.tab", true, 12},
        {320, "pricelist.tab", false, 0}, {320, "pricelist1x.tab", false, 0},
    };
    for (const Case& c : cases) {
        int variant = -1;
        const glavro::TableInfo* t = glavro::TableByNumber(c.table);
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(glavro::IsTableFileName(*t, c.name, &variant), c.matches) << c.name;
        // The variant means something only when the name matches. The name built from that variant
        // must match too, so reading and writing names cannot drift apart.
        if (c.matches) {
            EXPECT_EQ(variant, c.variant) << c.name;
            EXPECT_TRUE(glavro::IsTableFileName(*t, glavro::TableFileName(*t, c.variant))) << c.name;
        }
    }
    EXPECT_EQ(glavro::GoodsFileName(7), "MMM007.MGR");
    // Files served by number: the goods file, the code table, the price
    // lists and their items.
    for (int file : {sdk::kFileGoods, sdk::kFileCodes, sdk::kFilePriceLists, sdk::kFilePriceListItems, 0, 48}) {
        const glavro::TableInfo* t = glavro::TableByFile(file);
        // Numbers 0 and 48 are there to be refused; the lookup must give null for them rather than
        // some default table.
        bool served = file != 0 && file != 48;
        EXPECT_EQ(t != nullptr, served) << file;
        if (t) {
            EXPECT_EQ(t->file_number, file);
        }
    }
}

// --- price-change journal ------------------------------------------------------------

TEST_F(HostTables, PriceChangeJournal) {
    Set("warehouse", "4");
    // Codes are Mazovia: "Żółw;1" needs quotes, so does a quote.
    tables::Record before = Priced(12, "\xA1\xA2\x92w;1", 100000, 123000);
    // The new gross shows the switch to four decimals: 153750 is 15.3750, which two decimals would
    // cut short, while 125000 fits into 12.50.
    tables::Record after = Priced(12, "\xA1\xA2\x92w;1", 125000, 153750);
    tables::Record quoted = Priced(3, "A\"B", 0, 0);
    tables::Record priced = Priced(3, "A\"B", 12345, 1.5e5);
    tables::WriteGoods(data_dir, 4, {quoted, before});
    // Each change is journalled with the write of its goods.
    auto change = [&](const tables::Record& now, const tables::Record& old, const char* description) {
        // The new record is staged because both services work on the buffer: the journal call
        // compares it with the old copy, and goods_record then writes it. The goods number has to
        // be set to the same goods beforehand.
        Stage(now);
        *current_goods_number() = glavro::RecordShort(now.data(), sdk::k9::kGoodsNumber);
        EXPECT_EQ(register_price_change(DataOf(K9()), old.data(), 0, 1, description), 1);
        EXPECT_EQ(goods_record(2, 0), 1) << Transcript();
    };
    change(after, before, "Velmoran TOP_40_HZC");
    change(priced, quoted, "nowa \x86");
    // The file has its column names once, then one row per change in the order they were made.
    // Codes and descriptions are converted from Mazovia, so the byte 0x86 arrives as ą. A quote
    // inside a field is doubled, and the field is wrapped in quotes.
    EXPECT_EQ(Bytes("journal.csv"),
              "warehouse;goods;code;old net;old gross;new net;new gross;description\n"
              "4;12;\"Żółw;1\";10.00;12.30;12.50;15.3750;Velmoran TOP_40_HZC\n"
              "4;3;\"A\"\"B\";0.00;0.00;1.2345;15.00;nowa ą\n");
    EXPECT_NE(Transcript().find("[host] price change: warehouse 4, goods 12 (Żółw;1): net 10.00 -> 12.50, "
                                "gross 12.30 -> 15.3750 (Velmoran TOP_40_HZC), with 0, 1\n"),
              std::string::npos)
        << Transcript();

    EXPECT_EQ(register_price_change(nullptr, before.data(), 0, 1, "x"), 0);
    EXPECT_NE(Transcript().find("[host] register_price_change: no record"), std::string::npos);
    EXPECT_EQ(goods_record(2, 0), 1) << Transcript();
    // Three line ends are the column names and the two good changes. The write of the goods after
    // the refused call succeeds without adding a row.
    EXPECT_EQ(Occurrences(Bytes("journal.csv"), "\n"), 3) << "a refused change is not journalled";
}

// A semicolon, a quote, a line feed or a carriage return forces quotes, since each would otherwise
// break the row apart; spaces do not.
TEST(HostCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glavro::CsvField(c.text), c.field) << c.text;
        // The line starts with other fields in it, to show that appending keeps them and adds the
        // same text CsvField gives, without a separator of its own.
        std::string line = "3;1;";
        EXPECT_EQ(glavro::AppendCsvField(line, c.text), std::string("3;1;") + c.field) << c.text;
    }
}

TEST(HostCsv, PricesAreWrittenWithTwoDecimalsOrFour) {
    // The value is rounded to a whole number first, and only then are the decimals chosen: 99.6
    // becomes 100 and prints as 0.01, while -12345.4 becomes -12345 and needs four decimals. The
    // limit is 1e15 in either direction, itself included; beyond it, and for a NaN, there is no
    // number to print.
    struct Case {
        double scaled;  // times 10000
        const char* text;
    } cases[] = {
        {0.0, "0.00"},
        {25000.0, "2.50"},
        {12345.0, "1.2345"},
        {10001.0, "1.0001"},
        {-5000.0, "-0.50"},
        {-12345.4, "-1.2345"},
        {0.4, "0.00"},
        {99.6, "0.01"},
        {1e15, "100000000000.00"},
        {-1e15, "-100000000000.00"},
        {1e15 + 1e4, "invalid"},
        {std::numeric_limits<double>::quiet_NaN(), "invalid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glavro::PriceText(c.scaled), c.text) << c.scaled;
}

// --- fatal stop ------------------------------------------------------------------------

TEST_F(HostTables, FatalErrorReportsAndEndsTheProcessWithStatus4) {
    // In this style the child process starts the test program again and runs this test from its
    // beginning. The lines that empty and create the directory therefore run in the child as well,
    // before it starts the host there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs in a data directory the parent can name.
    const fs::path dir = testpaths::BinDir() / "scratch" / "fatal-error";
    std::error_code ec;
    // The error code overload does not throw, so a directory that cannot be removed does not end
    // the test here. Clearing it keeps a transcript of an earlier run from being read below.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    // The cursor is left open on purpose, so that the fatal stop has a leak to report. The child
    // must end with status 4, and the parent goes on afterwards.
    EXPECT_EXIT(
        {
            testhost::Api().start(dir.string().c_str());
            testhost::Api().set("quiet", "1");
            tables::WriteCodes(dir, {});
            static Cursor left_open;
            table_cursor_open(left_open.bytes, nullptr, sdk::kFileCodes, nullptr, 0, 0);
            fatal_error(1175);
        },
        ::testing::ExitedWithCode(4), "");
    // The child's transcript is out of the parent's reach in memory, so it is read from the file
    // in the shared directory. The leak line must follow the fatal error directly, which shows
    // that leftovers are still reported on this way out.
    std::string shown = testpaths::ReadFile(dir / "transcript.txt");
    EXPECT_NE(shown.find("[host] fatal error 1175: the host stops\n[host] leak: cursor 1 was never destroyed"),
              std::string::npos)
        << shown;
}

}  // namespace
