//===- damaged_tables_test.cpp - Damaged table files ----------------------===//
//
// Damaged goods files, code tables and lists' headers against every service
// that reads or writes them: each answers its failure value, names the file,
// and leaves its bytes as they were.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "unit/host_fixture.h"
#include "unit/table_files.h"

namespace fs = std::filesystem;

namespace {

// Raw zeroed storage for a host cursor. The tests hand its bytes to table_cursor_open and, though
// that open is expected to fail, to table_cursor_destroy as well.
struct alignas(8) Cursor {
    unsigned char bytes[sdk::cursor::kSize] = {};
};

using testpaths::RandomBytes;

// Overwrites the record count, the four bytes at offset 12 of the 16-byte header, in its own copy.
// The input must hold at least 16 bytes, or the copy runs past its end.
std::string WithCount(std::string bytes, std::int32_t n) {
    std::memcpy(bytes.data() + 12, &n, 4);
    return bytes;
}

// The damages a disk or another program leaves, made from the sound bytes
// of a table file of records of `size` bytes; "" for a directory instead.
struct Damage {
    const char* name;
    // Answers the damaged bytes, or the marker "<directory>" when a directory is to take the
    // file's place; an empty string means a file of zero length.
    std::function<std::string(const std::string& sound, int size)> make;
};
const Damage kDamages[] = {
    {"cut mid-record", [](const std::string& s, int size) { return s.substr(0, s.size() - size / 2); }},
    {"cut inside the header", [](const std::string& s, int) { return s.substr(0, 10); }},
    {"a count past the file",
     [](const std::string& s, int size) {
         // Three more records than the file holds: two goods of 1024 bytes make 2064 bytes, (2064
         // - 16) / 1024 is 2, so the header claims 5.
         return WithCount(s, static_cast<std::int32_t>((s.size() - 16) / size) + 3);
     }},
    {"another table's header",
     [](const std::string& s, int) {
         std::string b = s;
         std::int32_t other[2] = {sdk::kTableWarehouses, sdk::warehouse_record::kSize};
         // Bytes 4 to 11 hold the table number and the record size. The count after them stays
         // sound, so only the table's identity is wrong.
         std::memcpy(b.data() + 4, other, 8);
         return b;
     }},
    {"random bytes", [](const std::string& s, int) { return RandomBytes(s.size(), 49); }},
    {"zero length", [](const std::string&, int) { return std::string(); }},
    {"a directory", [](const std::string&, int) { return std::string("<directory>"); }},
};

class DamagedTables : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Set("quiet", "1");
        tables::WriteWarehouses(data_dir, {tables::Warehouse(3, "Sklep")});
        tables::WriteGoods(data_dir, 3, {tables::Goods(1, "A"), tables::Goods(2, "B")});
        tables::WriteCodes(data_dir, {tables::Code("ALT", 3, 2)});
        *current_warehouse() = 3;
    }
    std::string Win(const std::string& name) { return std::string(data_directory()) + "\\" + name; }
    // Puts the damage in place of file; answers the bytes to expect after.
    std::string Damaged(const std::string& file, const Damage& d, int size) {
        // The sound file must already be there: its bytes are read before it is removed, and each
        // damage is derived from them.
        fs::path p = data_dir / file;
        std::string bytes = d.make(testpaths::ReadFile(p), size);
        fs::remove(p);
        if (bytes == "<directory>")
            fs::create_directories(p / "x");
        else
            testpaths::WriteFile(p, bytes);
        return bytes;
    }
    std::string Now(const std::string& file) {
        fs::path p = data_dir / file;
        // Gives a directory the same marker as Damaged does, so one comparison serves both kinds.
        // For a directory it shows only that it is still one, not what it contains.
        return fs::is_directory(p) ? "<directory>" : testpaths::ReadFile(p);
    }
};

TEST_F(DamagedTables, GoodsFileIsNeitherReadNorWritten) {
    const std::string path = Win("MMM003.MGR");
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        // Started afresh, the host holds no file of the case before.
        fs::remove_all(data_dir / "MMM003.MGR");
        tables::WriteGoods(data_dir, 3, {tables::Goods(1, "A"), tables::Goods(2, "B")});
        *current_warehouse() = 3;
        const std::string bytes = Damaged("MMM003.MGR", d, sdk::k9::kSize);
        void* k9 = table_buffer(sdk::kTableGoods);
        Cursor c;
        // The goods are tried five ways: cursor, table stream, next number, read and write.
        EXPECT_EQ(table_cursor_open(c.bytes, k9, sdk::kFileGoods, path.c_str(), 0, 0), 0);
        table_cursor_destroy(c.bytes);
        int count = -1;
        EXPECT_EQ(_fopensw_check(sdk::kFileGoods, path.c_str(), k9, &count, nullptr, 0, 0, 0), nullptr);
        EXPECT_EQ(next_record_number(sdk::kFileGoods), 0);
        *current_goods_number() = 1;
        EXPECT_EQ(goods_record(-1, 0), 0);
        // A write of goods 1 that a sound file would take.
        tables::Record r = tables::Goods(1, "A");
        // Filled after the failed read, which clears the buffer. A write is also refused when the
        // buffer's goods number differs from the current one, so both are 1 here and only the
        // damage can cause the refusal.
        std::memcpy(DaneRekordu(k9), r.data(), r.size());
        // A price unlike the one in the file, so that a record written by mistake would change the
        // bytes compared below.
        glavro::SetRecordDouble(DaneRekordu(k9), sdk::k9::kGross, 99990000.0);
        EXPECT_EQ(goods_record(2, 0), 0);
        // One mention for each of the five refused calls; destroying the cursor adds none.
        EXPECT_EQ(Occurrences(Transcript(), "MMM003.MGR"), 5) << Transcript();
        EXPECT_EQ(Now("MMM003.MGR"), bytes) << "a damaged goods file was written into";
        testhost::Api().clear_transcript();
    }
}

TEST_F(DamagedTables, CodeTableAndListsAreNotOpened) {
    struct File {
        const char* name;
        int file_number;
        int table;
        int size;
    } files[] = {
        {"codes.tab", sdk::kFileCodes, sdk::kTableCodes, sdk::code_record::kSize},
        {"pricelists.tab", sdk::kFilePriceLists, sdk::kTablePriceLists, sdk::kRecordPriceList},
    };
    for (const File& f : files) {
        for (const Damage& d : kDamages) {
            SCOPED_TRACE(std::string(f.name) + ", " + d.name);
            ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
            Set("quiet", "1");
            // remove_all, because the directory case leaves a directory with an entry inside,
            // which a plain remove cannot delete. Both files are then made sound again, so each
            // pass has a single damaged one.
            fs::remove_all(data_dir / "codes.tab");
            fs::remove_all(data_dir / "pricelists.tab");
            tables::WriteCodes(data_dir, {tables::Code("ALT", 3, 2)});
            tables::Write(data_dir / "pricelists.tab", sdk::kTablePriceLists, sdk::kRecordPriceList,
                          {tables::Record(sdk::kRecordPriceList, 0)});
            const std::string bytes = Damaged(f.name, d, f.size);
            const std::string path = Win(f.name);
            void* buffer = table_buffer(f.table);
            int count = -1;
            EXPECT_EQ(_fopensw_check(f.file_number, path.c_str(), buffer, &count, nullptr, 0, 0, 0), nullptr);
            // The second service differs by file: codes are opened through a cursor given neither
            // buffer nor path, price lists are asked for their next number. Either way two calls
            // fail, hence the two mentions expected below.
            if (f.file_number == sdk::kFileCodes) {
                Cursor c;
                EXPECT_EQ(table_cursor_open(c.bytes, nullptr, f.file_number, nullptr, 0, 0), 0);
                table_cursor_destroy(c.bytes);
            } else {
                EXPECT_EQ(next_record_number(f.file_number), 0);
            }
            EXPECT_EQ(Occurrences(Transcript(), f.name), 2) << Transcript();
            EXPECT_EQ(Now(f.name), bytes);
            // Emptied so that the next pass counts only its own mentions.
            testhost::Api().clear_transcript();
        }
    }
}

}  // namespace
