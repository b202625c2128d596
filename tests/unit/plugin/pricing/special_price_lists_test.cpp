//===- special_price_lists_test.cpp - Special price lists -----------------===//
//
// Special price lists (the other-type branch of ZastosujCennik): older lists
// of the name superseded, the header byte for byte, one item per recognised
// goods, and every failure path of the three steps.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "recognition/IndeksMagazynu.h"
#include "unit/index_fixture.h"
#include "unit/table_files.h"

namespace {

using tables::Record;

// A stored list header of a name and status (the rest as the host keeps it).
Record StoredList(int number, const std::string& name, int status) {
    return tables::Make(sdk::kTablePriceLists, {{"list", number}, {"name", name}, {"status", status}});
}

void Put16(Record& r, int at, int v) { glavro::SetRecordShort(r.data(), at, static_cast<std::int16_t>(v)); }
void Put32(Record& r, int at, std::uint32_t v) { std::memcpy(r.data() + at, &v, 4); }
void PutText(Record& r, int at, const std::string& t) { std::memcpy(r.data() + at, t.data(), t.size()); }
std::int16_t Get16(const Record& r, int at) { return glavro::RecordShort(r.data(), at); }

// What the plug-in says when making list `list` of the name "Promocja" fails.
struct Said {
    explicit Said(int list)
        : marking(
              "Nie udało się oznaczyć wszystkich poprzednich cenników specjalnych «Promocja»: obowiązuje już "
              "nowy cennik nr " +
              std::to_string(list) + ", ponowny import pliku zastąpi pozostałe!"),
          inactive("Niepełny cennik specjalny nr " + std::to_string(list) + " pozostaje nieaktywny (status 1)."),
          not_live("Nie udało się uaktywnić cennika specjalnego nr " + std::to_string(list) +
                   ": pozostaje nieaktywny (status 1).") {}
    const std::string header = "Błąd w Nowy_rekord podczas dodawania cennika specjalnego!",
                      files = "Błąd w _fopensw_check w StworzTowCennSpec!",
                      index = "Błąd w fopen_ind w StworzTowCennSpec!",
                      append = "Błąd Nowy_rekord przy pobieraniu pozycji do cennika specjalnego (StworzTowCennSpec)!",
                      host = "Nie udało się utworzyć wszystkich pozycji cennika specjalnego (StworzTowCennSpec)!";
    const std::string marking, inactive, not_live;
};

class SpecialPriceListTest : public GoodsIndexTest {
protected:
    void SetUp() override {
        GoodsIndexTest::SetUp();
        tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(3, "Trzy")});
        tables::WriteGoods(data_dir, 1, {});
        tables::WriteGoods(data_dir, 3,
                           {tables::Goods(1, "MLEKO", "Mleko 1 l"), tables::Goods(2, "CHLEB", "Chleb"),
                            tables::Goods(3, "SER", "Ser")});
        tables::WriteCodes(data_dir, {});
        Set("date", "20261218");
        Set("time", "12:34:56");
        Set("stamp", "0x01020304");
        Set("info-text", "SK1");
        obiekt = new CImpVelmoranCen();
        ASSERT_EQ(obiekt->PrzygotujBuforyTabel(velmoran::kTypPromocja), 0);
        obiekt->Konfiguracja.magazyny[3] = 1;
        Naglowek("Promocja", "20261201", "20261224");
    }
    void TearDown() override {
        delete obiekt;
        GoodsIndexTest::TearDown();
    }
    void Naglowek(const std::string& nazwa, const std::string& od, const std::string& do_) {
        DokumentCennika& d = obiekt->Dokument;
        std::snprintf(d.NazwaHZC, sizeof d.NazwaHZC, "%s", nazwa.c_str());
        std::snprintf(d.TypDok, sizeof d.TypDok, "%s", velmoran::kTypPromocja);
        std::snprintf(d.Data, sizeof d.Data, "%s", od.c_str());
        std::snprintf(d.Data2, sizeof d.Data2, "%s", do_.c_str());
        std::snprintf(d.DataOdCzas, sizeof d.DataOdCzas, "08:00:00");
        std::snprintf(d.DataDoCzas, sizeof d.DataDoCzas, "20:00:00");
    }
    // Items read from their lines and recognised; the transcript starts anew.
    void Rozpoznane(const std::vector<std::string>& linie) {
        for (const std::string& l : linie)
            obiekt->DodajPozycjeDoDokumentu(("Linia:" + l + "\n").c_str());
        obiekt->RozpoznajTowaryNaMag("promocja.txt");
        testhost::Api().clear_transcript();
    }
    // No file 931 holds no lists.
    std::vector<Record> Lists() {
        if (!std::filesystem::exists(data_dir / "pricelists.tab"))
            return {};
        return tables::ReadTable(data_dir, sdk::kTablePriceLists);
    }
    std::vector<Record> Items(int list) { return tables::ReadTable(data_dir, sdk::kTablePriceListItems, list); }
    std::string Dump(const char* what, int n = 0) {
        int ok = 0;
        std::string text = testhost::Api().dump(what, n, &ok);
        EXPECT_EQ(ok, 1) << text;
        return text;
    }
    // The header a promotion of this fixture gets, built from the offsets
    // as the host reads them.
    Record Expected(int number, const std::string& name, const std::string& first_day, int minutes,
                    std::vector<int> bits) {
        Record r(2034, 0);
        Put16(r, 2, 2);
        PutText(r, 4, first_day);
        PutText(r, 22, "20261224");
        PutText(r, 40, "20261218");
        Put16(r, 49, minutes);
        PutText(r, 51, "SK1");
        PutText(r, 56, name.substr(0, 60));
        Put16(r, 117, 3);
        Put32(r, 133, 4);
        PutText(r, 349, "08:00:00");
        PutText(r, 358, "20:00:00");
        PutText(r, 749, "HZC_PROMOC");
        PutText(r, 789, "20261218 " + std::to_string(minutes));
        Put32(r, 822, static_cast<std::uint32_t>(number));
        Put32(r, 826, 0x01020304);
        for (int b : bits)
            r[834 + b / 8] |= static_cast<unsigned char>(1u << (b % 8));
        return r;
    }
    static std::string Shown(const std::string& text) { return MessageBoxShown(text) + "\n"; }
    // Every message box of the transcript, each whole, as Shown gives it.
    std::string BoxesShown() const {
        const std::string t = Transcript();
        std::string said;
        for (std::size_t at = t.find("[message box"); at != std::string::npos; at = t.find("[message box", at + 1))
            said += t.substr(at, t.find("[end of message box]", at) + 21 - at);
        return said;
    }
    CImpVelmoranCen* obiekt = nullptr;
};

TEST_F(SpecialPriceListTest, HeaderRecordByteForByte) {
    const std::string longName(70, 'N');
    struct Case {
        const char* what;
        std::string name, data, data3, time;
        std::vector<int> warehouses;
        std::string first_day;
        int minutes;
    } cases[] = {
        {"Data set; warehouses 0, 9, 99", "Promocja", "20261201", "20261101", "12:34:56", {0, 9, 99}, "20261201", 754},
        {"Data empty, Data3 set, cut to 8", "Promocja", "", "2026-11-01x", "07:05:00", {3}, "2026-11-", 425},
        {"both empty; created at 00:00", "Promocja", "", "", "00:00:00", {3}, "", 1},
        {"a name of more than 60 characters", longName, "20261201", "", "23:59:00", {3}, "20261201", 1439},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obiekt->Konfiguracja = {};
        for (int w : c.warehouses)
            obiekt->Konfiguracja.magazyny[w] = 1;
        Naglowek(c.name, c.data, "20261224");
        std::snprintf(obiekt->Dokument.Data3, sizeof obiekt->Dokument.Data3, "%s", c.data3.c_str());
        Set("time", c.time);
        EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), 0) << Transcript();
        ++number;
        std::vector<Record> lists = Lists();
        ASSERT_EQ(lists.size(), static_cast<std::size_t>(number));
        Record want = Expected(number, c.name, c.first_day, c.minutes, c.warehouses);
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(lists.back()[i], want[i]) << "byte " << i;
    }
    // Warehouses 0, 9 and 99 as the dump reads the bit-set; the later lists
    // of the name superseded it.
    EXPECT_NE(Dump("price-lists")
                  .find("\n1;Promocja;1;HZC_PROMOC;20261201;20261224;08:00:00;20:00:00;20261218 754;"
                        "0 9 99\n"),
              std::string::npos)
        << Dump("price-lists");
}

TEST_F(SpecialPriceListTest, TheHostTextStaysInItsFiveBytes) {
    Set("info-text", "ABCDEFGHIJ");
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), 0);
    Record r = Lists().at(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 51), 5), std::string("ABCD\0", 5));
    EXPECT_EQ(glavro::RecordText(r.data(), 56, 61), "Promocja") << "the name at 56 is whole";
}

TEST_F(SpecialPriceListTest, OlderListsOfTheNameAreSupersededOnce) {
    const std::string longName(70, 'L');
    tables::WriteTable(
        data_dir, sdk::kTablePriceLists, 0,
        {StoredList(1, "Promocja", 1), StoredList(2, "Inna", 2), StoredList(3, "Promocja", 2),
         StoredList(4, "Promocja", 0), StoredList(5, longName.substr(0, 60), 2), StoredList(6, "promocja", 2)});
    // The new list made live takes the first write, lists 3 and 4 two more;
    // a list at status 1 rewritten would take a fourth, which fails, and
    // that would be said.
    Fail("write_record:4");
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), 0) << Transcript();
    testhost::Api().clear_failures();
    std::vector<Record> lists = Lists();
    ASSERT_EQ(lists.size(), 7u);
    const int status[] = {1, 2, 1, 1, 2, 2, 2};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Get16(lists[i], 2), status[i]) << "list " << i + 1;
    EXPECT_EQ(glavro::RecordShort(lists[6].data(), 822), 7) << "the new list's number";

    // A name of more than 60 characters meets its own stored list.
    Naglowek(longName, "20261201", "20261224");
    obiekt->ZastosujCennik(velmoran::kTypPromocja);
    lists = Lists();
    ASSERT_EQ(lists.size(), 8u);
    EXPECT_EQ(Get16(lists[4], 2), 1);
    EXPECT_EQ(Get16(lists[6], 2), 2) << "another name";
}

TEST_F(SpecialPriceListTest, ItemsOfTheRecognisedGoods) {
    Set("unlisted", "SER");
    Rozpoznane({"Kod{MLEKO}VAT{5}CenaSp{b2.50}", "Kod{BRAK}CenaSp{b1}", "Kod{CHLEB}VAT{8}CenaSp{n3.50}",
                "Kod{SER}CenaSp{b9}", "Kod{MLEKO}CenaSp{b0}", "Kod{CHLEB}CenaSp{b-2}", "Kod{MLEKO}CenaSp{b300000}"});
    // Goods gone since the recognition are passed by without a message; a
    // price that cannot be listed is said.
    tables::WriteGoods(data_dir, 3, {tables::Goods(1, "MLEKO", "Mleko 1 l"), tables::Goods(3, "SER", "Ser")});
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), 0);
    std::string said;
    for (const char* kod : {"MLEKO", "CHLEB", "MLEKO"})
        said += Shown(std::string("Towaru o indeksie «") + kod +
                      "» nie dodano do cennika specjalnego: jego cena nie jest do przyjęcia!");
    EXPECT_EQ(Occurrences(Transcript(), "[message box"), 3) << Transcript();
    EXPECT_NE(Transcript().find(said), std::string::npos) << Transcript();
    std::vector<Record> items = Items(1);
    ASSERT_EQ(items.size(), 1u) << Dump("price-list", 1);
    EXPECT_EQ(glavro::RecordDouble(items[0].data(), 158), obiekt->Dokument.Pozycje[0].CenaBrutto);
    EXPECT_EQ(glavro::RecordDouble(items[0].data(), 168), obiekt->Dokument.Pozycje[0].CenaNetto);
    EXPECT_NE(Get16(items[0], 658), 0);
    EXPECT_EQ(Dump("price-list", 1), "list;goods;warehouse;code;name;gross;net\n1;1;3;MLEKO;Mleko 1 l;2.50;2.38\n");
    EXPECT_EQ(*current_warehouse(), 3);
    EXPECT_EQ(*current_goods_number(), 3) << "the last item handled: SER";
}

TEST_F(SpecialPriceListTest, NoRecognisedItemStillGivesTheListWithEmptyItemFiles) {
    Rozpoznane({"Kod{BRAK}CenaSp{b1}"});
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), 0);
    EXPECT_EQ(Lists().size(), 1u);
    EXPECT_TRUE(Items(1).empty());
    EXPECT_TRUE(tables::Read(data_dir / "pricelist1.idx", sdk::kTablePriceListItems, glavro::kIndexEntrySize).empty())
        << "an index of no entries";
    EXPECT_EQ(Occurrences(Transcript(), "[progress 1635] begin"), 1);
    EXPECT_EQ(Occurrences(Transcript(), "[progress 1635] end"), 1);
}

// Every failure of a host call while a list is made: either no list at all
// (the header step) or the list left not live at status 1, the command's
// answer 1 and the message of what was not done; or, where the host's
// answer is not defined, the whole list.
TEST_F(SpecialPriceListTest, FailuresOfTheStepsLeaveNoPartialListActive) {
    const Said said(1);
    const std::string &header = said.header, &marking = said.marking, &files = said.files, &index = said.index,
                      &append = said.append, &host = said.host, &inactive = said.inactive, &not_live = said.not_live;
    struct Case {
        std::vector<std::string> failures;
        int answer;
        int status;         // of list 1 afterwards; 0: no list
        std::size_t items;  // items of list 1 (counted)
        std::vector<std::string> messages;
        std::uint32_t stamp = 0x01020304;
    } cases[] = {
        {{}, 0, 2, 2, {}},
        // The list number is the header's; 0 is no number.
        {{"next_record_number:1"}, 1, 0, 0, {header}},
        {{"current_goods_number:1"}, 1, 0, 0, {host}},
        {{"current_warehouse:1"}, 1, 0, 0, {host}},
        {{"Nowy_rekord:1"}, 1, 0, 0, {header}},
        // No path given: the append refuses it.
        {{"table_file_path:1"}, 1, 0, 0, {header}},
        {{"current_date_text:1"}, 1, 0, 0, {header}},
        {{"current_time_text:1"}, 1, 0, 0, {header}},
        {{"host_info_record:1"}, 1, 0, 0, {header}},
        // Any stamp is the host's: the whole list, with the stamp 0.
        {{"host_stamp:1"}, 0, 2, 2, {}, 0},
        // Texts the host failed to copy are copied here: the whole list.
        {{"copy_text:1:1000000"}, 0, 2, 2, {}},
        {{"table_file_path:2"}, 1, 1, 0, {files, inactive}},
        {{"_fopensw_check:1"}, 1, 1, 0, {files, inactive}},
        {{"fopen_ind:1"}, 1, 1, 0, {index, inactive}},
        // The index's holder: the index is closed, not left open.
        {{"file_holder_create:2"}, 1, 1, 0, {index, inactive}},
        // Its answer is not used: the item the host left unmarked is passed by.
        {{"fill_price_list_item:2"}, 0, 2, 1, {}},
        // The second item's append fails: the first stays, not live.
        {{"Nowy_rekord:3"}, 1, 1, 1, {append, inactive}},
        // Their answers are not used; the items file holds both items.
        {{"finish_appending:1"}, 0, 2, 2, {}},
        {{"close_indexed_files:1"}, 0, 2, 2, {}},
        // The items file cannot be opened again to see what it holds.
        {{"_fopensw_check:2"}, 1, 1, 2, {files, inactive}},
        {{"close_table_file:1"}, 0, 2, 2, {}},
        // The list cannot be made live: whole, but not live.
        {{"table_file_path:3"}, 1, 1, 2, {not_live}},
        {{"_fopensw_check:3"}, 1, 1, 2, {not_live}},
        {{"read_record:1"}, 1, 1, 2, {not_live}},
        {{"write_record:1"}, 1, 1, 2, {not_live}},
        {{"close_table_file:2"}, 0, 2, 2, {}},
        // Live and whole; the walk for older lists could not be made.
        {{"_fopensw_check:4"}, 1, 2, 2, {marking}},
        {{"read_record:2"}, 1, 2, 2, {marking}},
        // Nothing is tried after the items failed.
        {{"_fopensw_check:1:1000000"}, 1, 1, 0, {files, inactive}},
        {{"fopen_ind:1", "write_record:1"}, 1, 1, 0, {index, inactive}},
        {{"fopen_ind:1", "read_record:1"}, 1, 1, 0, {index, inactive}},
        {{"fopen_ind:1", "close_table_file:1"}, 1, 1, 0, {index, inactive}},
    };
    Rozpoznane({"Kod{MLEKO}CenaSp{b2.50}", "Kod{CHLEB}CenaSp{b3.50}"});
    const Record whole = Expected(1, "Promocja", "20261201", 754, {3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures.empty() ? "none" : c.failures[0] + (c.failures.size() > 1 ? " " + c.failures[1] : ""));
        for (const char* f : {"pricelists.tab", "pricelist1.tab", "pricelist1.idx"})
            std::filesystem::remove_all(data_dir / f);
        testhost::Api().clear_transcript();
        for (const std::string& f : c.failures)
            Fail(f);
        EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), c.answer);
        testhost::Api().clear_failures();
        std::string shown;
        for (const std::string& m : c.messages)
            shown += Shown(m);
        EXPECT_EQ(BoxesShown(), shown) << Transcript();
        std::vector<Record> lists = Lists();
        ASSERT_EQ(lists.size(), c.status == 0 ? 0u : 1u) << Transcript();
        if (c.status == 0)
            continue;
        EXPECT_EQ(Get16(lists[0], 2), c.status);
        Record want = whole;
        Put16(want, 2, c.status);
        Put32(want, 826, c.stamp);
        EXPECT_TRUE(lists[0] == want) << "the header as made, but for its status";
        EXPECT_EQ(Items(1).size(), c.items) << Dump("price-list", 1);
        // Nothing is left open: the index opens again.
        int value = 0;
        void* again = fopen_ind((std::string(data_directory()) + "\\pricelist1.tab").c_str(), static_cast<int>(c.items),
                                &value, 0, 0, 0, 0, 0);
        EXPECT_NE(again, nullptr) << Transcript();
        void* none = nullptr;
        close_indexed_files(1, &value, &none, &again);
    }
}

// Items the host took but did not keep: finish_appending skipped, and the
// count the close writes lost (a full disk). The items file, opened again,
// holds none of them, so the list is not whole.
TEST_F(SpecialPriceListTest, ItemsTheFileDoesNotHoldLeaveTheListNotWhole) {
    Rozpoznane({"Kod{MLEKO}CenaSp{b2.50}", "Kod{CHLEB}CenaSp{b3.50}"});
    ASSERT_EQ(obiekt->StworzCennikSpec(), 0) << Transcript();
    // Two flushes per item appended; the fifth is the close's count.
    Fail("finish_appending:1");
    Fail("disk_flush:5:1000000");
    EXPECT_EQ(obiekt->StworzTowCennSpec(), 1);
    testhost::Api().clear_failures();
    EXPECT_NE(Transcript().find("[host] close_indexed_files: the count of"), std::string::npos) << Transcript();
    EXPECT_EQ(BoxesShown(), Shown(Said(1).host));
    EXPECT_TRUE(Items(1).empty());
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_EQ(Get16(Lists()[0], 2), 1) << "stored not live";
}

// Older lists of the name are superseded only once the new list is live and
// whole; a list not made live leaves them as they were, and a walk that
// fails part way leaves the new list live beside those it did not reach.
TEST_F(SpecialPriceListTest, OlderListsAreSupersededOnlyOnceTheNewListIsLive) {
    const Said said(5);
    const std::string &header = said.header, &marking = said.marking, &files = said.files, &index = said.index,
                      &inactive = said.inactive, &not_live = said.not_live;
    const std::vector<Record> stored = {StoredList(1, "Promocja", 2), StoredList(2, "Inna", 2),
                                        StoredList(3, "Promocja", 0), StoredList(4, "Promocja", 1)};
    struct Case {
        std::vector<std::string> failures;
        std::vector<int> status;  // of every list afterwards
        std::vector<std::string> messages;
    } cases[] = {
        {{}, {1, 2, 1, 1, 2}, {}},
        {{"next_record_number:1"}, {2, 2, 0, 1}, {header}},
        // The items fail: the new list not live, the older ones untouched.
        {{"_fopensw_check:1"}, {2, 2, 0, 1, 1}, {files, inactive}},
        {{"fopen_ind:1"}, {2, 2, 0, 1, 1}, {index, inactive}},
        {{"fopen_ind:1", "write_record:1"}, {2, 2, 0, 1, 1}, {index, inactive}},
        // The new list cannot be made live.
        {{"_fopensw_check:3"}, {2, 2, 0, 1, 1}, {not_live}},
        {{"read_record:1"}, {2, 2, 0, 1, 1}, {not_live}},
        {{"write_record:1"}, {2, 2, 0, 1, 1}, {not_live}},
        // Live; the walk over the older lists cannot be made, or ends early.
        {{"_fopensw_check:4"}, {2, 2, 0, 1, 2}, {marking}},
        {{"table_file_path:4"}, {2, 2, 0, 1, 2}, {marking}},
        {{"read_record:3"}, {1, 2, 0, 1, 2}, {marking}},
        {{"write_record:3"}, {1, 2, 0, 1, 2}, {marking}},
        {{"write_record:2:1000000"}, {2, 2, 0, 1, 2}, {marking}},
        // No memory is taken, and the close's answer is not used.
        {{"mem_realloc:1"}, {1, 2, 1, 1, 2}, {}},
        {{"close_table_file:3"}, {1, 2, 1, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures.empty() ? "none" : c.failures[0] + (c.failures.size() > 1 ? " " + c.failures[1] : ""));
        tables::WriteTable(data_dir, sdk::kTablePriceLists, 0, stored);
        testhost::Api().clear_transcript();
        for (const std::string& f : c.failures)
            Fail(f);
        EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), c.messages.empty() ? 0 : 1);
        testhost::Api().clear_failures();
        std::string shown;
        for (const std::string& m : c.messages)
            shown += Shown(m);
        EXPECT_EQ(BoxesShown(), shown) << Transcript();
        std::vector<Record> lists = Lists();
        ASSERT_EQ(lists.size(), c.status.size()) << Transcript();
        for (std::size_t i = 0; i < lists.size(); ++i)
            EXPECT_EQ(Get16(lists[i], 2), c.status[i]) << "list " << i + 1;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            Record want = stored[i];
            Put16(want, 2, c.status[i]);
            EXPECT_TRUE(lists[i] == want) << "list " << i + 1 << ": nothing but its status changes";
        }
    }
}

// A document that lost an item line, or whose recognition could not search
// a selected warehouse, gives no list at all: nothing is marked or stored.
TEST_F(SpecialPriceListTest, AnIncompleteDocumentGivesNoList) {
    tables::WriteTable(data_dir, sdk::kTablePriceLists, 0, {StoredList(1, "Promocja", 2)});
    const std::string before = testpaths::ReadFile(data_dir / "pricelists.tab");
    struct Case {
        const char* failure;
        std::vector<std::string> lines;
    } cases[] = {
        // No room for the first item line: it is lost.
        {"mem_realloc:1", {"Kod{MLEKO}CenaSp{b2.50}", "Kod{CHLEB}CenaSp{b3.50}"}},
        // Warehouse 3's goods cannot be walked (after the code table).
        {"table_cursor_open:2", {"Kod{MLEKO}CenaSp{b2.50}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // Each case a command of its own: no index kept from the last.
        obiekt->IndeksyKomendy.Zwolnij();
        obiekt->WyczyscDokument();
        Naglowek("Promocja", "20261201", "20261224");
        Fail(c.failure);
        for (const std::string& l : c.lines)
            obiekt->DodajPozycjeDoDokumentu(("Linia:" + l + "\n").c_str());
        obiekt->RozpoznajTowaryNaMag("promocja.txt");
        testhost::Api().clear_failures();
        EXPECT_TRUE(obiekt->Dokument.Niepelny);
        testhost::Api().clear_transcript();
        EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypPromocja), 1);
        EXPECT_EQ(Transcript(),
                  Shown("Plik nie został wczytany lub rozpoznany w całości: cennik specjalny nie został dodany!"));
        EXPECT_EQ(testpaths::ReadFile(data_dir / "pricelists.tab"), before);
        EXPECT_FALSE(std::filesystem::exists(data_dir / "pricelist2.tab"));
    }
    // The next file starts whole.
    obiekt->WyczyscDokument();
    EXPECT_FALSE(obiekt->Dokument.Niepelny);
}

TEST_F(SpecialPriceListTest, OneBitOfTheBitSet) {
    struct Case {
        int n;
        int byte;  // -1: nothing set
        unsigned char value;
    } cases[] = {{-1, -1, 0}, {0, 0, 0x01}, {7, 0, 0x80}, {8, 1, 0x01}, {99, 12, 0x08}, {103, 12, 0x80}, {104, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        unsigned char bits[16] = {};
        EXPECT_EQ(obiekt->modyfikujBityZaznaczen(bits, c.n), 0);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(bits[i], i == c.byte ? c.value : 0) << "byte " << i;
    }
    EXPECT_EQ(Transcript().find("trace guard"), std::string::npos) << Transcript();
}

}  // namespace
