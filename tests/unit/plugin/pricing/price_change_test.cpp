//===- price_change_test.cpp - The warehouse price change -----------------===//
//
// The warehouse price change (ZastosujCennik): the recognised items' prices
// written into their goods through the host, each change handed to the
// host's journal, and the prices and codes that must not reprice anything.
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

tables::Record Priced(int number, const std::string& code, double net, double gross) {
    tables::Record r = tables::Goods(number, code, "name " + code);
    glavro::SetRecordDouble(r.data(), sdk::k9::kNet, net);
    glavro::SetRecordDouble(r.data(), sdk::k9::kGross, gross);
    glavro::SetRecordShort(r.data(), sdk::k9::kGroup, 7);
    return r;
}

// The record with new prices and every other byte as it was.
tables::Record Repriced(tables::Record r, double net, double gross) {
    glavro::SetRecordDouble(r.data(), sdk::k9::kNet, net);
    glavro::SetRecordDouble(r.data(), sdk::k9::kGross, gross);
    return r;
}

const char kJournalHeader[] = "warehouse;goods;code;old net;old gross;new net;new gross;description\n";

class PriceChangeTest : public GoodsIndexTest {
protected:
    void SetUp() override {
        GoodsIndexTest::SetUp();
        goods = {Priced(1, "MLEKO", 20000, 21000), Priced(2, "CHLEB", 30000, 32400),  Priced(3, "X?", 10000, 10000),
                 Priced(4, "X", 10000, 10000),     Priced(5, "\x8F-1", 10000, 10000), Priced(6, "Y\x80", 10000, 10000)};
        tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(3, "Trzy")});
        tables::WriteGoods(data_dir, 1, {Priced(1, "MLEKO", 1, 1)});
        tables::WriteGoods(data_dir, 3, goods);
        tables::WriteCodes(data_dir, {tables::Code("EAN-C", 3, 2)});
        *current_warehouse() = 1;
        obiekt = new CImpVelmoranCen();
        obiekt->BufK9 = table_buffer(sdk::kTableGoods);
        obiekt->RekK9 = DaneRekordu(obiekt->BufK9);
        obiekt->Konfiguracja.magazyny[3] = 1;
    }
    void TearDown() override {
        delete obiekt;
        GoodsIndexTest::TearDown();
    }
    // Items read from their lines and recognised; the transcript starts anew.
    void Rozpoznane(const std::vector<std::string>& linie) {
        for (const std::string& l : linie)
            obiekt->DodajPozycjeDoDokumentu(("Linia:" + l + "\n").c_str());
        obiekt->RozpoznajTowaryNaMag("ceny.txt");
        testhost::Api().clear_transcript();
    }
    const PozycjaDokumentu& P(int i) const { return obiekt->Dokument.Pozycje[i]; }
    std::vector<tables::Record> Goods3() { return tables::ReadGoods(data_dir, 3); }
    // Warehouse 3's goods file written anew in place, as another program
    // would while the host holds it open.
    void Overwrite(const std::vector<tables::Record>& records) {
        tables::Write(data_dir / "nowy.tab", sdk::kTableGoods, sdk::k9::kSize, records);
        testpaths::WriteFile(data_dir / "MMM003.MGR", testpaths::ReadFile(data_dir / "nowy.tab"));
    }
    std::string Journal() { return testpaths::ReadFile(data_dir / "journal.csv"); }
    static std::string NotWritten(const std::string& code, int warehouse) {
        return MessageBoxShown("Towaru o indeksie «" + code + "» nie udało się przecenić w magazynie nr " +
                               std::to_string(warehouse) + "!") +
               "\n";
    }
    static std::string NotFound(const std::string& code, int warehouse) {
        return MessageBoxShown("Towaru o indeksie «" + code + "» nie udało się znalezć w magazynie nr " +
                               std::to_string(warehouse) + "!") +
               "\n";
    }
    CImpVelmoranCen* obiekt = nullptr;
    std::vector<tables::Record> goods;
};

TEST_F(PriceChangeTest, WritesTheFilesPricesIntoTheRecognisedGoods) {
    Rozpoznane({"Kod{MLEKO}VAT{5}CenaSp{b2.50}", "Kod{ean-c}VAT{8}CenaSp{n3.50}", "Kod{BRAK}CenaSp{b1}"});
    ASSERT_EQ(P(1).NrTowaru, 2) << "recognised through the code table";
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 0);
    EXPECT_EQ(Shown(), "");
    auto now = Goods3();
    ASSERT_EQ(now.size(), goods.size());
    EXPECT_TRUE(now[0] == Repriced(goods[0], P(0).CenaNetto, 25000)) << "only the two prices change";
    EXPECT_TRUE(now[1] == Repriced(goods[1], 35000, P(1).CenaBrutto));
    for (std::size_t i = 2; i < goods.size(); ++i)
        EXPECT_TRUE(now[i] == goods[i]) << i;
    EXPECT_EQ(glavro::RecordDouble(tables::ReadGoods(data_dir, 1)[0].data(), sdk::k9::kGross), 1.0)
        << "the goods of an unselected warehouse";
    EXPECT_EQ(Journal(), std::string(kJournalHeader) + "3;1;MLEKO;2.00;2.10;2.38;2.50;Velmoran TOP_40_HZC\n" +
                             "3;2;CHLEB;3.00;3.24;3.50;3.78;Velmoran TOP_40_HZC\n");
    // The host's numbers stay at the last item handled.
    EXPECT_EQ(*current_warehouse(), 3);
    EXPECT_EQ(*current_goods_number(), 2);
}

TEST_F(PriceChangeTest, TheRegistrationsAnswerChangesNothing) {
    // The host promises nothing by it: a host answering 0 on success must
    // still get its prices.
    Rozpoznane({"Kod{MLEKO}VAT{5}CenaSp{b2.50}", "Kod{ean-c}VAT{8}CenaSp{n3.50}"});
    Fail("register_price_change");
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 0);
    testhost::Api().clear_failures();
    auto now = Goods3();
    EXPECT_TRUE(now[0] == Repriced(goods[0], P(0).CenaNetto, 25000));
    EXPECT_TRUE(now[1] == Repriced(goods[1], 35000, P(1).CenaBrutto));
    EXPECT_EQ(Shown(), "");
}

TEST_F(PriceChangeTest, TwoItemsOnOneGoodsLeaveTheLaterPrices) {
    Rozpoznane({"Kod{MLEKO}CenaSp{b2.50}", "Kod{mleko}CenaSp{b2.70}"});
    obiekt->ZastosujCennik(velmoran::kTypZmiana);
    EXPECT_EQ(glavro::RecordDouble(Goods3()[0].data(), sdk::k9::kGross), 27000.0);
    EXPECT_EQ(Journal(), std::string(kJournalHeader) + "3;1;MLEKO;2.00;2.10;2.50;2.50;Velmoran TOP_40_HZC\n" +
                             "3;1;MLEKO;2.50;2.50;2.70;2.70;Velmoran TOP_40_HZC\n");
}

TEST_F(PriceChangeTest, MessagesShowTheHostsCode) {
    // Goods that cannot be written back: the code table's "ean-c" is the
    // host's CHLEB; the change handed to the host stays out of its journal.
    Rozpoznane({"Kod{MLEKO}CenaSp{b2.50}", "Kod{ean-c}CenaSp{b4.00}"});
    Fail("goods_record:4");
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 1) << "a price not written keeps its file";
    testhost::Api().clear_failures();
    EXPECT_EQ(Shown(), NotWritten("CHLEB", 3));
    EXPECT_EQ(glavro::RecordDouble(Goods3()[0].data(), sdk::k9::kGross), 25000.0);
    EXPECT_TRUE(Goods3()[1] == goods[1]) << "the record holds its old prices";
    EXPECT_EQ(Occurrences(Journal(), ";CHLEB;3.00;3.24;4.00;4.00;"), 0) << Journal();
    EXPECT_EQ(Occurrences(Journal(), ";MLEKO;2.00;2.10;2.50;2.50;"), 1) << Journal();

    // Goods gone since the recognition: the host leaves no goods (and no
    // code) in the buffer.
    obiekt->WyczyscDokument();
    Rozpoznane({"Kod{ean-c}CenaSp{b4.00}"});
    goods.erase(goods.begin() + 1);
    Overwrite(goods);
    std::string journal = Journal();
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 1) << "a price not written keeps its file";
    EXPECT_EQ(Shown(), NotFound("", 3));
    EXPECT_EQ(Journal(), journal);
}

TEST_F(PriceChangeTest, PricesThatWouldOverwriteARealPriceAreNotApplied) {
    struct Przypadek {
        const char* linia;
        bool przyjeta;
    } przypadki[] = {
        {"Kod{MLEKO}CenaSp{b0}", false},
        {"Kod{MLEKO}CenaSp{b0.00}", false},
        {"Kod{MLEKO}CenaSp{b-12.99}", false},
        {"Kod{MLEKO}CenaSp{babc}", false},
        {"Kod{MLEKO}CenaSp{b}", false},
        {"Kod{MLEKO}", false},
        {"Kod{MLEKO}CenaSp{n-1}VAT{23}", false},
        {"Kod{MLEKO}CenaSp{b0.004}", false},      // rounds to 0
        {"Kod{MLEKO}CenaSp{b214748.37}", false},  // 2,147,483,700 units
        {"Kod{MLEKO}CenaSp{b300000}", false},
        {"Kod{MLEKO}CenaSp{n200000}VAT{23}", false},  // the gross clamped at the 32-bit end
        {"Kod{MLEKO}CenaSp{b-300000}", false},
        {"Kod{MLEKO}CenaSp{b214748.36}", true},  // 2,147,483,600 units
        {"Kod{MLEKO}CenaSp{b0.01}", true},
        {"Kod{MLEKO}CenaSp{n0.01}", true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.linia);
        std::remove((data_dir / "journal.csv").string().c_str());
        Overwrite(goods);
        obiekt->WyczyscDokument();
        Rozpoznane({p.linia});
        ASSERT_EQ(P(0).NrTowaru, 1);
        // A price the file makes unusable holds no file back: no import
        // could write it.
        EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 0);
        if (p.przyjeta) {
            EXPECT_EQ(Shown(), "");
            EXPECT_TRUE(Goods3()[0] == Repriced(goods[0], P(0).CenaNetto, P(0).CenaBrutto));
            EXPECT_EQ(Occurrences(Journal(), "\n3;1;MLEKO;"), 1) << Journal();
        } else {
            EXPECT_EQ(Shown(), NotWritten("MLEKO", 3));
            EXPECT_TRUE(Goods3()[0] == goods[0]) << "the old prices were lost";
            EXPECT_FALSE(std::filesystem::exists(data_dir / "journal.csv")) << Journal();
        }
    }
}

TEST_F(PriceChangeTest, NothingRecognisedCallsNothing) {
    Rozpoznane({"Kod{BRAK}CenaSp{b1}", "Nazwa{bez kodu}CenaSp{b2}"});
    Fail("goods_record");
    Fail("current_goods_number");
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 0);
    EXPECT_EQ(Transcript(), "");
    EXPECT_EQ(*current_warehouse(), 1);
    EXPECT_FALSE(std::filesystem::exists(data_dir / "journal.csv"));
}

TEST_F(PriceChangeTest, OtherTypesChangeNoGoods) {
    Rozpoznane({"Kod{MLEKO}CenaSp{b2.50}"});
    const std::string before = testpaths::ReadFile(data_dir / "MMM003.MGR");
    for (const char* typ : {velmoran::kTypPromocja, "hzc_zmiana", "HZC_ZMIANA ", "HZC_ZMIAN", ""}) {
        EXPECT_EQ(obiekt->ZastosujCennik(typ), 1) << "'" << typ << "'";
        EXPECT_EQ(Transcript(), "") << typ;
        EXPECT_EQ(testpaths::ReadFile(data_dir / "MMM003.MGR"), before) << typ;
        EXPECT_FALSE(std::filesystem::exists(data_dir / "journal.csv")) << typ;
    }
}

TEST_F(PriceChangeTest, CodesAreSoughtExactlyInTheHostsLetters) {
    // A Windows-1250 letter without a host letter makes a code the host
    // cannot spell: it finds no goods, neither by a '?' in its place nor by
    // the file's own byte read as a host letter, and it is said once, in
    // the host's letters.
    char zamieniony[] = "X\x81Y";
    convert_letters(zamieniony, zamieniony, sdk::kLettersPriceFile, sdk::kLettersHost);
    EXPECT_STREQ(zamieniony, "X?Y") << "a byte with no letter must not end the text";
    obiekt->Konfiguracja.magazyny[1] = 1;  // two warehouses: still said once
    Rozpoznane({
        "Kod{X\x80}CenaSp{b9}",   // euro sign: not "X?"
        "Kod{X\x81}CenaSp{b9}",   // unassigned: not "X"
        "Kod{\xA5-1}CenaSp{b3}",  // "Ą-1": the host's "\x8F-1"
        "Kod{X?}CenaSp{b5}",      // a real "X?"
        "Kod{Y\x80}CenaSp{b4}",   // not the host's "Y\x80" (a Mazovia "Ç")
    });
    EXPECT_EQ(P(0).NrTowaru, 0);
    EXPECT_EQ(P(1).NrTowaru, 0);
    EXPECT_EQ(P(2).NrTowaru, 5);
    EXPECT_EQ(P(3).NrTowaru, 3);
    EXPECT_EQ(P(4).NrTowaru, 0);
    for (int i : {0, 1, 4})
        EXPECT_EQ(P(i).NrMagazynu, velmoran::kMagazynBezKoduHosta) << i;
    obiekt->WyczyscDokument();
    for (const char* l : {"Kod{X\x80}CenaSp{b9}", "Kod{Y\x80}CenaSp{b4}", "Kod{\xA5\x80}CenaSp{b4}"})
        obiekt->DodajPozycjeDoDokumentu((std::string("Linia:") + l + "\n").c_str());
    testhost::Api().clear_transcript();
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    auto pominiety = [](const std::string& kod) {
        return MessageBoxShown("Kodu towaru «" + kod + "» nie da się zapisać literami programu: towar pominięto!") +
               "\n";
    };
    EXPECT_EQ(Shown(), pominiety("X?") + pominiety("Y?") + pominiety("Ą?") +
                           MessageBoxShown("Wczytano plik: ceny.txt; rozpoznano: 0 z 3 towarów") + "\n");

    obiekt->WyczyscDokument();
    Rozpoznane({"Kod{X\x80}CenaSp{b9}", "Kod{\xA5-1}CenaSp{b3}", "Kod{X?}CenaSp{b5}", "Kod{Y\x80}CenaSp{b4}"});
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 0);
    auto now = Goods3();
    EXPECT_EQ(glavro::RecordDouble(now[2].data(), sdk::k9::kGross), 50000.0) << "X? took another item's price";
    EXPECT_TRUE(now[3] == goods[3]) << "X was repriced";
    EXPECT_EQ(glavro::RecordDouble(now[4].data(), sdk::k9::kGross), 30000.0);
    EXPECT_TRUE(now[5] == goods[5]) << "Y\x80 of the file repriced the host's Y\x80";
}

TEST_F(PriceChangeTest, CodesLongerThanTheFieldFindNothing) {
    // A code is kept to its 16 characters: cut, it would name the goods of
    // its first 16.
    goods.push_back(Priced(7, "1234567890123456", 10000, 10000));
    Overwrite(goods);
    Rozpoznane({"Kod{12345678901234567}CenaSp{b99}", "Kod{1234567890123456}CenaSp{b5}"});
    EXPECT_EQ(P(0).NrTowaru, 0);
    EXPECT_EQ(P(0).NrMagazynu, velmoran::kMagazynKodZaDlugi);
    EXPECT_STREQ(P(0).Kod, "1234567890123456") << "the field keeps its 16 characters";
    EXPECT_EQ(P(1).NrTowaru, 7) << "a code of the whole width is a code";
    obiekt->WyczyscDokument();
    obiekt->DodajPozycjeDoDokumentu("Linia:Kod{12345678901234567}CenaSp{b99}\n");
    testhost::Api().clear_transcript();
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(Shown(), MessageBoxShown("Kod towaru «1234567890123456» jest dłuższy niż 16 znaków: towar pominięto!") +
                           "\n" + MessageBoxShown("Wczytano plik: ceny.txt; rozpoznano: 0 z 1 towarów") + "\n");
    EXPECT_EQ(obiekt->ZastosujCennik(velmoran::kTypZmiana), 0);
    EXPECT_TRUE(Goods3()[6] == goods[6]) << "repriced by a cut code";
}

}  // namespace
