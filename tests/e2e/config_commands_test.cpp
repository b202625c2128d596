//===- config_commands_test.cpp - config show and config set --------------===//
//
// config show and config set through glavro.exe: a shop configured this way
// and shown back; a value that does not fit exits 2 and writes nothing.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "glavro_run.h"

namespace fs = std::filesystem;

namespace {

// Two set calls and one show run as separate processes on one directory, so what show prints can
// only have come through VelmoranCenniki.cnf.
TEST(ConfigCommands, SetThenShow) {
    auto dir = FreshShop("config");
    GlavroRun set = RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1,2", "dopiszNowe=1", "magNowych=1",
                                    "grupaNowych=3", "kategoriaNowych=4", "nazwaMagNowych=Magazyn Łódź"});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(set.out,
              "glavro: the plug-in's configuration is written (katalog, magazyny, dopiszNowe, magNowych, grupaNowych, "
              "kategoriaNowych, nazwaMagNowych)\n");
    // The file is one fixed-size record, so its length does not depend on which keys were given or
    // how long their values are.
    EXPECT_EQ(fs::file_size(dir / "VelmoranCenniki.cnf"), 828u);

    // Names one key only: set must change the stored record, not begin an empty one. grupaNowych
    // goes from 3 to 7 while kategoriaNowych stays 4.
    GlavroRun again = RunGlavro(dir, {"config", "set", "grupaNowych=7"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    GlavroRun show = RunGlavro(dir, {"config", "show"});
    EXPECT_EQ(show.exit_code, 0) << show.err;
    // show has its own order, not that of the arguments: magazyny was given second and comes last.
    EXPECT_EQ(show.out,
              "katalog=ceny\n"
              "dopiszNowe=1\n"
              "magNowych=1\n"
              "nazwaMagNowych=Magazyn Łódź\n"
              "grupaNowych=7\n"
              "kategoriaNowych=4\n"
              "magazyny=1,2\n");
    EXPECT_EQ(show.err, "");
}

TEST(ConfigCommands, RefusalsExitTwoWithOneLineAndWriteNothing) {
    auto dir = FreshShop("config-refused");
    // In the second case a good katalog stands before magazyny=100, so one bad value must refuse
    // the whole command. SetThenShow stores 'Magazyn Łódź', so in the third case it is the euro
    // sign that does not fit.
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"config", "show"}, "there is no VelmoranCenniki.cnf in "},
        {{"config", "set", "katalog=ceny", "magazyny=100"}, "magazyny needs warehouse numbers from 0 to 99"},
        {{"config", "set", "nazwaMagNowych=Łódź €"}, "nazwaMagNowych: 'Łódź €' is not UTF-8 or holds a letter"},
        {{"config", "set", "grupaNowych=+3"}, "grupaNowych needs a number from 0 to 32767, not '+3'"},
    };
    // The cases share one directory, and config show comes first because it needs the file to be
    // absent. A set that wrote anything would also fail the existence check of the cases after it.
    for (const Case& c : cases) {
        GlavroRun r = RunGlavro(dir, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.reason;
        EXPECT_NE(r.err.find(std::string("glavro: ") + c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "VelmoranCenniki.cnf")) << c.reason;
    }
}

TEST(ConfigCommands, WarehousesAreHeldAgainstTheShop) {
    auto dir = testpaths::FreshDir("config-shop") / "shop";
    // ASSERT, because the refusals below quote the loaded list "1, 2" and mean nothing without it.
    ASSERT_EQ(RunGlavro(dir, {"init"}).exit_code, 0);
    testpaths::WriteFile(dir.parent_path() / "warehouses.csv", "number;name\n1;Sklep Łódź\n2;Hurtownia\n");
    ASSERT_EQ(RunGlavro(dir, {"load-warehouses", (dir.parent_path() / "warehouses.csv").string()}).exit_code, 0);
    // Both keys that name a warehouse are checked: a list in which only 7 is unknown, and the
    // warehouse for new goods.
    for (const char* refused : {"magazyny=1,7", "magNowych=7"}) {
        GlavroRun r = RunGlavro(dir, {"config", "set", "katalog=ceny", refused});
        EXPECT_EQ(r.exit_code, 2) << refused;
        EXPECT_NE(r.err.find("the shop has no warehouse 7 (it has 1, 2)"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "VelmoranCenniki.cnf")) << refused;
    }
    GlavroRun set = RunGlavro(dir, {"config", "set", "magazyny=1,2", "magNowych=1"});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    GlavroRun show = RunGlavro(dir, {"config", "show"});
    // No nazwaMagNowych was given: the name shown is the one warehouses.csv has for number 1.
    EXPECT_NE(show.out.find("magNowych=1\nnazwaMagNowych=Sklep Łódź\n"), std::string::npos) << show.out;
}

}  // namespace
