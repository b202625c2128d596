//===- goods_test.cpp - The host's current goods --------------------------===//
//
// The host's current goods: current_goods_number and goods_record, which
// read the goods of the current warehouse into table 49's record buffer and
// write them back in place.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "unit/host_fixture.h"
#include "unit/table_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRead = -1;
constexpr int kWrite = 2;

tables::Record Priced(int number, const std::string& code, double net, double gross) {
    tables::Record r = tables::Goods(number, code, "name " + code);
    glavro::SetRecordDouble(r.data(), sdk::k9::kNet, net);
    glavro::SetRecordDouble(r.data(), sdk::k9::kGross, gross);
    return r;
}

class HostGoods : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Numbered out of file order, so both the direct place and the scan
        // are needed to find them.
        shop = {Priced(1, "A", 10000, 12300), Priced(2, "B", 20000, 24600), Priced(5, "E", 50000, 61500),
                Priced(4, "D", 40000, 49200)};
        tables::WriteGoods(data_dir, 3, shop);
        *current_warehouse() = 3;
    }
    unsigned char* Buffer() { return DaneRekordu(table_buffer(sdk::kTableGoods)); }
    tables::Record InBuffer() { return tables::Record(Buffer(), Buffer() + sdk::k9::kSize); }
    int Goods(int warehouse, int number, int operation) {
        *current_warehouse() = static_cast<short>(warehouse);
        *current_goods_number() = number;
        return goods_record(operation, 0);
    }
    // A write of the buffer as the record of goods number.
    int Write(int warehouse, int number) {
        if (unsigned char* b = Buffer())
            glavro::SetRecordShort(b, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(number));
        return Goods(warehouse, number, kWrite);
    }
    std::string File(int warehouse = 3) { return testpaths::ReadFile(data_dir / glavro::GoodsFileName(warehouse)); }
    // The shop anew and no journal; a start lets go of the goods files the
    // host keeps open.
    void Restart() {
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        tables::WriteGoods(data_dir, 3, shop);
        fs::remove(data_dir / "journal.csv");
    }
    // The journal's lines after its header.
    std::vector<std::string> JournalLines() {
        std::vector<std::string> lines;
        std::istringstream in(testpaths::ReadFile(data_dir / "journal.csv"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    std::vector<tables::Record> shop;
};

TEST_F(HostGoods, ReadsTheGoodsOfTheCurrentWarehouseAndNumber) {
    int* number = current_goods_number();
    EXPECT_EQ(*number, 0) << "every start begins at no goods";
    for (const tables::Record& r : shop) {
        int n = glavro::RecordShort(r.data(), sdk::k9::kGoodsNumber);
        std::memset(Buffer(), 0x5A, sdk::k9::kSize);
        ASSERT_EQ(Goods(3, n, kRead), 1) << "goods " << n << "\n" << Transcript();
        EXPECT_TRUE(InBuffer() == r) << "goods " << n;
        EXPECT_EQ(current_goods_number(), number) << "one address for the process";
    }
    EXPECT_EQ(Transcript(), "");
}

TEST_F(HostGoods, WritesOneRecordInPlace) {
    const std::string before = File();
    ASSERT_EQ(Goods(3, 5, kRead), 1);
    glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, 99990000.0);
    glavro::SetRecordDouble(Buffer(), sdk::k9::kNet, 81290000.0);
    ASSERT_EQ(goods_record(kWrite, 0), 1) << Transcript();
    auto after = tables::ReadGoods(data_dir, 3);
    ASSERT_EQ(after.size(), shop.size());
    EXPECT_TRUE(after[0] == shop[0] && after[1] == shop[1] && after[3] == shop[3]) << "other goods changed";
    EXPECT_EQ(glavro::RecordDouble(after[2].data(), sdk::k9::kGross), 99990000.0);
    EXPECT_EQ(glavro::RecordDouble(after[2].data(), sdk::k9::kNet), 81290000.0);
    EXPECT_EQ(File().size(), before.size());
    // A second write of other goods, and a read back of the first.
    ASSERT_EQ(Goods(3, 1, kRead), 1);
    glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, 1.0);
    ASSERT_EQ(goods_record(kWrite, 0), 1);
    ASSERT_EQ(Goods(3, 5, kRead), 1);
    EXPECT_EQ(glavro::RecordDouble(Buffer(), sdk::k9::kGross), 99990000.0);
    EXPECT_EQ(glavro::RecordDouble(tables::ReadGoods(data_dir, 3)[0].data(), sdk::k9::kGross), 1.0);
}

TEST_F(HostGoods, RefusalsAnswerZeroAndChangeNoFile) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(3, "Trzy"), tables::Warehouse(4, "Bez pliku")});
    struct Case {
        const char* what;
        std::function<int()> run;
        const char* shown;  // the host's note; empty: answered without one
    } cases[] = {
        {"goods not in the file", [&] { return Goods(3, 3, kRead); }, ""},
        {"goods past the file", [&] { return Goods(3, 6, kRead); }, ""},
        {"goods number 0", [&] { return Goods(3, 0, kRead); }, "goods number 0 (goods numbers are 1 ... 32767)"},
        {"goods number -1", [&] { return Write(3, -1); }, "goods number -1"},
        {"goods number 32768", [&] { return Goods(3, 32768, kRead); }, "goods number 32768"},
        {"warehouse -1", [&] { return Goods(-1, 1, kRead); }, "no warehouse -1 (warehouses are 0 ... 999)"},
        {"warehouse 1000", [&] { return Write(1000, 1); }, "no warehouse 1000"},
        {"no goods file", [&] { return Goods(4, 1, kRead); }, "MMM004.MGR cannot be opened"},
        {"no goods file to write", [&] { return Write(4, 1); }, "MMM004.MGR cannot be opened for writing"},
        {"operation 0", [&] { return Goods(3, 1, 0); }, "operation 0 is not provided"},
        {"operation 1", [&] { return Goods(3, 1, 1); }, "operation 1 is not provided"},
        {"a record of other goods written as goods 2",
         [&] {
             Goods(3, 1, kRead);
             *current_goods_number() = 2;
             return goods_record(kWrite, 0);
         },
         "the record buffer holds goods 1, not the current goods 2; nothing written"},
        {"write of goods not in the file", [&] { return Write(3, 3); }, ""},
    };
    const std::string file = File();
    for (const Case& c : cases) {
        testhost::Api().clear_transcript();
        std::memset(Buffer(), 0x5A, sdk::k9::kSize);
        EXPECT_EQ(c.run(), 0) << c.what;
        if (c.shown[0]) {
            EXPECT_EQ(Transcript().rfind("[host] goods_record: ", 0), 0u) << c.what << "\n" << Transcript();
            EXPECT_NE(Transcript().find(c.shown), std::string::npos) << c.what << "\n" << Transcript();
        } else
            EXPECT_EQ(Transcript(), "") << c.what;
        EXPECT_EQ(File(), file) << c.what;
        EXPECT_FALSE(fs::exists(data_dir / "MMM004.MGR")) << c.what;
    }
}

TEST_F(HostGoods, FailedReadLeavesNoGoodsInTheBuffer) {
    for (int n : {3, 0, 40000}) {
        std::memset(Buffer(), 0x5A, sdk::k9::kSize);
        EXPECT_EQ(Goods(3, n, kRead), 0);
        EXPECT_TRUE(InBuffer() == tables::Record(sdk::k9::kSize, 0)) << "goods " << n;
    }
    // A refused write leaves the buffer as the caller had it.
    ASSERT_EQ(Goods(3, 2, kRead), 1);
    *current_goods_number() = 4;
    EXPECT_EQ(goods_record(kWrite, 0), 0);
    EXPECT_TRUE(InBuffer() == shop[1]);
}

TEST_F(HostGoods, FilesTheHostCannotUse) {
    struct Case {
        const char* what;
        std::function<void()> make;
        int record_length;
        const char* shown;
    } cases[] = {
        {"not a table file", [&] { testpaths::WriteFile(data_dir / "MMM003.MGR", std::string(2000, 'x')); }, 1024,
         "MMM003.MGR is not a table file"},
        {"another record size",
         [&] { tables::Write(data_dir / "MMM003.MGR", sdk::kTableGoods, 512, {tables::Record(512, 0)}); }, 1024,
         "has records of 512 bytes, not 1024"},
        {"shorter than its count",
         [&] {
             std::string f = File();
             testpaths::WriteFile(data_dir / "MMM003.MGR", f.substr(0, f.size() - 10));
         },
         1024, "is shorter than its 4 records"},
        {"no record buffer", [] {}, 0, "table 49 has no record buffer"},
        {"a record buffer too short for goods", [] {}, 1000, "holds 1000 bytes, a goods record 1024"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        tables::WriteGoods(data_dir, 3, shop);
        c.make();
        Set("record-length.49", std::to_string(c.record_length));
        const std::string file = File();
        EXPECT_EQ(Goods(3, 2, kRead), 0) << c.what;
        EXPECT_EQ(Write(3, 2), 0) << c.what;
        EXPECT_EQ(Occurrences(Transcript(), c.shown), 2) << c.what << "\n" << Transcript();
        EXPECT_EQ(File(), file) << c.what;
    }
}

TEST_F(HostGoods, FileNobodyMayWriteIsReadButNotWritten) {
    // Another program holds the file and lets others only read it.
    HANDLE other = CreateFileW((data_dir / "MMM003.MGR").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const std::string file = File();
    EXPECT_EQ(Goods(3, 4, kRead), 1) << Transcript();
    EXPECT_TRUE(InBuffer() == shop[3]);
    glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, 1.0);
    EXPECT_EQ(goods_record(kWrite, 0), 0);
    EXPECT_NE(Transcript().find("MMM003.MGR cannot be opened for writing"), std::string::npos) << Transcript();
    CloseHandle(other);
    EXPECT_EQ(File(), file);
    EXPECT_EQ(goods_record(kWrite, 0), 1) << "once the file is free again\n" << Transcript();
}

TEST_F(HostGoods, SeesGoodsAppendedAfterItsLastCall) {
    ASSERT_EQ(Goods(3, 1, kRead), 1);
    EXPECT_EQ(Goods(3, 6, kRead), 0);
    // New goods appended through the host's table stream meanwhile.
    int count = 0;
    void* buffer = table_buffer(sdk::kTableGoods);
    std::string path = std::string(data_directory()) + "\\MMM003.MGR";
    void* stream = _fopensw_check(sdk::kFileGoods, path.c_str(), buffer, &count, nullptr, 0, 0, 0);
    ASSERT_NE(stream, nullptr) << Transcript();
    tables::Record added = Priced(6, "F", 60000, 73800);
    std::memcpy(Buffer(), added.data(), added.size());
    ASSERT_EQ(append_record(&count, buffer, stream), 1);
    ASSERT_EQ(write_record_count(stream, count, buffer), 1);
    EXPECT_EQ(Goods(3, 6, kRead), 1) << "appended while the stream is open\n" << Transcript();
    EXPECT_TRUE(InBuffer() == added);
    ASSERT_EQ(close_table_file(1, 0, &stream, 0), 1);
    glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, 5.0);
    ASSERT_EQ(goods_record(kWrite, 0), 1);
    EXPECT_EQ(glavro::RecordDouble(tables::ReadGoods(data_dir, 3)[4].data(), sdk::k9::kGross), 5.0);
}

TEST_F(HostGoods, GoodsOfManyWarehousesAtOnce) {
    // More goods files than the host keeps open: each is still read and
    // written where it lies.
    for (int w = 10; w < 90; ++w)
        tables::WriteGoods(data_dir, w, {Priced(1, "W" + std::to_string(w), w, w)});
    for (int round = 0; round < 2; ++round)
        for (int w = 10; w < 90; ++w) {
            ASSERT_EQ(Goods(w, 1, kRead), 1) << w << "\n" << Transcript();
            ASSERT_EQ(glavro::RecordDouble(Buffer(), sdk::k9::kGross), round == 0 ? w : w + 0.5) << w;
            glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, w + 0.5);
            ASSERT_EQ(goods_record(kWrite, 0), 1) << w;
        }
    for (int w = 10; w < 90; ++w)
        EXPECT_EQ(glavro::RecordDouble(tables::ReadGoods(data_dir, w)[0].data(), sdk::k9::kGross), w + 0.5) << w;
}

}  // namespace

namespace {

// A goods write is forced to the disk at the next durable point: the close of
// a file written through the host, or the end of a command. When it cannot
// be, that point fails, so the plug-in keeps the price file it came from.
TEST_F(HostGoods, WritesAreForcedToTheDiskAtTheNextDurablePoint) {
    auto written_file = [&](const char* name) {
        void* out = fopen_share(name, "wb", 64, 0, -1, 0, 0, 0, 0);
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(file_write("x", 1, 1, out), 1);
        return out;
    };
    const std::string pending = "the shop's writes before";
    struct Case {
        const char* what;
        bool goods_written;
        int close_answer;
        int pending_said, own_said;
    } cases[] = {
        // The first flush after arming fails: the goods file's, when it waits.
        {"a goods write waits", true, -1, 1, 0},
        {"nothing waits", false, -1, 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        tables::WriteGoods(data_dir, 3, shop);
        if (c.goods_written) {
            ASSERT_EQ(Goods(3, 5, kRead), 1);
            ASSERT_EQ(goods_record(kWrite, 0), 1) << Transcript();
        }
        void* out = written_file("archive.bin");
        Fail("disk_flush:1");
        EXPECT_EQ(file_close(out), c.close_answer) << c.what << "\n" << Transcript();
        EXPECT_EQ(Occurrences(Transcript(), pending), c.pending_said) << c.what << "\n" << Transcript();
        EXPECT_EQ(Occurrences(Transcript(), "archive.bin cannot be written whole"), c.own_said) << c.what;
        testhost::Api().clear_failures();
        // Forced once, the write waits no more: the next close is its own.
        void* again = written_file("again.bin");
        EXPECT_EQ(file_close(again), 0) << c.what << "\n" << Transcript();
    }
    // The end of a command is a durable point too.
    testhost::Api().command_scope(1);
    ASSERT_EQ(Goods(3, 4, kRead), 1);
    ASSERT_EQ(goods_record(kWrite, 0), 1);
    Fail("disk_flush:1");
    testhost::Api().command_scope(0);
    EXPECT_EQ(Occurrences(Transcript(), "[host] command: the shop's writes cannot all be put on the disk"), 1)
        << Transcript();
    testhost::Api().clear_failures();
    EXPECT_EQ(tables::ReadGoods(data_dir, 3), shop) << "the prices written as read";
}

// Where goods were found is kept, but never trusted past the record's own
// goods number: a file rewritten in place under the host moves no write onto
// other goods.
TEST_F(HostGoods, AKeptPlaceIsCheckedAgainstTheRecordEveryCall) {
    ASSERT_EQ(Goods(3, 5, kRead), 1);
    ASSERT_EQ(Goods(3, 4, kRead), 1);
    std::vector<tables::Record> moved = {shop[0], shop[1], shop[3], shop[2]};  // 4 and 5 swapped
    testpaths::WriteFile(data_dir / glavro::GoodsFileName(3), [&] {
        tables::WriteGoods(data_dir, 4, moved);
        return File(4);
    }());
    ASSERT_EQ(Goods(3, 5, kRead), 1);
    EXPECT_TRUE(InBuffer() == shop[2]);
    glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, 70000.0);
    ASSERT_EQ(goods_record(kWrite, 0), 1) << Transcript();
    *current_goods_number() = 4;
    ASSERT_EQ(goods_record(kRead, 0), 1);
    EXPECT_TRUE(InBuffer() == shop[3]) << "goods 4 kept its record";
    auto after = tables::ReadGoods(data_dir, 3);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(glavro::RecordDouble(after[3].data(), sdk::k9::kGross), 70000.0) << "goods 5, where it now lies";
    EXPECT_TRUE(after[2] == shop[3]);
}

}  // namespace

namespace {

// --- price changes paired with their writes ---------------------------------------------

// A change register_price_change is given is journalled with the write of
// its goods that follows, and only when that write reaches the file.
TEST_F(HostGoods, AChangeIsJournalledWithTheWriteOfItsGoods) {
    const std::string path = glavro::Utf8Of(data_dir / glavro::GoodsFileName(3));
    // Goods n read and given new prices in the buffer, the change registered.
    auto change = [&](int n, double net, double gross) {
        ASSERT_EQ(Goods(3, n, kRead), 1);
        tables::Record before = InBuffer();
        glavro::SetRecordDouble(Buffer(), sdk::k9::kNet, net);
        glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, gross);
        EXPECT_EQ(register_price_change(Buffer(), before.data(), 0, 1, "opis"), 1);
    };
    // New goods n registered in the buffer and appended to the goods file.
    auto append = [&](int n, const char* code) {
        int count = 0;
        void* stream =
            _fopensw_check(sdk::kFileGoods, path.c_str(), table_buffer(sdk::kTableGoods), &count, nullptr, 0, 0, 0);
        ASSERT_NE(stream, nullptr) << Transcript();
        tables::Record before = tables::Goods(n, "");
        tables::Record now = Priced(n, code, 10000, 12300);
        *current_warehouse() = 3;
        std::memcpy(Buffer(), now.data(), now.size());
        EXPECT_EQ(register_price_change(Buffer(), before.data(), 0, 1, "opis"), 1);
        int appended = append_record(&count, table_buffer(sdk::kTableGoods), stream);
        if (appended)
            write_record_count(stream, count, table_buffer(sdk::kTableGoods));
        close_table_file(appended, 0, &stream, 0);
    };
    const std::string e_changed = "3;5;E;5.00;6.15;7.00;8.61;opis";
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> lines;  // the journal's lines after its header
        const char* shown;               // in the transcript, or ""
        bool changed = false;            // goods E hold new prices
    } cases[] = {
        {"written", [&] { change(5, 70000, 86100), Write(3, 5); }, {e_changed}, "", true},
        {"written within a command",
         [&] {
             testhost::Api().command_scope(1);
             change(5, 70000, 86100), Write(3, 5);
             testhost::Api().command_scope(0);
         },
         {e_changed},
         "",
         true},
        {"registered twice, the later written",
         [&] { change(5, 1, 1), change(5, 70000, 86100), Write(3, 5); },
         {e_changed},
         "[host] price change of warehouse 3, goods 5 (E) left out of the journal: no write of its goods followed",
         true},
        {"the write refused: the buffer holds other goods",
         [&] {
             change(5, 70000, 86100);
             glavro::SetRecordShort(Buffer(), sdk::k9::kGoodsNumber, 2);
             *current_goods_number() = 5;
             EXPECT_EQ(goods_record(kWrite, 0), 0);
         },
         {},
         "left out of the journal: its goods were not written"},
        {"other goods written",
         [&] { change(5, 70000, 86100), Goods(3, 2, kRead), Goods(3, 2, kWrite); },
         {},
         "left out of the journal: its goods were not written"},
        {"goods the file lacks", [&] { change(5, 70000, 86100), Write(3, 9); }, {}, "left out of the journal"},
        {"the goods file held by another program that lets it be read only",
         [&] {
             HANDLE held = CreateFileW((data_dir / glavro::GoodsFileName(3)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
             change(5, 70000, 86100);
             EXPECT_EQ(Write(3, 5), 0);
             CloseHandle(held);
         },
         {},
         "cannot be opened for writing"},
        {"no write before the command's end",
         [&] {
             testhost::Api().command_scope(1);
             change(5, 70000, 86100);
             testhost::Api().command_scope(0);
             // A write after the change was dropped has no line of its own.
             Write(3, 5);
         },
         {},
         "left out of the journal: no write of its goods followed",
         true},
        {"new goods appended", [&] { append(6, "F"); }, {"3;6;F;0.00;0.00;1.00;1.23;opis"}, ""},
        {"new goods refused: their number is in the file",
         [&] { append(5, "F"); },
         {},
         "left out of the journal: its goods were not written"},
        {"new goods whose record did not reach the file",
         [&] {
             // The journal's flush is the first, the record's the second.
             Fail("disk_flush:2");
             append(6, "F");
             testhost::Api().clear_failures();
         },
         {},
         "[host] price change of warehouse 3, goods 6 (F) taken out of the journal: its goods were not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        testhost::Api().clear_transcript();
        c.run();
        EXPECT_EQ(JournalLines(), c.lines) << Transcript();
        EXPECT_TRUE(std::string(c.shown).empty() || Transcript().find(c.shown) != std::string::npos) << Transcript();
        auto goods = tables::ReadGoods(data_dir, 3);
        EXPECT_EQ(goods.size() > 2 && goods[2] != shop[2], c.changed);
    }
}

}  // namespace

namespace {

// --- writes held within a command ---------------------------------------------------------

// Within a command the goods writes and their journal lines are held: reads
// through the host see them at once, the files get them at the next durable
// point, the journal's lines on the disk before the records. A block of lines
// that cannot be written is cut off again and takes its records with it: no
// goods record holds a change the journal lacks, no cut line is left, and the
// durable point fails, so the plug-in keeps the price file.
TEST_F(HostGoods, WithinACommandWritesAreHeldUntilADurablePoint) {
    const fs::path journal = data_dir / "journal.csv";
    auto change = [&](int n, double gross) {
        ASSERT_EQ(Goods(3, n, kRead), 1);
        tables::Record before = InBuffer();
        glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, gross);
        ASSERT_EQ(register_price_change(Buffer(), before.data(), 0, 1, "opis"), 1);
        ASSERT_EQ(goods_record(kWrite, 0), 1) << Transcript();
    };
    struct Case {
        const char* what;
        const char* fail;  // armed before the durable point
        int close_answer;
        bool on_disk;
    } cases[] = {
        {"the durable point writes them", "", 0, true},
        // The first flush after arming is the journal's block.
        {"the journal's block cannot be written", "disk_flush:1", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        testhost::Api().command_scope(1);
        change(5, 70000);
        change(1, 15000);
        ASSERT_EQ(Goods(3, 5, kRead), 1);
        EXPECT_EQ(glavro::RecordDouble(Buffer(), sdk::k9::kGross), 70000.0) << "a read sees the held write";
        EXPECT_EQ(tables::ReadGoods(data_dir, 3), shop) << "held, not in the file yet";
        EXPECT_TRUE(JournalLines().empty());
        void* out = fopen_share("archive.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(file_write("x", 1, 1, out), 1);
        if (*c.fail)
            Fail(c.fail);
        EXPECT_EQ(file_close(out), c.close_answer) << Transcript();
        testhost::Api().clear_failures();
        auto goods = tables::ReadGoods(data_dir, 3);
        ASSERT_EQ(goods.size(), shop.size());
        const std::string text = testpaths::ReadFile(journal);
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "a cut line is left:\n" << text;
        if (c.on_disk) {
            EXPECT_EQ(glavro::RecordDouble(goods[2].data(), sdk::k9::kGross), 70000.0);
            EXPECT_EQ(glavro::RecordDouble(goods[0].data(), sdk::k9::kGross), 15000.0);
            EXPECT_EQ(JournalLines(),
                      (std::vector<std::string>{"3;5;E;5.00;6.15;5.00;7.00;opis", "3;1;A;1.00;1.23;1.00;1.50;opis"}));
        } else {
            EXPECT_EQ(goods, shop) << "a record whose journal line is not there";
            EXPECT_TRUE(JournalLines().empty());
            EXPECT_NE(Transcript().find("journal.csv cannot be written; the 2 changes held for it are not made"),
                      std::string::npos)
                << Transcript();
        }
        testhost::Api().command_scope(0);
        EXPECT_EQ(tables::ReadGoods(data_dir, 3), goods) << "nothing more at the command's end";
    }
}

// Within a command, goods read one after the other (as a price file lists
// them) are read ahead; every read still gives the record as the host last
// wrote it: held, written out at a durable point, or appended by a stream.
TEST_F(HostGoods, WithinACommandReadsGoingForwardSeeEveryWrite) {
    std::vector<tables::Record> expected;
    for (int n = 1; n <= 150; ++n)
        expected.push_back(Priced(n, "G" + std::to_string(n), n * 100.0, n * 123.0));
    tables::WriteGoods(data_dir, 3, expected);
    testhost::Api().command_scope(1);
    auto durable_point = [&] {
        void* out = fopen_share("archive.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(file_close(out), 0) << Transcript();
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 1; n <= static_cast<int>(expected.size()); ++n) {
            SCOPED_TRACE("pass " + std::to_string(pass) + ", goods " + std::to_string(n));
            ASSERT_EQ(Goods(3, n, kRead), 1) << Transcript();
            ASSERT_TRUE(InBuffer() == expected[static_cast<std::size_t>(n - 1)]);
            glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, pass * 1000.0 + n);
            ASSERT_EQ(goods_record(kWrite, 0), 1) << Transcript();
            expected[static_cast<std::size_t>(n - 1)] = InBuffer();
            if (n % 40 == 0) {
                // Written out now: read again, the one before, then forward
                // onto it (which what was read ahead covers).
                durable_point();
                for (int again : {n - 1, n}) {
                    ASSERT_EQ(Goods(3, again, kRead), 1);
                    ASSERT_TRUE(InBuffer() == expected[static_cast<std::size_t>(again - 1)]) << again;
                }
            }
            if (pass == 0 && n == 148) {
                // Appended behind the goods read ahead, through a stream.
                int count = static_cast<int>(expected.size());
                void* stream = _fopensw_check(sdk::kFileGoods, (std::string(data_directory()) + "\\MMM003.MGR").c_str(),
                                              table_buffer(sdk::kTableGoods), &count, nullptr, 0, 0, 0);
                ASSERT_NE(stream, nullptr) << Transcript();
                tables::Record added = Priced(151, "NEW", 1.0, 2.0);
                std::memcpy(Buffer(), added.data(), added.size());
                ASSERT_EQ(append_record(&count, table_buffer(sdk::kTableGoods), stream), 1);
                ASSERT_EQ(write_record_count(stream, count, nullptr), 1);
                ASSERT_EQ(close_table_file(1, 0, &stream, 0), 1);
                expected.push_back(added);
            }
        }
    testhost::Api().command_scope(0);
    EXPECT_TRUE(tables::ReadGoods(data_dir, 3) == expected) << "the file holds every write";
}

// A journal whose last line was cut (a power cut in its write) is taken up
// again at the start: the cut bytes set aside in journal.cut and said, the
// next change on a line of its own.
TEST_F(HostGoods, AJournalEndingInACutLineIsSetAsideAtTheStart) {
    const std::string header = glavro::kJournalHeader;
    const std::string first = "3;5;E;5.00;6.15;5.00;7.00;opis\n";
    for (const std::string& eol : {std::string("\n"), std::string("\r\n")}) {
        SCOPED_TRACE(eol.size() == 1 ? "LF" : "CR LF");
        const std::string head = header.substr(0, header.size() - 1) + eol;
        testpaths::WriteFile(data_dir / "journal.csv", head + first + "3;1;A;1.0");
        fs::remove(data_dir / "journal.cut");
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        EXPECT_EQ(testpaths::ReadFile(data_dir / "journal.csv"), head + first);
        EXPECT_EQ(testpaths::ReadFile(data_dir / "journal.cut"), "3;1;A;1.0\n");
        EXPECT_EQ(Occurrences(Transcript(), "journal.csv ended in a cut line (9 bytes after the last line end"), 1)
            << Transcript();
        Set("quiet", "1");
        tables::WriteGoods(data_dir, 3, shop);
        ASSERT_EQ(Goods(3, 1, kRead), 1);
        tables::Record before = InBuffer();
        glavro::SetRecordDouble(Buffer(), sdk::k9::kGross, 15000.0);
        ASSERT_EQ(register_price_change(Buffer(), before.data(), 0, 1, "opis"), 1);
        ASSERT_EQ(goods_record(kWrite, 0), 1);
        EXPECT_EQ(testpaths::ReadFile(data_dir / "journal.csv"), head + first + "3;1;A;1.00;1.23;1.00;1.50;opis\n");
    }
    // A whole journal, and one that is no journal, are left as they are.
    for (const std::string& bytes : {header + first, std::string("cena;kod\nabc")}) {
        testpaths::WriteFile(data_dir / "journal.csv", bytes);
        fs::remove(data_dir / "journal.cut");
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        EXPECT_EQ(testpaths::ReadFile(data_dir / "journal.csv"), bytes);
        EXPECT_FALSE(fs::exists(data_dir / "journal.cut"));
    }
}

}  // namespace
