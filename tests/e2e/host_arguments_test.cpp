//===- host_arguments_test.cpp - Arguments without answers ----------------===//
//
// What the plug-in hands the host where no answer comes back to it: the two
// numbers of every price change (the plug-in passes 0, 1) and the steps and
// ticks of the walk over file 931 that supersedes the older lists of a
// promotion's name. The host shows them; a plug-in that swaps the numbers or
// drops the walk's calls fails here.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "shop_setup.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

class HostArguments : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshShop("host-arguments");
        two_warehouse_shop::Load(dir);
        ASSERT_EQ(
            RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1,2", "dopiszNowe=1", "magNowych=2"}).exit_code,
            0);
        fs::create_directories(dir / "ceny");
    }
    GlavroRun Run(const char* item, const std::string& file, const std::string& bytes) {
        testpaths::WriteFile(dir / "ceny" / file, bytes);
        GlavroRun r = RunGlavro(dir, {"--unattended", "--set", "date=20261218", "--set", "time=12:34:00", "run", item});
        EXPECT_EQ(r.exit_code, 0) << r.err << r.transcript;
        return r;
    }
    fs::path dir;
};

TEST_F(HostArguments, EveryPriceChangeAndNewGoodsPassesZeroAndOne) {
    GlavroRun r = Run("2", "zmiana.txt",
                      "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny\r\n"
                      "Linia:Nazwa{Kawa}Kod{5900001000028}VAT{23}CenaSp{b17.49}\r\n"
                      "Linia:Nazwa{Nowy}Kod{NOWY-1}VAT{23}JM{szt}CenaSp{b2.46}\r\n");
    const struct {
        const char* what;
        const char* line;
    } changes[] = {
        {"a price change",
         "[host] price change: warehouse 1, goods 2 (5900001000028): net 15.44 -> 14.22, gross 18.99 -> 17.49 "
         "(Velmoran TOP_40_HZC), with 0, 1\n"},
        {"new goods",
         "[host] price change: warehouse 2, goods 3 (NOWY-1): net 0.00 -> 2.00, gross 0.00 -> 2.46 "
         "(Velmoran TOP_40_HZC), with 0, 1\n"},
    };
    for (const auto& c : changes)
        EXPECT_TRUE(Has(r.transcript, c.line)) << c.what << "\n" << r.transcript;
    EXPECT_FALSE(Has(r.transcript, "left out of the journal")) << r.transcript;
}

// The walk steps and ticks once per header of file 931, the new list's
// among them (it is stored before the older ones are superseded): one in a
// shop without lists, then one more per list the promotions before made.
TEST_F(HostArguments, TheMarkingWalkStepsAndTicksOncePerList) {
    const std::string promotion =
        "TypPolskichLiter:1250\r\nTypDok:HZC_PROMOCJA\r\nNazwaHZC:Tydzie\xF1 kawy\r\n"
        "Data:2026-12-20\r\nData2:2026-12-24\r\n"
        "Linia:Nazwa{Kawa}Kod{5900001000028}VAT{23}CenaSp{b16.99}\r\n";
    for (int lists = 0; lists < 3; ++lists) {
        SCOPED_TRACE(lists);
        GlavroRun r = Run("3", "promocja.txt", promotion);
        std::string walk = "[progress 1635] end after " + std::to_string(lists + 1) + " steps and " +
                           std::to_string(lists + 1) + " ticks\n";
        EXPECT_TRUE(Has(r.transcript, walk)) << walk << r.transcript;
        EXPECT_EQ(shop::Lines(RunGlavro(dir, {"dump", "price-lists"}).out), lists + 2) << "one list more, a header";
    }
}

}  // namespace
