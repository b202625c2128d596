//===- special_price_lists_e2e_test.cpp - Price lists end to end ----------===//
//
// Special price lists end to end: a promotion dropped into the input
// directory, `glavro.exe run 3`, the lists and items the shop holds after;
// a second promotion of the name, injected failures, and an exception that
// leaves the command.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"
#include "shop_setup.h"

namespace fs = std::filesystem;

namespace {

// "Święta" as the file carries it, in Windows-1250.
const char kSwieta[] = "\x8Cwi\xEAta";
const char kListsHeader[] = "list;name;status;type;first day;last day;first hour;last hour;created;warehouses\n";
const char kItemsHeader[] = "list;goods;warehouse;code;name;gross;net\n";

// A promotion as a head office sends it (CR LF), for goods KOD-1 and KOD-2
// and one code the shop lacks.
std::string Promotion(const std::string& name, const std::string& gross1) {
    return "TypPolskichLiter:WIN1250\r\nTypDok:HZC_PROMOCJA\r\nNazwaHZC:" + name +
           "\r\nData:2026-12-20\r\nDataOdCzas:08:00\r\nData2:2026-12-24\r\nDataDoCzas:20:00\r\n"
           "Linia:Nazwa{Maka}Kod{KOD-1}VAT{5}JM{kg}CenaSp{b" +
           gross1 +
           "}\r\n"
           "Linia:Nazwa{Brak}Kod{BRAK}VAT{5}JM{kg}CenaSp{b1.00}\r\n"
           "Linia:Nazwa{Cukier}Kod{KOD-2}VAT{5}JM{kg}CenaSp{n3.00}\r\n";
}

class SpecialPriceListsE2e : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshShop("promotion");
        shop::SetUp(dir);
        ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1"}).exit_code, 0);
        fs::create_directories(dir / "ceny");
    }
    void Drop(const std::string& file, const std::string& bytes) { testpaths::WriteFile(dir / "ceny" / file, bytes); }
    GlavroRun Run3(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--unattended", "--set", "date=20261218", "--set", "time=12:34:00"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"run", "3"});
        return RunGlavro(dir, args);
    }
    std::string Dump(const std::vector<std::string>& what) {
        std::vector<std::string> args = {"dump"};
        args.insert(args.end(), what.begin(), what.end());
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    }
    // Every list's items file read whole: each item carries the name of its
    // own list (the host's fill stores it), so no list holds another's items.
    void ListsHoldTheirOwnItems() {
        std::vector<unsigned char> lists;
        ASSERT_EQ(glavro::ReadTableFile(Utf8(dir / "pricelists.tab"), sdk::kTablePriceLists, sdk::prom::kSize, lists),
                  "");
        for (std::size_t at = 0; at < lists.size(); at += sdk::prom::kSize) {
            const unsigned char* header = lists.data() + at;
            std::int32_t number;
            std::memcpy(&number, header + sdk::prom::kListNumber, 4);
            std::string name = glavro::RecordText(header, sdk::prom::kName, sdk::prom::kNameWidth + 1);
            std::vector<unsigned char> items;
            ASSERT_EQ(glavro::ReadTableFile(Utf8(dir / ("pricelist" + std::to_string(number) + ".tab")),
                                            sdk::kTablePriceListItems, sdk::prom_dok::kSize, items),
                      "")
                << "list " << number;
            for (std::size_t i = 0; i < items.size(); i += sdk::prom_dok::kSize)
                EXPECT_EQ(glavro::RecordText(items.data() + i, sdk::prom_dok::kHostListName,
                                             sdk::prom_dok::kHostListNameWidth),
                          name)
                    << "list " << number;
            Dump({"price-list", std::to_string(number)});
        }
    }
    fs::path dir;
};

TEST_F(SpecialPriceListsE2e, APromotionBecomesAListAndASecondOneSupersedesIt) {
    Drop("promocja.txt", Promotion(kSwieta, "2.49"));
    GlavroRun r = Run3();
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "; 0 goods changed; 1 price list made with 2 items; ")) << r.out;
    EXPECT_TRUE(fs::exists(dir / "ceny_arch" / "promocja.txt"));
    EXPECT_EQ(Dump({"price-lists"}),
              std::string(kListsHeader) + "1;Święta;2;HZC_PROMOC;20261220;20261224;08:00:00;20:00:00;20261218 754;1\n");
    EXPECT_EQ(Dump({"price-list", "1"}),
              std::string(kItemsHeader) + "1;1;1;KOD-1;Mąka;2.49;2.37\n1;2;1;KOD-2;Cukier;3.15;3.00\n");

    Drop("promocja2.txt", Promotion(kSwieta, "2.29"));
    Drop("inna.txt", Promotion("Inna", "2.19"));
    r = Run3();
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "; 2 price lists made with 4 items; ")) << r.out;
    std::string lists = Dump({"price-lists"});
    EXPECT_TRUE(Has(lists, "\n1;Święta;1;")) << lists;
    EXPECT_TRUE(Has(lists, "\n2;Inna;2;")) << lists;
    EXPECT_TRUE(Has(lists, "\n3;Święta;2;")) << lists;
    EXPECT_TRUE(Has(Dump({"price-list", "3"}), "\n3;1;1;KOD-1;Mąka;2.29;")) << "files in name order";
    ListsHoldTheirOwnItems();

    GlavroRun none = RunGlavro(dir, {"dump", "price-list", "4"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_TRUE(Has(none.err, "there is no price list 4 in pricelists.tab")) << none.err;
}

TEST_F(SpecialPriceListsE2e, TheDryRunShowsTheListsItWouldMake) {
    Drop("promocja.txt", Promotion(kSwieta, "2.49"));
    auto before = shop::Snapshot(dir);
    GlavroRun dry = Run3({"--dry-run"});
    ASSERT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_TRUE(Has(dry.out, "[host] dry run: 1 price list would be made:\n1;Święta;2;HZC_PROMOC;")) << dry.out;
    EXPECT_TRUE(Has(dry.out, "2 items:\n1;1;1;KOD-1;Mąka;2.49;2.37\n1;2;1;KOD-2;Cukier;3.15;3.00\n")) << dry.out;
    EXPECT_EQ(shop::Snapshot(dir), before) << "the shop changed";
}

TEST_F(SpecialPriceListsE2e, InjectedFailuresLeaveReadableListsOfTheirOwnItems) {
    struct Case {
        const char* failure;
        std::string shown;  // what the plug-in or host said
    } cases[] = {
        {"read_record:2", ""},
        {"write_record:1", ""},
        {"Nowy_rekord:1", "Błąd w Nowy_rekord podczas dodawania cennika specjalnego!"},
        {"Nowy_rekord:2", "Błąd Nowy_rekord przy pobieraniu pozycji do cennika specjalnego (StworzTowCennSpec)!"},
        {"Nowy_rekord:3", "Błąd Nowy_rekord przy pobieraniu pozycji do cennika specjalnego (StworzTowCennSpec)!"},
        {"fopen_ind:1", "Błąd w fopen_ind w StworzTowCennSpec!"},
        {"read_record:1:1000", ""},
        {"Nowy_rekord:1:1000", "Błąd w Nowy_rekord podczas dodawania cennika specjalnego!"},
    };
    // Two lists of the name before, so that the marking walk reads and writes.
    for (const char* f : {"a.txt", "b.txt"})
        Drop(f, Promotion(kSwieta, "2.49"));
    ASSERT_EQ(Run3().exit_code, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        Drop("c.txt", Promotion(kSwieta, "1.99"));
        GlavroRun r = Run3({"--fail", c.failure});
        // Each leaves its file for the next import, and the status says so.
        EXPECT_EQ(r.exit_code, GlavroRun::kPartly) << r.err << r.out;
        EXPECT_TRUE(Has(r.out, "c.txt (archive failed)")) << r.out;
        if (!c.shown.empty()) {
            EXPECT_TRUE(Has(r.out, c.shown)) << r.out;
        }
        EXPECT_FALSE(Has(r.out, "[host] leak")) << r.out;
        EXPECT_FALSE(Has(r.out, "[host] fault")) << r.out;
        ListsHoldTheirOwnItems();
    }
}

// A list whose items could not all be made: never live, the older list of
// the name live all along, the file left in the input directory and said;
// the next import makes the list whole.
TEST_F(SpecialPriceListsE2e, AListNotMadeWholeLeavesItsFileForTheNextImport) {
    Drop("a.txt", Promotion(kSwieta, "2.49"));
    ASSERT_EQ(Run3().exit_code, 0);
    Drop("c.txt", Promotion(kSwieta, "1.99"));
    const std::string c = testpaths::ReadFile(dir / "ceny" / "c.txt");
    GlavroRun r = Run3({"--fail", "fopen_ind:1"});
    ASSERT_EQ(r.exit_code, GlavroRun::kPartly) << r.err << r.out;
    for (const char* said :
         {"Błąd w fopen_ind w StworzTowCennSpec!", "Niepełny cennik specjalny nr 2 pozostaje nieaktywny (status 1).",
          "Cennik z pliku nie został zastosowany w całości, plik pozostaje w katalogu:"})
        EXPECT_TRUE(Has(r.out, std::string("[log VelmoranCenniki.log] 20261218-12:34:00 ") + said)) << said << "\n"
                                                                                                    << r.out;
    EXPECT_EQ(testpaths::ReadFile(dir / "ceny" / "c.txt"), c);
    EXPECT_FALSE(fs::exists(dir / "ceny_arch" / "c.txt"));
    std::string lists = Dump({"price-lists"});
    EXPECT_TRUE(Has(lists, "\n1;Święta;2;")) << lists;
    EXPECT_TRUE(Has(lists, "\n2;Święta;1;")) << lists;

    r = Run3();
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "; 1 price list made with 2 items; ")) << r.out;
    EXPECT_EQ(testpaths::ReadFile(dir / "ceny_arch" / "c.txt"), c);
    EXPECT_FALSE(fs::exists(dir / "ceny" / "c.txt"));
    lists = Dump({"price-lists"});
    EXPECT_TRUE(Has(lists, "\n1;Święta;1;")) << lists;
    EXPECT_TRUE(Has(lists, "\n3;Święta;2;")) << lists;
    EXPECT_TRUE(Has(Dump({"price-list", "3"}), "\n3;1;1;KOD-1;Mąka;1.99;")) << Dump({"price-list", "3"});
    ListsHoldTheirOwnItems();
}

// The new list live and whole, but an older list of its name could not be
// superseded: said, the file stays, and the next import leaves one list of
// the name live, its own.
TEST_F(SpecialPriceListsE2e, AnOlderListLeftLiveLeavesTheFileForTheNextImport) {
    for (const char* f : {"a.txt", "b.txt"})
        Drop(f, Promotion(kSwieta, "2.49"));
    ASSERT_EQ(Run3().exit_code, 0);
    ASSERT_TRUE(Has(Dump({"price-lists"}), "\n1;Święta;1;"));
    Drop("c.txt", Promotion(kSwieta, "1.99"));
    // The first write makes list 3 live; the second would supersede list 2.
    GlavroRun r = Run3({"--fail", "write_record:2"});
    ASSERT_EQ(r.exit_code, GlavroRun::kPartly) << r.err << r.out;
    for (const char* said :
         {"Nie udało się oznaczyć wszystkich poprzednich cenników specjalnych \x02Święta\x01: obowiązuje "
          "już nowy cennik nr 3, ponowny import pliku zastąpi pozostałe!",
          "Cennik z pliku nie został zastosowany w całości, plik pozostaje w katalogu:"})
        EXPECT_TRUE(Has(r.out, std::string("[log VelmoranCenniki.log] 20261218-12:34:00 ") + said)) << said << "\n"
                                                                                                    << r.out;
    EXPECT_TRUE(fs::exists(dir / "ceny" / "c.txt"));
    std::string lists = Dump({"price-lists"});
    EXPECT_TRUE(Has(lists, "\n2;Święta;2;")) << lists;
    EXPECT_TRUE(Has(lists, "\n3;Święta;2;")) << lists;
    EXPECT_TRUE(Has(Dump({"price-list", "3"}), "\n3;2;1;KOD-2;Cukier;")) << "list 3 whole";

    r = Run3();
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_FALSE(fs::exists(dir / "ceny" / "c.txt"));
    lists = Dump({"price-lists"});
    for (const char* older : {"\n1;Święta;1;", "\n2;Święta;1;", "\n3;Święta;1;", "\n4;Święta;2;"})
        EXPECT_TRUE(Has(lists, older)) << older << "\n" << lists;
    ListsHoldTheirOwnItems();
}

TEST_F(SpecialPriceListsE2e, AnExceptionLeavesTheCommandAndTheHostGoesOn) {
    Drop("promocja.txt", Promotion(kSwieta, "2.49"));
    GlavroRun r = Run3({"--set", "guard-fault=modyfikujBityZaznaczen"});
    EXPECT_EQ(r.exit_code, 6) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "[host] exception 0xC0000005 in modyfikujBityZaznaczen (flags 0x00000000, mode 1)\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "[host] menu item 3: exception 0xC0000005 left the command; the host goes on\n")) << r.out;
    // The command bit it set stays set; nothing leaks, no guard stays open.
    EXPECT_TRUE(Has(r.out, "[host] state flags 0x8000 set")) << r.out;
    EXPECT_FALSE(Has(r.out, "state flags 0x8000 cleared")) << r.out;
    EXPECT_FALSE(Has(r.out, "[host] leak")) << r.out;
    EXPECT_EQ(Dump({"price-lists"}), kListsHeader) << "no header was appended";
    EXPECT_TRUE(fs::exists(dir / "ceny" / "promocja.txt")) << "the file stays for the next import";

    // With an older list of the name: the fault comes before the new list is
    // stored, and older lists are superseded only after it is live, so the
    // older one stays live; the next import supersedes it.
    fs::rename(dir / "ceny" / "promocja.txt", dir / "ceny" / "a.txt");
    ASSERT_EQ(Run3().exit_code, 0);
    Drop("b.txt", Promotion(kSwieta, "1.99"));
    r = Run3({"--set", "guard-fault=modyfikujBityZaznaczen"});
    EXPECT_EQ(r.exit_code, 6) << r.err << r.out;
    EXPECT_FALSE(Has(r.out, "[host] leak")) << r.out;
    std::string lists = Dump({"price-lists"});
    EXPECT_TRUE(Has(lists, "\n1;Święta;2;")) << lists;
    EXPECT_FALSE(Has(lists, "\n2;")) << lists;
    EXPECT_TRUE(fs::exists(dir / "ceny" / "b.txt"));
    ASSERT_EQ(Run3().exit_code, 0);
    lists = Dump({"price-lists"});
    EXPECT_TRUE(Has(lists, "\n1;Święta;1;")) << lists;
    EXPECT_TRUE(Has(lists, "\n2;Święta;2;")) << lists;
}

}  // namespace
