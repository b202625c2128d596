//===- price_lists_test.cpp - The host's special price lists --------------===//
//
// The stand-in host's special price lists: the record services, the two
// appends, the index streams, and every misuse shown and answered as a
// failure, never a crash.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "unit/host_fixture.h"
#include "unit/table_files.h"

namespace {

// Exercises price lists through the host's own services against files written into a fresh data
// directory. SetUp leaves list 1 with a header in file 931, an items file without records and an
// index without entries; each test goes on from there. A path comes from table_file_path, a data
// stream from _fopensw_check, and the index stream from fopen_ind, which needs the record count
// the data stream gave. Records pass through the host's own table buffers, and answers are checked
// against the files on disk and the transcript.
class HostPriceLists : public HostTest {
protected:
    // The base fixture goes first, because the tables are written into its data directory. List 1
    // needs its header in file 931 as well as its own two files: the host gives no items path for
    // a list that file 931 does not hold.
    void SetUp() override {
        HostTest::SetUp();
        tables::WriteTable(data_dir, sdk::kTablePriceLists, 0,
                           {tables::Make(sdk::kTablePriceLists, {{"list", 1}, {"name", "A"}})});
        tables::WriteTable(data_dir, sdk::kTablePriceListItems, 1, {});
        tables::Write(data_dir / "pricelist1.idx", sdk::kTablePriceListItems, glavro::kIndexEntrySize, {});
    }
    void* Lists() { return table_buffer(sdk::kTablePriceLists); }
    void* Items() { return table_buffer(sdk::kTablePriceListItems); }
    // The variant is the list number for an items file and 0 for the header file. The host also
    // hands back a record buffer through b, which is dropped here because Lists() and Items()
    // fetch the same objects. A refused path comes back empty, which the case of list 7 relies on.
    std::string Path(int file, int variant) {
        char p[260] = "";
        void* b = nullptr;
        table_file_path(file, &b, p, variant);
        return p;
    }
    // Opens list 1's items file and its index.
    void OpenItems(void*& data, void*& index, int& count, int& value) {
        std::string p = Path(sdk::kFilePriceListItems, 1);
        // The data stream is opened first because it fills in count, and fopen_ind compares that
        // count with the entries of the index.
        data = _fopensw_check(sdk::kFilePriceListItems, p.c_str(), Items(), &count, nullptr, 0, 0, 0);
        index = fopen_ind(p.c_str(), count, &value, 0, 0, 0, 0, 0);
        // gtest's ASSERT macros need a function that returns void, so the streams come back
        // through reference parameters. Both opens have run by now, so the transcript printed on a
        // failure covers the two of them.
        ASSERT_NE(data, nullptr) << Transcript();
        ASSERT_NE(index, nullptr) << Transcript();
    }
};

// A header read with read_record lands in the buffer of the price list table; changing a field
// there and calling write_record puts it back at the same position. Record 0 is the only one, so
// the next list number is 2, one above list 1. The last line reads the file from disk to show that
// the status got there.
TEST_F(HostPriceLists, HeadersAreReadAndWrittenInPlace) {
    std::string p = Path(sdk::kFilePriceLists, 0);
    int count = 0;
    void* s = _fopensw_check(sdk::kFilePriceLists, p.c_str(), Lists(), &count, nullptr, 0, 0, 0);
    ASSERT_NE(s, nullptr) << Transcript();
    EXPECT_EQ(count, 1);
    unsigned char* r = DaneRekordu(Lists());
    EXPECT_EQ(read_record(0, 0, Lists(), 0, s), 1);
    EXPECT_EQ(glavro::RecordText(r, sdk::prom::kName, 61), "A");
    glavro::SetRecordShort(r, sdk::prom::kStatus, 1);
    EXPECT_EQ(write_record(0, 0, Lists(), 0, s), 1);
    EXPECT_EQ(next_record_number(sdk::kFilePriceLists), 2);
    EXPECT_EQ(close_table_file(1, 0, &s, 0), 1);
    EXPECT_EQ(glavro::RecordShort(tables::ReadTable(data_dir, sdk::kTablePriceLists)[0].data(), 2), 1);
}

TEST_F(HostPriceLists, MisusesAreShownAndFail) {
    void* data = nullptr;
    void* index = nullptr;
    int count = 0, value = 0;
    OpenItems(data, index, count, value);
    int stranger = 0;
    const std::string lists = Path(sdk::kFilePriceLists, 0);
    // The calls run while this array is being built, from top to bottom, and the loop below only
    // compares their answers. Order therefore matters: the rows share one pair of open streams and
    // one header buffer. A call that returns a pointer or a string is turned into 0 or 1 by its
    // comparison, so that 0 means refused in each row.
    struct Case {
        const char* what;
        int answer;
        std::string shown;
    } cases[] = {
        {"a record past the count", read_record(0, 0, Items(), 0, data), "record 0 is past the 0 records"},
        {"a negative record", write_record(0, -1, Items(), 0, data), "record -1 is past the 0 records"},
        {"a stream the host never opened", read_record(0, 0, Items(), 0, &stranger), "did not open"},
        {"records of an index stream", read_record(0, 0, Items(), 0, index), "an index stream holds no records"},
        {"another table's buffer", read_record(0, 0, Lists(), 0, data), "not the record buffer of table 320"},
        {"an item with an index never opened",
         Nowy_rekord(data, &stranger, &value, &count, "", sdk::kFilePriceListItems, Items(), 0, -2), "did not open"},
        {"an item with the data stream as its index",
         Nowy_rekord(data, data, &value, &count, "", sdk::kFilePriceListItems, Items(), 0, -2),
         "is not the index of this items file"},
        {"a header with another path",
         Nowy_rekord(nullptr, nullptr, nullptr, nullptr, "inny.tab", sdk::kFilePriceLists, Lists(), 0, -1),
         "is not that of file 931"},
        {"a header without a list number",
         Nowy_rekord(nullptr, nullptr, nullptr, nullptr, lists.c_str(), sdk::kFilePriceLists, Lists(), 0, -1),
         "list number 0 (list numbers start at 1)"},
        {"a header whose number is taken",
         [&] {
             // List number 1 is put into the header buffer only here, after the row that needs
             // list number 0 there. SetUp has stored list 1, so the number is taken.
             std::int32_t taken = 1;
             std::memcpy(DaneRekordu(Lists()) + sdk::prom::kListNumber, &taken, 4);
             return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, lists.c_str(), sdk::kFilePriceLists, Lists(), 0,
                                -1);
         }(),
         "list 1 is already in"},
        {"an unknown mode", Nowy_rekord(nullptr, nullptr, nullptr, nullptr, "", sdk::kFilePriceLists, Lists(), 0, 3),
         "mode 3 of file 931"},
        {"an index of what is no items file", fopen_ind(lists.c_str(), 1, &value, 0, 0, 0, 0, 0) != nullptr,
         "is not an items file of a price list"},
        {"an index opened twice",
         fopen_ind(Path(sdk::kFilePriceListItems, 1).c_str(), 0, &value, 0, 0, 0, 0, 0) != nullptr, "is already open"},
        {"the items file of an unknown list", !Path(sdk::kFilePriceListItems, 7).empty(), "holds no price list 7"},
        {"a fill into another buffer",
         fill_price_list_item(DaneRekordu(Lists()), DaneRekordu(table_buffer(49)), 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, "", 0,
                              0, "", "", 1, 0, 0, 0, 0, 0, 1, "", ""),
         "are not the host's buffers"},
        {"finishing with a wrong count",
         [&] {
             // The file holds 0 records, so a count of 5 cannot be right. The streams stay open
             // after the refusal, and the close below still answers 1.
             int wrong = 5;
             return finish_appending(data, index, Items(), &wrong, 0, 1);
         }(),
         "the record count is not the file's 0 records"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer, 0) << c.what;
        EXPECT_NE(Transcript().find(c.shown), std::string::npos) << c.what << "\n" << Transcript();
    }
    // Closing sets both stream variables to null. A second call with those nulls answers 1 again,
    // unlike close_table_file, which answers 0 for a null stream.
    EXPECT_EQ(close_indexed_files(1, &value, &data, &index), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(index, nullptr);
    EXPECT_EQ(close_indexed_files(1, &value, &data, &index), 1) << "null streams are passed by";
}

// An item append with mode -2 raises both counters itself: count goes from 0 to 1 and value from 0
// to 1. No finish_appending follows, yet both files hold one record after the close, and no
// message about uncounted records appears. Goods streams differ: there an append is lost unless
// write_record_count follows.
TEST_F(HostPriceLists, ItemsAppendedStayWhenClosedWithoutFinishing) {
    tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A1", "Jabłka")});
    void* data = nullptr;
    void* index = nullptr;
    int count = 0, value = 0;
    OpenItems(data, index, count, value);
    unsigned char* item = DaneRekordu(Items());
    std::memset(item, 0, sdk::prom_dok::kSize);
    glavro::SetRecordShort(item, sdk::prom_dok::kHostGoods, 1);
    EXPECT_EQ(Nowy_rekord(data, index, &value, &count, "", sdk::kFilePriceListItems, Items(), 0, -2), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(close_indexed_files(1, &value, &data, &index), 1);
    EXPECT_EQ(tables::ReadTable(data_dir, sdk::kTablePriceListItems, 1).size(), 1u);
    EXPECT_EQ(tables::Read(data_dir / "pricelist1.idx", sdk::kTablePriceListItems, glavro::kIndexEntrySize).size(), 1u);
    EXPECT_EQ(Transcript().find("never counted"), std::string::npos) << Transcript();
}

// A host that died between the two counts of finish_appending leaves the
// index's count ahead of the items' (the items' count is the commit): the
// entries past it are not part of the list, and the next appends write over
// them. An index behind its items is refused.
TEST_F(HostPriceLists, AnIndexAheadOfItsItemsIsTakenToTheItemsCount) {
    // The index gets two stale entries while the items file has no records. Their bytes are all
    // 0x7f, so a goods number read from one of them would be 32639 and could not be mistaken for
    // the 3 appended below.
    tables::Write(data_dir / "pricelist1.idx", sdk::kTablePriceListItems, glavro::kIndexEntrySize,
                  {tables::Record(glavro::kIndexEntrySize, 0x7f), tables::Record(glavro::kIndexEntrySize, 0x7f)});
    void* data = nullptr;
    void* index = nullptr;
    // Starting value at -1 makes sure the 0 checked below was written by fopen_ind and is not left
    // over from the declaration.
    int count = 0, value = -1;
    OpenItems(data, index, count, value);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(value, 0) << "the entries past the items are not part of the list";
    unsigned char* item = DaneRekordu(Items());
    std::memset(item, 0, sdk::prom_dok::kSize);
    glavro::SetRecordShort(item, sdk::prom_dok::kHostGoods, 3);
    EXPECT_EQ(Nowy_rekord(data, index, &value, &count, "", sdk::kFilePriceListItems, Items(), 0, -2), 1);
    EXPECT_EQ(finish_appending(data, index, Items(), &count, 0, 1), 1);
    EXPECT_EQ(close_indexed_files(1, &value, &data, &index), 1);
    // Two stale entries were there and one item was appended, so exactly one entry must remain:
    // the count of the index has come down to that of the items.
    auto entries = tables::Read(data_dir / "pricelist1.idx", sdk::kTablePriceListItems, glavro::kIndexEntrySize);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(glavro::RecordShort(entries[0].data(), 6), 3) << "the new entry is written over the stale one";

    // Now the mismatch is turned round: the items file is rewritten with 2 records while the index
    // still has 1 entry. An item without an entry cannot be ignored the way a spare entry can, so
    // the open is refused.
    tables::WriteTable(data_dir, sdk::kTablePriceListItems, 1,
                       {tables::Record(sdk::prom_dok::kSize, 0), tables::Record(sdk::prom_dok::kSize, 0)});
    std::string p = Path(sdk::kFilePriceListItems, 1);
    EXPECT_EQ(fopen_ind(p.c_str(), 2, &value, 0, 0, 0, 0, 0), nullptr);
    EXPECT_NE(Transcript().find("holds 1 entries, fewer than the 2 records of its items file"), std::string::npos)
        << Transcript();
    EXPECT_EQ(fopen_ind(p.c_str(), -1, &value, 0, 0, 0, 0, 0), nullptr);
    EXPECT_NE(Transcript().find("a negative record count -1"), std::string::npos) << Transcript();
}

}  // namespace

// A header the disk takes only in part is refused with nothing of it left:
// file 931 as before (or still absent), no items file or index of its list.
TEST_F(HostPriceLists, AHeaderNotStoredLeavesNothingOfIt) {
    namespace fs = std::filesystem;
    // The append is tried with file 931 present and with it absent, because undoing differs: the
    // first must restore the old bytes, the second must leave no file at all.
    for (bool had_lists : {true, false}) {
        int refused = 0, stored = 0;
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE((had_lists ? "file 931 with list 1, disk_flush:" : "no file 931, disk_flush:") +
                         std::to_string(k));
            // A round that succeeded leaves list 2 behind, and its number would then be refused as
            // taken. Removing the files makes each k start from the same state; fs::remove does
            // not mind a file that is absent.
            fs::remove(data_dir / "pricelist2.tab");
            fs::remove(data_dir / "pricelist2.idx");
            fs::remove(data_dir / "pricelists.tab");
            if (had_lists)
                tables::WriteTable(data_dir, sdk::kTablePriceLists, 0,
                                   {tables::Make(sdk::kTablePriceLists, {{"list", 1}, {"name", "A"}})});
            const std::string before = had_lists ? testpaths::ReadFile(data_dir / "pricelists.tab") : "";
            unsigned char* r = DaneRekordu(Lists());
            std::memset(r, 0, sdk::prom::kSize);
            std::int32_t list = 2;
            std::memcpy(r + sdk::prom::kListNumber, &list, 4);
            std::string p = Path(sdk::kFilePriceLists, 0);
            // The failure is set up after the tables are written and the path is fetched, so that
            // it meets the flushes of the append. Raising k moves it to a later flush, until k
            // lies past the last one and the append answers 1.
            Fail("disk_flush:" + std::to_string(k) + ":1000000");
            int answer =
                Nowy_rekord(nullptr, nullptr, nullptr, nullptr, p.c_str(), sdk::kFilePriceLists, Lists(), 0, -1);
            testhost::Api().clear_failures();
            if (answer == 1) {
                ++stored;
                EXPECT_EQ(tables::ReadTable(data_dir, sdk::kTablePriceLists).size(), had_lists ? 2u : 1u);
                EXPECT_TRUE(fs::exists(data_dir / "pricelist2.tab"));
                EXPECT_TRUE(fs::exists(data_dir / "pricelist2.idx"));
                continue;
            }
            ++refused;
            EXPECT_EQ(fs::exists(data_dir / "pricelists.tab"), had_lists);
            // Comparing the whole file with its earlier bytes also catches a changed record count
            // or a half-written record, which counting the records could miss.
            if (had_lists) {
                EXPECT_EQ(testpaths::ReadFile(data_dir / "pricelists.tab"), before);
            }
            EXPECT_FALSE(fs::exists(data_dir / "pricelist2.tab"));
            EXPECT_FALSE(fs::exists(data_dir / "pricelist2.idx"));
        }
        // The two counts prove that the loop covers what it should. More than 2 refusals means
        // that at least three separate flushes were hit, and at least one success means that 12
        // steps reach beyond the append.
        EXPECT_GT(refused, 2) << "flushes of the items files, the index and the header";
        EXPECT_GT(stored, 0) << "a flush past the append's";
    }
}
