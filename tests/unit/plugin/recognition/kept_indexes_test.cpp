//===- kept_indexes_test.cpp - Indexes kept from file to file -------------===//
//
// The indexes of one command kept from file to file: one walk of the code
// table for the selected warehouses, an index built only for a warehouse
// visited and again only when new goods changed it, and recognition that
// finds what a build of each warehouse from both files finds.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "recognition/IndeksMagazynu.h"
#include "unit/host_fixture.h"
#include "unit/table_files.h"

namespace {

constexpr int kMagazynow = 6;  // warehouses 0 ... 5 have goods files

// What recognition should find, worked out from the table files alone: per
// warehouse, the goods file's entries then the code table's, in file order,
// sorted with the index's comparison and searched with its walk.
class Wzorzec {
public:
    Wzorzec(const std::filesystem::path& dir, const std::vector<int>& wybrane) : wybrane_(wybrane) {
        auto kody = tables::ReadTable(dir, sdk::kTableCodes);
        for (int m : wybrane) {
            std::vector<WpisIndeksu>& wpisy = wpisy_[m];
            for (const tables::Record& r : tables::ReadGoods(dir, m)) {
                const char* kod = reinterpret_cast<const char*>(r.data() + sdk::k9::kCode);
                const char* nazwa = reinterpret_cast<const char*>(r.data() + sdk::k9::kName);
                std::int16_t nr = glavro::RecordShort(r.data(), sdk::k9::kGoodsNumber);
                if (nr != 0 && (kod[0] || nazwa[0]))
                    Dodaj(wpisy, kod, nr);
            }
            for (const tables::Record& r : kody) {
                const char* kod = reinterpret_cast<const char*>(r.data() + sdk::code_record::kCode);
                std::int16_t nr = glavro::RecordShort(r.data(), sdk::code_record::kGoodsNumber);
                if (nr != 0 && kod[0] && glavro::RecordShort(r.data(), sdk::code_record::kWarehouse) == m)
                    Dodaj(wpisy, kod, nr);
            }
            std::vector<WpisIndeksu*>& wskazniki = posortowane_[m];
            for (WpisIndeksu& w : wpisy)
                wskazniki.push_back(&w);
            if (wskazniki.size() > 1)
                std::qsort(wskazniki.data(), wskazniki.size(), sizeof(WpisIndeksu*), PorownajWpisy);
        }
    }
    // The warehouse and the goods of the lowest selected warehouse that
    // knows the code; {0, 0} when none does.
    std::pair<int, int> Znajdz(const std::string& kod) const {
        if (kod.empty())
            return {0, 0};
        for (int m : wybrane_) {
            const std::vector<WpisIndeksu*>& w = posortowane_.at(m);
            int i = PrzeszukajIndeks(static_cast<int>(w.size()),
                                     [&](int k) { return PorownajTeksty(kod.c_str(), w[k]->Tekst); });
            if (i >= 0)
                return {m, w[i]->NrTowaru};
        }
        return {0, 0};
    }

private:
    // A code longer than an entry's text is left out.
    static void Dodaj(std::vector<WpisIndeksu>& wpisy, const char* kod, std::int16_t nr) {
        if (std::strlen(kod) > velmoran::kDlugoscTekstuWpisu)
            return;
        WpisIndeksu w{};
        std::strcpy(w.Tekst, kod);
        w.NrTowaru = nr;
        wpisy.push_back(w);
    }
    std::vector<int> wybrane_;
    std::map<int, std::vector<WpisIndeksu>> wpisy_;
    std::map<int, std::vector<WpisIndeksu*>> posortowane_;
};

class KeptIndexTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::vector<tables::Record> magazyny;
        for (int m = 0; m < kMagazynow; ++m)
            magazyny.push_back(tables::Warehouse(m, "M" + std::to_string(m)));
        tables::WriteWarehouses(data_dir, magazyny);
        *current_warehouse() = 42;
    }
    void TearDown() override {
        delete obiekt;
        obiekt = nullptr;
        HostTest::TearDown();
    }
    void NowyObiekt() {
        delete obiekt;
        obiekt = new CImpVelmoranCen();
        obiekt->BufK9 = table_buffer(sdk::kTableGoods);
        obiekt->RekK9 = DaneRekordu(obiekt->BufK9);
    }
    // One price file of the command: its items read and recognised.
    void Plik(const std::vector<std::string>& kody) {
        obiekt->WyczyscDokument();
        for (const std::string& k : kody)
            obiekt->DodajPozycjeDoDokumentu(("Linia:Kod{" + k + "}VAT{23}CenaSp{b1.00}\n").c_str());
        obiekt->RozpoznajTowaryNaMag("ceny.txt");
    }
    // One file recognised; each item's warehouse and goods against what the
    // files said before it.
    void PlikJakWzorzec(const std::vector<std::string>& kody, const std::vector<int>& wybrane, const std::string& co) {
        Wzorzec wzorzec(data_dir, wybrane);
        Plik(kody);
        ASSERT_EQ(obiekt->Dokument.IloscPozycji, static_cast<int>(kody.size())) << co;
        for (std::size_t i = 0; i < kody.size(); ++i) {
            const PozycjaDokumentu& p = obiekt->Dokument.Pozycje[i];
            std::pair<int, int> wynik{p.NrTowaru != 0 ? p.NrMagazynu : 0, p.NrTowaru};
            ASSERT_EQ(wynik, wzorzec.Znajdz(kody[i])) << co << ", item " << i << " \"" << kody[i] << "\"";
        }
        EXPECT_EQ(*current_warehouse(), 42) << co;
    }
    // Counts of the host calls since the counting began, written at the stop.
    std::map<std::string, int> ZliczoneWywolania() {
        delete obiekt;
        obiekt = nullptr;
        EXPECT_EQ(testhost::Api().stop(), 0);
        std::map<std::string, int> liczby;
        std::istringstream in(testpaths::ReadFile(data_dir / "counts.txt"));
        std::string nazwa;
        int n = 0;
        while (in >> nazwa >> n)
            liczby[nazwa] = n;
        return liczby;
    }
    CImpVelmoranCen* obiekt = nullptr;
};

// A code of few letters from few symbols: equal texts, in both cases, come
// often, in goods files and the code table alike.
std::string LosowyKod(std::mt19937& los, int najdluzszy) {
    static const char kZnaki[] = "AaBb-1";
    std::string kod;
    int n = 1 + static_cast<int>(los() % static_cast<unsigned>(najdluzszy));
    for (int i = 0; i < n; ++i)
        kod += kZnaki[los() % 6];
    return kod;
}

TEST_F(KeptIndexTest, FindsWhatABuildOfEachWarehouseFromBothFilesFinds) {
    for (unsigned ziarno = 1; ziarno <= 12; ++ziarno) {
        SCOPED_TRACE("seed " + std::to_string(ziarno));
        std::mt19937 los(ziarno);
        // Goods files with goods number 0, records without code or name, and
        // codes too long for an entry.
        for (int m = 0; m < kMagazynow; ++m) {
            std::vector<tables::Record> towary;
            int n = static_cast<int>(los() % 40);
            for (int i = 0; i < n; ++i) {
                int rodzaj = static_cast<int>(los() % 10);
                std::string kod = rodzaj == 0 ? "" : rodzaj == 1 ? std::string(26, 'A') : LosowyKod(los, 4);
                towary.push_back(tables::Goods(static_cast<int>(los() % 30), kod, rodzaj == 2 ? "" : "T"));
            }
            tables::WriteGoods(data_dir, m, towary);
        }
        // Codes of every warehouse, of none the host has, of goods 0, empty
        // ones; some seeds give one warehouse more rows than a build from a
        // goods file's count and the first reserve has room for.
        std::vector<tables::Record> kody;
        const int wierszy = ziarno % 4 == 0 ? 2500 : static_cast<int>(los() % 300);
        static const int kMagazynyKodow[] = {0, 1, 2, 3, 4, 5, 7, 150, -1, 2, 2};
        for (int i = 0; i < wierszy; ++i) {
            int rodzaj = static_cast<int>(los() % 12);
            std::string kod = rodzaj == 0 ? "" : rodzaj == 1 ? std::string(25, 'b') : LosowyKod(los, 5);
            kody.push_back(tables::Code(kod, kMagazynyKodow[los() % 11], static_cast<int>(los() % 40)));
        }
        tables::WriteCodes(data_dir, kody);
        std::vector<int> wybrane;
        for (int m = 0; m < kMagazynow; ++m)
            if (los() % 3 != 0)
                wybrane.push_back(m);
        std::vector<std::string> pozycje;
        for (int i = 0; i < 120; ++i)
            pozycje.push_back(i % 17 == 0 ? std::string() : LosowyKod(los, 5));

        NowyObiekt();
        for (int m : wybrane)
            obiekt->Konfiguracja.magazyny[m] = 1;
        // New goods into a selected warehouse, when there is one: the next
        // file must find them there, and every other warehouse as it was.
        if (!wybrane.empty() && ziarno % 2 == 1) {
            obiekt->Konfiguracja.dopiszNowe = 1;
            obiekt->Konfiguracja.magNowych = static_cast<std::int16_t>(wybrane[los() % wybrane.size()]);
        }
        PlikJakWzorzec(pozycje, wybrane, "the first file");
        std::shuffle(pozycje.begin(), pozycje.end(), los);
        for (int i = 0; i < 20; ++i)
            pozycje.push_back(LosowyKod(los, 6));
        PlikJakWzorzec(pozycje, wybrane, "the next file of the command");
    }
}

TEST_F(KeptIndexTest, OneWalkOfTheCodeTableAndOneBuildOfEachWarehouseVisited) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "JEDEN")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "DWA")});
    tables::WriteGoods(data_dir, 3, {tables::Goods(1, "TRZY")});
    tables::WriteCodes(data_dir, {tables::Code("EAN-3", 3, 1), tables::Code("EAN-1", 1, 1)});
    Set("call-counts", "counts.txt");
    NowyObiekt();
    for (int m : {1, 2, 3, 4})
        obiekt->Konfiguracja.magazyny[m] = 1;
    std::vector<std::string> pozycje;
    for (int i = 0; i < 30; ++i)
        pozycje.insert(pozycje.end(), {"jeden", "ean-3", "NIEZNANY"});
    PlikJakWzorzec(pozycje, {1, 2, 3}, "the first file");
    PlikJakWzorzec({"dwa", "ean-1"}, {1, 2, 3}, "the second file");
    // Every lookup leaves the goods buffer cleared, the last one too.
    EXPECT_EQ(std::count(obiekt->RekK9, obiekt->RekK9 + sdk::k9::kSize, 0), sdk::k9::kSize);
    auto liczby = ZliczoneWywolania();
    // Warehouse 4 has no goods file: its build is tried and fails; the
    // second file knows all its items before warehouse 3.
    EXPECT_EQ(liczby["table_cursor_open"], 1 + 3 + 1) << "the code table once, each goods file once";
    // One for the code table, one per build, one per warehouse a file looks
    // up in (1, 2, 3 for the first, 1, 2 for the second).
    EXPECT_EQ(liczby["table_buffer_clear"], 1 + 4 + 3 + 2) << "a clear per lookup";
}

TEST_F(KeptIndexTest, EachCodeIsConvertedOnceForAllWarehouses) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "JEDEN")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "DWA")});
    tables::WriteGoods(data_dir, 3, {tables::Goods(1, "TRZY")});
    tables::WriteCodes(data_dir, {});
    Set("call-counts", "counts.txt");
    NowyObiekt();
    for (int m : {1, 2, 3})
        obiekt->Konfiguracja.magazyny[m] = 1;
    // Codes with the file's Polish letters (ą, ł) that no warehouse knows:
    // sought in each of the three.
    const std::vector<std::string> pozycje = {"\xB9-1", "\xB3-2", "jeden", "\xB9\xB3-3"};
    PlikJakWzorzec(pozycje, {1, 2, 3}, "the file");
    auto liczby = ZliczoneWywolania();
    // One conversion each when the codes are looked at before the lookups,
    // one for the lookups in every warehouse.
    EXPECT_EQ(liczby["convert_letters"], 2 * 3) << "a code converted again for every warehouse";
}

TEST_F(KeptIndexTest, RefusedMemoryFindsWhatTheFilesSayOrSaysTheWarehouse) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "JEDEN"), tables::Goods(2, "WSPOLNY")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "DWA"), tables::Goods(3, "wspolny")});
    tables::WriteGoods(data_dir, 3, {tables::Goods(1, "TRZY")});
    tables::WriteCodes(data_dir, {tables::Code("EAN-3", 3, 1), tables::Code("EAN-2", 2, 1)});
    const std::vector<std::string> pozycje = {"trzy", "jeden", "ean-2", "NIEZNANY", "wspolny", "dwa", "ean-3", ""};
    Wzorzec wzorzec(data_dir, {1, 2, 3});
    int cale = 0;
    // Each allocation of the file's recognition refused in turn: the code
    // rows, the indexes and their filters, the list of the items sought.
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        NowyObiekt();
        for (int m : {1, 2, 3})
            obiekt->Konfiguracja.magazyny[m] = 1;
        testhost::Api().clear_transcript();
        Fail("mem_alloc:" + std::to_string(k));
        Plik(pozycje);
        testhost::Api().clear_failures();
        EXPECT_EQ(*current_warehouse(), 42);
        if (Occurrences(Transcript(), "do pamięci!") > 0)
            continue;
        ++cale;
        for (std::size_t i = 0; i < pozycje.size(); ++i) {
            const PozycjaDokumentu& p = obiekt->Dokument.Pozycje[i];
            std::pair<int, int> wynik{p.NrTowaru != 0 ? p.NrMagazynu : 0, p.NrTowaru};
            EXPECT_EQ(wynik, wzorzec.Znajdz(pozycje[i])) << "item " << i << " \"" << pozycje[i] << "\"";
        }
    }
    EXPECT_GE(cale, 7) << "a refusal that costs no warehouse is no lost item";
}

TEST_F(KeptIndexTest, NewGoodsChangeTheIndexOfTheirWarehouseAlone) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "JEDEN")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "DWA")});
    tables::WriteCodes(data_dir, {tables::Code("EAN-2", 2, 1)});
    Set("call-counts", "counts.txt");
    NowyObiekt();
    obiekt->Konfiguracja.magazyny[1] = obiekt->Konfiguracja.magazyny[2] = 1;
    obiekt->Konfiguracja.dopiszNowe = 1;
    obiekt->Konfiguracja.magNowych = 2;
    Plik({"jeden", "NOWY"});
    EXPECT_EQ(obiekt->Dokument.Pozycje[1].NrTowaru, 0);
    ASSERT_EQ(tables::ReadGoods(data_dir, 2).size(), 2u);
    testhost::Api().clear_transcript();
    PlikJakWzorzec({"nowy", "ean-2", "jeden"}, {1, 2}, "the file after the new goods");
    EXPECT_EQ(obiekt->Dokument.Pozycje[0].NrMagazynu, 2);
    EXPECT_EQ(obiekt->Dokument.Pozycje[0].NrTowaru, 2) << "the new goods were not found";
    EXPECT_EQ(tables::ReadGoods(data_dir, 2).size(), 2u) << "the goods were added twice";
    EXPECT_EQ(Occurrences(Transcript(), "dodano"), 0);
    // A file that adds nothing leaves the index as it is.
    Plik({"nowy"});
    auto liczby = ZliczoneWywolania();
    EXPECT_EQ(liczby["table_cursor_open"], 1 + 2 + 1)
        << "the code table once; warehouse 2's goods file again only after its new goods";
}

}  // namespace
