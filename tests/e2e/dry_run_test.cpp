//===- dry_run_test.cpp - The dry run -------------------------------------===//
//
// --dry-run before run N: the command runs on a scratch copy of the data
// directory and of the input and archive directories, prints the journal
// lines it would add, and leaves the shop and the input files byte for byte.
// What it predicts is held against the real run that follows.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include "shop_setup.h"

namespace fs = std::filesystem;

namespace {

// The lines the dry run says the journal would get.
std::string Predicted(const std::string& out) {
    const std::string none = "[host] dry run: the journal would get no lines\n";
    if (Has(out, none))
        return "";
    const std::string head = "[host] dry run: the journal would get ";
    auto at = out.find(head);
    if (at == std::string::npos)
        return "<no prediction>";
    at = out.find('\n', at) + 1;
    return out.substr(at, out.find("[host] run ", at) - at);
}

// The summary without its time.
std::string Summary(const std::string& out, bool dry) {
    auto at = out.rfind(dry ? "[host] run 2 (dry run): " : "[host] run 2: ");
    if (at == std::string::npos)
        return "<no summary>";
    std::string line = out.substr(at, out.find('\n', at) - at);
    line.erase(0, line.find(": ") + 2);
    return line.substr(0, line.rfind(';'));
}

// The real run's summary as the dry run says it of the real input
// directory: "N files, of which the import would archive A and leave L".
std::string AsPredicted(std::string real) {
    const std::string before = " before, ", after = " after;";
    auto b = real.find(before), a = real.find(after);
    if (b == std::string::npos || a == std::string::npos)
        return real;  // no input directory: said the same way
    auto count = [](const std::string& files) { return files == "1 file" ? 1 : std::atoi(files.c_str()); };
    auto start = real.rfind(": ", b) + 2;
    const int n = count(real.substr(start, b - start)), left = count(real.substr(b + before.size()));
    return real.substr(0, b) + ", of which the import would archive " + std::to_string(n - left) + " and leave " +
           std::to_string(left) + real.substr(a + after.size() - 1);
}

// The scratch folder the dry run names.
fs::path Scratch(const std::string& out) {
    const std::string head = "[host] dry run on a scratch copy in ";
    auto at = out.find(head);
    if (at == std::string::npos)
        return {};
    at += head.size();
    return fs::path(Wide(out.substr(at, out.find(';', at) - at)));
}

TEST(DryRun, LeavesTheShopAsItIsAndPredictsTheRealRun) {
    struct Case {
        const char* name;
        std::string katalog;  // relative to the data directory, or "outside" for a directory beside it
        bool trailing;        // katalog ends with a backslash (the archive is inside the input directory)
        int files;            // price files in the input directory; -1: it does not exist
    } cases[] = {
        {"inside the shop", "ceny", false, 2},
        {"trailing backslash", "ceny", true, 2},
        {"outside the shop", "outside", false, 2},
        {"missing input directory", "brak", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = FreshShop("dry");
        shop::SetUp(dir);
        fs::path input =
            c.katalog == "outside" ? dir.parent_path() / (dir.filename().wstring() + L"-ceny") : dir / c.katalog;
        std::string katalog = Utf8(input) + (c.trailing ? "\\" : "");
        ASSERT_EQ(RunGlavro(dir, {"config", "set", "katalog=" + katalog, "magazyny=1"}).exit_code, 0);
        fs::path archive = fs::path(Wide(katalog + "_arch"));
        if (c.files >= 0) {
            fs::create_directories(input);
            for (int i = 0; i < c.files; ++i)
                testpaths::WriteFile(input / ("zmiana" + std::to_string(i) + ".txt"),
                                     shop::PriceChange("3.1" + std::to_string(i), "4.2" + std::to_string(i)));
            // An archive from before: a file of the same name is replaced there.
            fs::create_directories(archive);
            testpaths::WriteFile(archive / "zmiana0.txt", "archived before");
        }
        std::string journal = shop::Journal(dir);
        auto shop_before = shop::Snapshot(dir), input_before = shop::Snapshot(input),
             archive_before = shop::Snapshot(archive);

        const int status = c.files < 0 ? GlavroRun::kNotStarted : 0;
        GlavroRun dry = RunGlavro(dir, {"--dry-run", "--unattended", "run", "2"});
        EXPECT_EQ(dry.exit_code, status) << dry.err;
        EXPECT_EQ(shop::Snapshot(dir), shop_before) << "the data directory changed";
        EXPECT_EQ(shop::Snapshot(input), input_before) << "the input directory changed";
        EXPECT_EQ(shop::Snapshot(archive), archive_before) << "the archive directory changed";
        fs::path scratch = Scratch(dry.out);
        EXPECT_FALSE(scratch.empty()) << dry.out;
        EXPECT_FALSE(fs::exists(scratch)) << "the scratch copy stays behind";
        std::string predicted = Predicted(dry.out);

        GlavroRun real = RunGlavro(dir, {"--unattended", "run", "2"});
        EXPECT_EQ(real.exit_code, status) << real.err;
        EXPECT_EQ(predicted, shop::Added(journal, shop::Journal(dir))) << dry.out;
        // What the dry run says it would do to the real input directory is
        // what the real run did.
        EXPECT_EQ(Summary(dry.out, true), AsPredicted(Summary(real.out, false))) << dry.out << real.out;
        // The summary names the real input directory, not its copy.
        EXPECT_TRUE(Has(dry.out, Utf8(input))) << dry.out;
    }
}

TEST(DryRun, WithoutAConfigurationRunsOnTheCopyOfTheShop) {
    auto dir = FreshShop("dry-none");
    shop::SetUp(dir);
    auto before = shop::Snapshot(dir);
    GlavroRun dry = RunGlavro(dir, {"--dry-run", "run", "2"});
    EXPECT_EQ(dry.exit_code, GlavroRun::kNotStarted) << dry.err;
    EXPECT_EQ(shop::Snapshot(dir), before);
    EXPECT_TRUE(Has(dry.out, "[host] dry run: the journal would get no lines\n")) << dry.out;
    EXPECT_TRUE(Has(dry.out, "[host] run 2 (dry run): no input directory (there is no VelmoranCenniki.cnf")) << dry.out;
}

}  // namespace
