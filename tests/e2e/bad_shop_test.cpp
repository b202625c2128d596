//===- bad_shop_test.cpp - Damaged files of a shop on glavro.exe ----------===//
//
// The plug-in's configuration file, the data directory and the shop's table
// files as a damaged disk, another program or a mistyped path leave them:
// every case ends in a clear message and a documented exit status, and what
// the run did not mean to write stays byte for byte as it was.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "shop_setup.h"

namespace fs = std::filesystem;

namespace {

const char kChange[] = "zmiana.txt";
const char kPromotion[] = "promocja.txt";
// Files of the data directory that every run rewrites or adds to.
const wchar_t* const kRunFiles[] = {L"transcript.txt", L"VelmoranCenniki.log"};

std::string Promotion(const std::string& name, const std::string& gross1) {
    return "TypPolskichLiter:WIN1250\r\nTypDok:HZC_PROMOCJA\r\nNazwaHZC:" + name +
           "\r\nData:2026-12-20\r\nDataOdCzas:08:00\r\nData2:2026-12-24\r\nDataDoCzas:20:00\r\n"
           "Linia:Nazwa{Maka}Kod{KOD-1}VAT{5}JM{kg}CenaSp{b" +
           gross1 +
           "}\r\n"
           "Linia:Nazwa{Cukier}Kod{KOD-2}VAT{5}JM{kg}CenaSp{n3.00}\r\n";
}

using testpaths::RandomBytes;

// Every regular file below dir with its bytes, but the run's own files.
std::map<std::wstring, std::string> Files(const fs::path& dir) {
    std::map<std::wstring, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        fs::path rel = fs::relative(it->path(), dir);
        bool own = false;
        for (const wchar_t* f : kRunFiles)
            own = own || rel == fs::path(f);
        if (!own && rel != fs::path(L"glavro.lock"))
            files[rel.wstring()] = ReadWhole(it->path());
    }
    return files;
}

// The names of the files in a that b lacks or holds otherwise, for a message.
std::string Differences(const std::map<std::wstring, std::string>& a, const std::map<std::wstring, std::string>& b) {
    std::string out;
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        if (it == b.end() || it->second != bytes)
            out += " " + Utf8(fs::path(name)) + (it == b.end() ? " (gone)" : " (changed)");
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name))
            out += " " + Utf8(fs::path(name)) + " (new)";
    return out;
}

// The shop every case starts from: warehouse 1 with KOD-1 and KOD-2, a code
// of the code table, list 1 of an earlier promotion, a journal line of an
// earlier change, and a price change and a promotion in the input directory
// `ceny`. Made once, copied for every case.
const fs::path& Template() {
    static const fs::path dir = [] {
        fs::path d = testpaths::FreshDir("bad-shop");
        shop::SetUp(d);
        auto codes = shop::Beside(d, "c.csv", "code;warehouse;goods\nALT-1;1;1\n");
        EXPECT_EQ(RunGlavro(d, {"load-codes", codes}).exit_code, 0);
        EXPECT_EQ(RunGlavro(d, {"config", "set", "katalog=ceny", "magazyny=1"}).exit_code, 0);
        fs::create_directories(d / "ceny");
        testpaths::WriteFile(d / "ceny" / "stara.txt", Promotion("Stara", "2.50"));
        EXPECT_EQ(RunGlavro(d, {"--unattended", "run", "3"}).exit_code, 0);
        testpaths::WriteFile(d / "ceny" / "zmiana0.txt", shop::PriceChange("3.09", "4.09"));
        EXPECT_EQ(RunGlavro(d, {"--unattended", "run", "2"}).exit_code, 0);
        testpaths::WriteFile(d / "ceny" / kChange, shop::PriceChange("3.49", "4.49"));
        testpaths::WriteFile(d / "ceny" / kPromotion, Promotion("Nowa", "2.75"));
        for (const char* f : {"MMM001.MGR", "codes.tab", "warehouses.tab", "pricelists.tab", "pricelist1.tab",
                              "pricelist1.idx", "journal.csv", "VelmoranCenniki.cnf", "VelmoranCenniki.ini"})
            EXPECT_TRUE(fs::is_regular_file(d / f)) << f;
        return d;
    }();
    return dir;
}

// A fresh copy of the template at dir (made with its parents).
void CopyTemplate(const fs::path& dir) {
    fs::create_directories(dir);
    for (const auto& e : fs::recursive_directory_iterator(Template())) {
        fs::path to = dir / fs::relative(e.path(), Template());
        if (e.is_directory())
            fs::create_directories(to);
        else if (e.path().filename() != L"glavro.lock")
            fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
    }
    for (const wchar_t* f : kRunFiles)
        fs::remove(dir / f);
}

fs::path FreshShop(const std::string& name) {
    fs::path dir = testpaths::FreshDir(name);
    CopyTemplate(dir);
    return dir;
}

// What a case expects of one command.
enum class Outcome {
    kUntouched,  // every file of the shop as it was
    kImported,   // the command's import done: its file archived, the rest as it was
};

struct Expect {
    std::vector<std::string> args;
    int status;
    std::string said;  // in standard error, output or the transcript
    Outcome outcome = Outcome::kUntouched;
};

// The import a sound run of item 2 or 3 makes on the template.
void CheckImported(const fs::path& dir, const std::vector<std::string>& args,
                   const std::map<std::wstring, std::string>& before) {
    bool promotion = args.back() == "3";
    const char* file = promotion ? kPromotion : kChange;
    EXPECT_FALSE(fs::exists(dir / "ceny" / file));
    EXPECT_EQ(ReadWhole(dir / "ceny_arch" / file), before.at((fs::path(L"ceny") / file).wstring()));
    GlavroRun goods = RunGlavro(dir, {"dump", "goods", "1"});
    EXPECT_EQ(goods.exit_code, 0) << goods.err;
    if (promotion) {
        GlavroRun lists = RunGlavro(dir, {"dump", "price-list", "2"});
        EXPECT_EQ(lists.exit_code, 0) << lists.err;
        EXPECT_TRUE(Has(lists.out, "2;1;1;KOD-1;Mąka;2.75;")) << lists.out;
    } else {
        std::size_t line = goods.out.find("1;KOD-1;");
        ASSERT_NE(line, std::string::npos) << goods.out;
        EXPECT_TRUE(Has(goods.out.substr(line, goods.out.find('\n', line) - line), ";3.49;0;0")) << goods.out;
    }
}

// Runs each command on a fresh shop that prepare damages, and checks it.
void RunCases(const std::string& name, const std::function<void(const fs::path&)>& prepare,
              const std::vector<Expect>& expects, const std::function<void(const fs::path&)>& during = {}) {
    for (const Expect& e : expects) {
        std::string shown;
        for (const std::string& a : e.args)
            shown += " " + a;
        SCOPED_TRACE(name + ":" + shown);
        fs::path dir = FreshShop("bad");
        prepare(dir);
        auto before = Files(dir);
        if (during)
            during(dir);
        GlavroRun r = RunGlavro(dir, e.args);
        if (during)
            during(fs::path());
        EXPECT_EQ(r.exit_code, e.status) << r.err << r.out;
        EXPECT_TRUE(Has(r.err + r.out + r.transcript, e.said)) << "not said: " << e.said << "\n" << r.err << r.out;
        // Nothing of the shop is shown raw when a text is damaged.
        for (unsigned char c : r.out)
            EXPECT_TRUE(c >= 0x20 || c == '\n') << "a control byte " << int{c} << " shown";
        // A dry run takes its scratch copy away, however it ended.
        const std::string scratch = "dry run on a scratch copy in ";
        if (std::size_t at = r.out.find(scratch); at != std::string::npos) {
            at += scratch.size();
            fs::path copy(Wide(r.out.substr(at, r.out.find(';', at) - at)));
            EXPECT_FALSE(fs::exists(copy)) << Utf8(copy);
        }
        auto after = Files(dir);
        if (e.outcome == Outcome::kUntouched) {
            EXPECT_EQ(after, before) << "changed:" << Differences(before, after);
        } else {
            CheckImported(dir, e.args, before);
            // Beside the import's own files, every file as it was.
            for (const auto& [f, bytes] : before) {
                std::wstring top = fs::path(f).begin()->wstring();
                if (top == L"ceny" || f == L"MMM001.MGR" || f == L"journal.csv" || f.rfind(L"pricelist", 0) == 0)
                    continue;
                EXPECT_EQ(after.count(f) ? after.at(f) : "<gone>", bytes) << Utf8(fs::path(f));
            }
        }
    }
}

// An import without a configuration it can take could not start.
constexpr int kNotStarted = GlavroRun::kNotStarted;
const std::vector<std::string> kRun2 = {"--unattended", "run", "2"};
const std::vector<std::string> kRun3 = {"--unattended", "run", "3"};
const std::vector<std::string> kMenu = {"menu"};
const std::vector<std::string> kOption = {"option"};
const std::vector<std::string> kShow = {"config", "show"};

// The record of the template with katalog replaced by these bytes.
std::string WithKatalog(const std::string& katalog) {
    std::string record = ReadWhole(Template() / "VelmoranCenniki.cnf");
    record.replace(0, katalog.size(), katalog);
    return record;
}

// --- The plug-in's configuration file -------------------------------------

TEST(BadShop, ConfigurationFiles) {
    const std::string kReadError = "Błąd podczas czytania konfiguracji!";
    const std::string kOpenError = "Nie można otworzyć pliku konfiguracynego do odczytu!";
    const std::string kBadKatalog = "Katalog cenników w pliku konfiguracji jest nieprawidłowy!";
    const std::string record = ReadWhole(Template() / "VelmoranCenniki.cnf");
    ASSERT_EQ(record.size(), 828u);
    auto file = [](std::string bytes) {
        return [bytes](const fs::path& d) { testpaths::WriteFile(d / "VelmoranCenniki.cnf", bytes); };
    };
    auto shortFile = [&](std::size_t n) {
        std::string bytes = n == 1 ? "1 byte," : std::to_string(n) + " bytes,";
        std::string summary = "no input directory (VelmoranCenniki.cnf holds " + bytes;
        return std::vector<Expect>{
            {kRun2, kNotStarted, summary},
            {kRun2, kNotStarted, kReadError},
            {kRun3, kNotStarted, kReadError},
            {kMenu, 0, "[menu 31043]"},
            {kOption, 0, "option (30010) answered"},
            {kShow, 2, "VelmoranCenniki.cnf holds " + bytes + " fewer than the 828 of the record"},
        };
    };
    for (std::size_t n : {0u, 1u, 100u, 827u})
        RunCases(std::to_string(n) + " bytes", file(record.substr(0, n)), shortFile(n));

    // Longer files: their first 828 bytes count, the tail stays.
    std::vector<Expect> whole = {
        {kRun2, 0, "2 goods changed", Outcome::kImported},
        {kRun3, 0, "1 price list made with 2 items", Outcome::kImported},
        {kMenu, 0, "[menu 31043]"},
        {kShow, 0, "katalog=ceny\n"},
    };
    RunCases("829 bytes", file(record + "\xFF"), whole);
    RunCases("100,000 bytes", file(record + RandomBytes(100000 - 828, 829)), whole);

    // Random bytes: its katalog holds a control byte; nothing is listed.
    std::string random = RandomBytes(828, 20261218);
    ASSERT_LT(static_cast<unsigned char>(random[0]), 0x20) << "the seed gives a control byte first";
    RunCases("random bytes", file(random),
             {
                 {kRun2, kNotStarted, kBadKatalog},
                 {kRun2, kNotStarted,
                  "no input directory (katalog of VelmoranCenniki.cnf is not ended within its 101 bytes"},
                 {kRun3, kNotStarted, kBadKatalog},
                 {kMenu, 0, "[menu 31043]"},
                 {kOption, 0, "option (30010) answered"},
                 {kShow, 0, "katalog=\\x"},
             });

    // A directory in its place: it cannot be read, nor written over.
    auto directory = [](const fs::path& d) {
        fs::remove(d / "VelmoranCenniki.cnf");
        fs::create_directories(d / "VelmoranCenniki.cnf" / "x");
    };
    RunCases("a directory", directory,
             {
                 {kRun2, kNotStarted, kOpenError},
                 {kRun3, kNotStarted, kOpenError},
                 {kRun2, kNotStarted, "no input directory (VelmoranCenniki.cnf"},
                 {kMenu, 0, "[menu 31043]"},
                 {kOption, 0, "option (30010) answered"},
                 {kShow, 2, "VelmoranCenniki.cnf"},
                 {{"config", "set", "magazyny=2"}, 2, "VelmoranCenniki.cnf"},
             });

    // Unreadable: another program holds it without sharing for the run.
    HANDLE held = INVALID_HANDLE_VALUE;
    auto hold = [&held](const fs::path& d) {
        if (!d.empty()) {
            held =
                CreateFileW((d / "VelmoranCenniki.cnf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else {
            CloseHandle(held);
        }
    };
    RunCases(
        "held by another program", [](const fs::path&) {},
        {
            {kRun2, kNotStarted, kOpenError},
            {kRun3, kNotStarted, kOpenError},
            {kRun2, kNotStarted, "no input directory (VelmoranCenniki.cnf cannot be"},
            {kMenu, 0, "[menu 31043]"},
            {kShow, 2, "VelmoranCenniki.cnf cannot be"},
            {{"config", "set", "magazyny=2"}, 2, "VelmoranCenniki.cnf cannot be"},
        },
        hold);
}

// A katalog that names no directory the plug-in may list: refused, the
// default taken in its place; no file of the shop, of the input directory or
// of the directory a cut text would name is listed or removed.
TEST(BadShop, DirectoriesOfTheConfiguration) {
    const std::string kBadKatalog = "Katalog cenników w pliku konfiguracji jest nieprawidłowy!";
    auto katalog = [](std::string bytes) {
        return [bytes](const fs::path& d) {
            testpaths::WriteFile(d / "VelmoranCenniki.cnf", WithKatalog(bytes));
            // What a cut text would name, with a price file in it.
            fs::create_directories(d / std::string(100, 'k'));
            testpaths::WriteFile(d / std::string(100, 'k') / "obca.txt", shop::PriceChange("9.99", "9.99"));
        };
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string summary;
    } cases[] = {
        {"random bytes", RandomBytes(101, 7), "is not ended within its 101 bytes"},
        {"control bytes", std::string("ce\x07ny\x1B\0", 7), "holds \\x07"},
        {"past the limits", std::string(101, 'k'), "is not ended within its 101 bytes"},
        {"a stream of a file", std::string("ceny:zmiana.txt\0", 16), "holds :"},
        {"wildcards", std::string("c*\0", 3), "holds *"},
    };
    for (const Case& c : cases)
        RunCases(c.name, katalog(c.bytes),
                 {
                     {kRun2, kNotStarted, kBadKatalog},
                     {kRun3, kNotStarted, "no input directory (katalog of VelmoranCenniki.cnf " + c.summary},
                     {{"--dry-run", "--unattended", "run", "2"}, kNotStarted, kBadKatalog},
                 });
    // A path to a file lists nothing in it and removes nothing: there is
    // no input directory, so the import could not start.
    RunCases("a path to a file", katalog(std::string("ceny\\zmiana.txt\0", 16)),
             {
                 {kRun2, kNotStarted, "Brak plików we wskazanym folderze!"},
                 {kRun3, kNotStarted, "Brak plików we wskazanym folderze!"},
             });
}

// --- The data directory ---------------------------------------------------

TEST(BadShop, DataDirectories) {
    const std::vector<std::vector<std::string>> commands = {
        {"dump", "goods", "1"}, kRun2, kShow, kMenu, {"load-codes", "codes.csv"}};
    fs::path base = testpaths::FreshDir("bad-data");
    {
        SCOPED_TRACE("missing");
        for (const auto& args : commands) {
            GlavroRun r = RunGlavro(base / "brak", args);
            EXPECT_EQ(r.exit_code, 2) << args[0];
            EXPECT_TRUE(Has(r.err, "does not exist: no shop here; run init")) << r.err;
            EXPECT_FALSE(fs::exists(base / "brak"));
        }
    }
    {
        SCOPED_TRACE("a file in its place");
        testpaths::WriteFile(base / "plik", "sklep\n");
        for (const auto& args : commands) {
            GlavroRun r = RunGlavro(base / "plik", args);
            EXPECT_EQ(r.exit_code, 2) << args[0];
            EXPECT_TRUE(Has(r.err, "is a file, not a directory: no shop here")) << r.err;
            EXPECT_EQ(testpaths::ReadFile(base / "plik"), "sklep\n");
        }
    }
    {
        SCOPED_TRACE("full of unrelated files, and directories named like tables");
        auto clutter = [](const fs::path& d) {
            testpaths::WriteFile(d / "notatki.txt", "nie cennik\n");
            testpaths::WriteFile(d / "MMM001.MGR.bak", "kopia");
            for (const char* sub : {"MMM002.MGR", "pricelist7.tab", "pricelist7.idx", "archiwum"}) {
                fs::create_directories(d / sub);
                testpaths::WriteFile(d / sub / "x.txt", "x");
            }
        };
        RunCases("unrelated files", clutter,
                 {
                     {{"dump", "goods", "1"}, 0, "KOD-2"},
                     {{"dump", "price-lists"}, 0, "Stara"},
                     {kRun2, 0, "2 goods changed", Outcome::kImported},
                     {kRun3, 0, "1 price list made with 2 items", Outcome::kImported},
                 });
    }
}

TEST(BadShop, ReadOnlyDataDirectory) {
    fs::path dir = FreshShop("read-only");
    ASSERT_TRUE(SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE probe = CreateFileW((dir / "probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        DeleteFileW((dir / "probe").c_str());
        SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "a read-only data directory cannot be made here: files are still created in it "
                        "(the platform or this user ignores the attribute)";
    }
    auto before = Files(dir);
    for (const auto& args : std::vector<std::vector<std::string>>{{"dump", "goods", "1"}, kRun2, kShow}) {
        GlavroRun r = RunGlavro(dir, args);
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 2) << r.exit_code << r.err;
        EXPECT_EQ(Files(dir), before) << args[0];
    }
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(BadShop, PolishLettersAndBlanksInThePath) {
    fs::path dir = testpaths::FreshDir("bad-polish") / L"Sklep \u0141\u00f3d\u017a" / L"dane g\u0119\u015b 1";
    CopyTemplate(dir);
    auto before = Files(dir);
    const std::string input = "\u0141\u00f3d\u017a\\dane g\u0119\u015b 1\\ceny: ";
    GlavroRun r2 = RunGlavro(dir, kRun2);
    EXPECT_EQ(r2.exit_code, 0) << r2.err;
    EXPECT_TRUE(Has(r2.out, input + "2 files before, 1 file after; 2 goods changed")) << r2.out;
    GlavroRun r3 = RunGlavro(dir, kRun3);
    EXPECT_EQ(r3.exit_code, 0) << r3.err;
    EXPECT_TRUE(Has(r3.out, input + "1 file before, 0 files after; 0 goods changed; 1 price list made")) << r3.out;
    CheckImported(dir, kRun2, before);
    CheckImported(dir, kRun3, before);
}

// The full path of a directory as the platform counts it.
std::size_t FullLength(const fs::path& p) { return GetFullPathNameW(p.c_str(), 0, nullptr, nullptr) - 1; }

TEST(BadShop, LongestDataDirectory) {
    constexpr std::size_t kLongest = 231;
    fs::path base = testpaths::FreshDir("long");
    if (FullLength(base) + 2 > kLongest)
        GTEST_SKIP() << "the scratch folder " << Utf8(base) << " is too long for this test";
    // Components of at most 200 characters, up to exactly `length`.
    auto at = [&](std::size_t length) {
        fs::path p = base / std::to_string(length);
        while (FullLength(p) < length)
            p /= std::string(std::min<std::size_t>(200, length - FullLength(p) - 1), 'd');
        return p;
    };
    fs::path longest = at(kLongest), past = at(kLongest + 1);
    ASSERT_EQ(FullLength(longest), kLongest);
    ASSERT_EQ(FullLength(past), kLongest + 1);
    CopyTemplate(longest);
    auto before = Files(longest);
    for (const auto& args : {kRun2, kRun3}) {
        GlavroRun r = RunGlavro(longest, args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(Has(r.out + r.transcript, "cannot be written")) << r.out;
    }
    CheckImported(longest, kRun2, before);
    CheckImported(longest, kRun3, before);
    GlavroRun set = RunGlavro(longest, {"config", "set", "magazyny=1"});
    EXPECT_EQ(set.exit_code, 0) << set.err;

    CopyTemplate(past);
    before = Files(past);
    for (const auto& args : {kRun2, kShow, {"dump", "goods", "1"}, kMenu}) {
        GlavroRun r = RunGlavro(past, args);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_TRUE(Has(r.err, "is 232 characters long, more than the 231 the host takes")) << r.err;
        EXPECT_EQ(Files(past), before) << args[0];
    }
}

// --- Damaged table files ----------------------------------------------------

struct Table {
    const char* file;
    int record_size;
    std::vector<std::string> dump;  // the dump that lists it
};

std::int32_t Count(const std::string& bytes) {
    std::int32_t n;
    std::memcpy(&n, bytes.data() + 12, 4);
    return n;
}
std::string WithCount(std::string bytes, std::int32_t n) {
    std::memcpy(bytes.data() + 12, &n, 4);
    return bytes;
}

TEST(BadShop, DamagedTables) {
    const Table tables[] = {
        {"MMM001.MGR", 1024, {"dump", "goods", "1"}},         {"codes.tab", 144, {"dump", "codes"}},
        {"warehouses.tab", 128, {"dump", "warehouses"}},      {"pricelists.tab", 2034, {"dump", "price-lists"}},
        {"pricelist1.tab", 662, {"dump", "price-list", "1"}}, {"pricelist1.idx", 8, {"dump", "price-list", "1"}},
    };
    const std::string foreign = ReadWhole(Template() / "warehouses.tab").substr(0, 16);
    const std::string goodsHeader = ReadWhole(Template() / "MMM001.MGR").substr(0, 16);
    for (const Table& t : tables) {
        const std::string sound = ReadWhole(Template() / t.file);
        ASSERT_GE(Count(sound), 1) << t.file;
        ASSERT_EQ(sound.size(), 16u + static_cast<std::size_t>(Count(sound)) * t.record_size) << t.file;
        struct Damage {
            const char* name;
            std::string bytes;
        } damages[] = {
            {"cut mid-record", sound.substr(0, sound.size() - static_cast<std::size_t>(t.record_size) / 2)},
            {"cut inside the header", sound.substr(0, 10)},
            {"count larger than the file", WithCount(sound, Count(sound) + 3)},
            {"another table's header",
             (std::string(t.file) == "warehouses.tab" ? goodsHeader : foreign).substr(0, 12) + sound.substr(12)},
            {"random bytes", RandomBytes(sound.size(), 931)},
            {"zero length", ""},
        };
        for (const Damage& d : damages) {
            auto damage = [&](const fs::path& dir) { testpaths::WriteFile(dir / t.file, d.bytes); };
            // The index is the list's, so only its list's dump reads it.
            bool index = std::string(t.file) == "pricelist1.idx";
            bool items = index || std::string(t.file) == "pricelist1.tab";
            std::vector<Expect> expects = {{t.dump, 2, t.file}};
            if (!items) {
                const std::string refused = std::string("the shop's table ") + t.file;
                expects.push_back({kRun2, 2, refused});
                expects.push_back({kRun3, 2, refused});
                expects.push_back({{"--dry-run", "--unattended", "run", "2"}, 2, refused});
            } else {
                // Old lists' items are never read by an import.
                expects.push_back({kRun3, 0, "1 price list made with 2 items", Outcome::kImported});
            }
            RunCases(std::string(t.file) + ", " + d.name, damage, expects);
        }
        // A count smaller than the records: the records past it were never
        // committed; they are not shown, and never written.
        std::string fewer = WithCount(sound, Count(sound) - 1);
        std::string tail = sound.substr(16 + static_cast<std::size_t>(Count(fewer)) * t.record_size);
        if (std::string(t.file) == "MMM001.MGR") {
            fs::path dir = FreshShop("fewer");
            testpaths::WriteFile(dir / t.file, fewer);
            GlavroRun dump = RunGlavro(dir, t.dump);
            EXPECT_EQ(dump.exit_code, 0) << dump.err;
            EXPECT_FALSE(Has(dump.out, "KOD-2")) << dump.out;
            GlavroRun run = RunGlavro(dir, kRun2);
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_TRUE(Has(run.out, "1 goods changed")) << run.out;
            std::string after = ReadWhole(dir / t.file);
            EXPECT_EQ(Count(after), Count(fewer));
            EXPECT_EQ(after.substr(after.size() - tail.size()), tail) << "an uncommitted record was written";
        }
    }
}

TEST(BadShop, DamagedJournal) {
    const std::string sound = ReadWhole(Template() / "journal.csv");
    ASSERT_EQ(shop::Lines(sound), 3) << sound;
    struct Damage {
        const char* name;
        std::string bytes;
        const char* said;
    } damages[] = {
        {"cut inside the header", sound.substr(0, 10), "journal.csv is not a price-change journal"},
        {"another file's bytes", ReadWhole(Template() / "codes.tab").substr(0, 16) + "x\n",
         "journal.csv holds a NUL byte"},
        {"random text", "cena;kod\nabc\n", "journal.csv is not a price-change journal"},
    };
    for (const Damage& d : damages)
        RunCases(std::string("journal, ") + d.name,
                 [&](const fs::path& dir) { testpaths::WriteFile(dir / "journal.csv", d.bytes); },
                 {{{"dump", "journal"}, 2, d.said},
                  {kRun2, 2, d.said},
                  {kRun3, 2, d.said},
                  {{"--dry-run", "--unattended", "run", "3"}, 2, d.said}});
    RunCases("journal, a directory in its place",
             [](const fs::path& dir) {
                 fs::remove(dir / "journal.csv");
                 fs::create_directories(dir / "journal.csv");
             },
             {{{"dump", "journal"}, 2, "journal.csv is a directory"}, {kRun2, 2, "journal.csv is a directory"}});
    // A cut last line, as a power cut in its write leaves it, is set aside at
    // the start and said; the journal goes on from its last whole line.
    const std::string cut = sound.substr(0, sound.size() - 7);
    const std::string whole = cut.substr(0, cut.rfind('\n') + 1);
    const std::string said = "journal.csv ended in a cut line (" + std::to_string(cut.size() - whole.size()) +
                             " bytes after the last line end";
    auto cut_journal = [&](const fs::path& dir) { testpaths::WriteFile(dir / "journal.csv", cut); };
    RunCases("journal, cut mid-line", cut_journal,
             {{kRun2, 0, said, Outcome::kImported}, {kRun3, 0, said, Outcome::kImported}});
    {
        fs::path dir = FreshShop("bad");
        cut_journal(dir);
        GlavroRun dump = RunGlavro(dir, {"dump", "journal"});
        EXPECT_EQ(dump.exit_code, 0) << dump.err;
        // The host's line about it comes first; the journal as it goes on.
        ASSERT_GE(dump.out.size(), whole.size()) << dump.out;
        EXPECT_EQ(dump.out.substr(dump.out.size() - whole.size()), whole) << dump.out;
        EXPECT_TRUE(Has(dump.transcript, said)) << dump.transcript;
        EXPECT_EQ(ReadWhole(dir / "journal.cut"), cut.substr(whole.size()) + "\n");
    }
    // Zero length: what a new journal is before its first line.
    RunCases("journal, zero length", [](const fs::path& dir) { testpaths::WriteFile(dir / "journal.csv", ""); },
             {{{"dump", "journal"}, 0, "warehouse;goods;code;old net"},
              {kRun3, 0, "1 price list made with 2 items", Outcome::kImported}});
}

}  // namespace
