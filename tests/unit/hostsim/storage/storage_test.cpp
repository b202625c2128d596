//===- storage_test.cpp - How the host's files survive failures -----------===//
//
// Whole files replaced in one step that keeps the old file, a .tmp path the
// platform could not move refused before anything is written, and a full
// disk answered as a failure by every write: through the host's fault point
// disk_flush, and through a small filesystem when the test can make one.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/storage/fileio.h"
#include "import/CImpVelmoranCen.h"
#include "unit/host_fixture.h"
#include "unit/ini_call.h"
#include "unit/table_files.h"

namespace fs = std::filesystem;

namespace {

// The names of a folder's entries.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        names.push_back(glavro::Utf8Of(e.path().filename()));
    return names;
}

bool AnyTmp(const fs::path& dir) {
    for (const std::string& n : Entries(dir))
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0)
            return true;
    return false;
}

// --- ReplaceWholeFile itself ------------------------------------------------------------

TEST(ReplaceWholeFile, KeepsTheOldFileWholeWhenAnyStepFails) {
    const fs::path dir = testpaths::FreshDir("replace");
    const std::string long_name(259 - glavro::Utf8Of(dir).size() - 1 - 3, 'n');  // its .tmp passes 259
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const fs::path&)> prepare;
        bool writer_succeeds;
        bool flush_fails;
        const char* reason;  // "" when the file is replaced
    } cases[] = {
        {"a new file", "new.txt", [](const fs::path&) {}, true, false, ""},
        {"an old file replaced", "old.txt", [](const fs::path& p) { testpaths::WriteFile(p, "old"); }, true, false, ""},
        {"a writer that fails", "old.txt", [](const fs::path& p) { testpaths::WriteFile(p, "old"); }, false, false,
         "cannot be written"},
        {"a flush that fails", "old.txt", [](const fs::path& p) { testpaths::WriteFile(p, "old"); }, true, true,
         "cannot be written"},
        {"a .tmp path longer than 259", long_name, [](const fs::path& p) { testpaths::WriteFile(p, "old"); }, true,
         false, "is longer than 259 characters"},
        {"the .tmp name taken by a folder", "old.txt",
         [](const fs::path& p) {
             testpaths::WriteFile(p, "old");
             fs::create_directory(p.string() + ".tmp");
         },
         true, false, "cannot be written"},
        {"a folder where the file would go", "folder", [](const fs::path& p) { fs::create_directory(p); }, true, false,
         "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / c.name;
        c.prepare(file);
        const std::vector<std::string> before = Entries(dir);
        const std::string old = fs::is_regular_file(file) ? testpaths::ReadFile(file) : "";
        bool wrote = false;
        if (c.flush_fails)
            glavro::SetFlushFault([] { return true; });
        std::string why = glavro::ReplaceWholeFile(glavro::Utf8Of(file), [&](FILE* f) {
            wrote = true;
            return std::fputs("new", f) >= 0 && c.writer_succeeds;
        });
        glavro::SetFlushFault(nullptr);
        if (*c.reason == '\0') {
            EXPECT_EQ(why, "");
            EXPECT_EQ(testpaths::ReadFile(file), "new");
        } else {
            EXPECT_TRUE(Has(why, c.reason)) << why;
            EXPECT_EQ(Entries(dir), before) << "a file was left or taken away";
            if (fs::is_regular_file(file)) {
                EXPECT_EQ(testpaths::ReadFile(file), old);
            }
        }
        if (std::string(c.what) == "a .tmp path longer than 259") {
            EXPECT_FALSE(wrote) << "refused only after writing";
        }
        if (!fs::is_directory(file.string() + ".tmp")) {
            EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
        }
    }
}

// --- the host's whole-file writers -----------------------------------------------

class HostStorage : public HostTest {
protected:
    // A CSV file beside the data directory; answers its path.
    std::string Csv(const std::string& bytes) {
        auto path = data_dir.parent_path() / (data_dir.filename().string() + "-" + std::to_string(++files_) + ".csv");
        testpaths::WriteFile(path, bytes);
        return path.string();
    }
    std::string Load(const std::string& what, int warehouse, const std::string& csv) {
        int n = 0;
        const char* r = testhost::Api().load(what.c_str(), warehouse, csv.c_str(), &n);
        return r ? r : "";
    }
    void Start(const fs::path& dir) {
        ASSERT_EQ(testhost::Api().start(glavro::Utf8Of(dir).c_str()), nullptr);
        testhost::Api().set("quiet", "1");
        testhost::Api().clear_transcript();
    }
    int files_ = 0;
};

const char kGoodsCsv[] = "code;name;unit;vat;net;gross\nNEW;Nowy;szt;23;1;1.23\n";

// A data directory whose Windows path is 246 characters: its table files can
// be opened, but a .tmp beside them would pass 259 characters, which this
// platform writes and then cannot move: once the old goods file was removed
// first and lost.
TEST_F(HostStorage, AFileWhoseTmpPathIsTooLongIsRefusedAndKept) {
    const fs::path shop = data_dir / "shop";
    fs::create_directories(shop);
    tables::WriteWarehouses(shop, {tables::Warehouse(1, "Sklep")});
    tables::WriteGoods(shop, 1, {tables::Goods(1, "OLD", "Stary")});
    testpaths::WriteFile(shop / "VelmoranCenniki.ini", "[Other]\r\nkey=1\r\n");
    const std::string base = glavro::Utf8Of(data_dir) + "\\";
    const fs::path deep = data_dir / std::string(246 - base.size(), 'd');
    fs::rename(shop, deep);
    ASSERT_EQ(glavro::Utf8Of(deep).size(), 246u);
    Start(deep);
    const std::string goods = testpaths::ReadFile(deep / "MMM001.MGR");
    const std::string ini = testpaths::ReadFile(deep / "VelmoranCenniki.ini");

    std::string why = Load("goods", 1, Csv(kGoodsCsv));
    EXPECT_TRUE(Has(why, "MMM001.MGR cannot be written: the path of its temporary file")) << why;
    EXPECT_EQ(Ini("VelmoranCenniki.ini", sdk::kIniWrite, "VelmoranCennik1", "Pytaj", "%d", 1), 1);
    EXPECT_TRUE(Has(Transcript(), "is longer than 259 characters")) << Transcript();

    EXPECT_EQ(testpaths::ReadFile(deep / "MMM001.MGR"), goods);
    EXPECT_EQ(testpaths::ReadFile(deep / "VelmoranCenniki.ini"), ini);
    EXPECT_FALSE(AnyTmp(deep));
    int ok = 0;
    EXPECT_EQ(std::string(testhost::Api().dump("goods", 1, &ok)),
              "goods;code;name;unit;vat1;vat2;net;gross;group;category\n1;OLD;Stary;;0;0;0.00;0.00;0;0\n");
}

// --- a full disk ---------------------------------------------------------------------

// How a test fills the disk of the data directory.
class Disk {
public:
    virtual ~Disk() = default;
    /// The data directory (made); empty when this disk cannot be had here.
    virtual fs::path Directory() = 0;
    /// From now on every write fails as on a full disk.
    virtual void Fill() = 0;
    /// Writes succeed again.
    virtual void Free() = 0;
};

// The host's own fault point: every flush fails.
class InjectedDisk : public Disk {
public:
    fs::path Directory() override {
        fs::path d = testpaths::FreshDir("full-injected");
        return d;
    }
    void Fill() override { ASSERT_EQ(testhost::Api().fail("disk_flush:1:100000"), nullptr); }
    void Free() override { testhost::Api().clear_failures(); }
};

// Runs a command of the system under Wine (a Unix program by its path) and
// answers its exit status, -1 when it gave none. Wine gives no handle to wait
// on for a Unix program, so the status comes back through a file.
int RunUnix(const std::string& command) {
    const std::string status = "/tmp/velmoran-status-" + std::to_string(GetCurrentProcessId());
    const fs::path status_file = "Z:" + status;
    fs::remove(status_file);
    std::string line = "/bin/sh -c \"" + command + "; echo $? > " + status + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    for (int waited = 0; waited < 30000; waited += 20) {
        std::string text = testpaths::ReadFile(status_file);
        if (!text.empty() && text.back() == '\n') {
            fs::remove(status_file);
            return std::atoi(text.c_str());
        }
        Sleep(20);
    }
    return -1;
}

// A small tmpfs mounted for the test (root under Wine only), then filled.
class SmallFilesystem : public Disk {
public:
    ~SmallFilesystem() override {
        if (!mounted_)
            return;
        Free();
        RunUnix("umount " + unix_ + " && rmdir " + unix_);
    }
    fs::path Directory() override {
        auto wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
        if (!wine || GetFileAttributesA("Z:\\bin\\sh") == INVALID_FILE_ATTRIBUTES)
            return {};
        std::string name = "velmoran-full-" + std::to_string(GetCurrentProcessId());
        unix_ = "/tmp/" + name;
        root_ = fs::path("Z:\\tmp") / name;
        if (RunUnix("mkdir -p " + unix_ + " && mount -t tmpfs -o size=" + std::to_string(kSize) + " tmpfs " + unix_) !=
            0) {
            RunUnix("rmdir " + unix_);
            return {};
        }
        mounted_ = true;
        ULARGE_INTEGER free{}, total{};
        if (!GetDiskFreeSpaceExW(root_.wstring().c_str(), &free, &total, nullptr) || total.QuadPart != kSize)
            return {};
        fs::create_directories(root_ / "dane");
        return root_ / "dane";
    }
    void Fill() override {
        HANDLE h =
            CreateFileW((root_ / "filler").wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::vector<char> chunk(64 * 1024, 'f');
        for (DWORD size = static_cast<DWORD>(chunk.size()); size > 0; size /= 2) {
            DWORD n = 0;
            while (WriteFile(h, chunk.data(), size, &n, nullptr) && n == size) {
            }
        }
        CloseHandle(h);
    }
    void Free() override {
        if (mounted_)
            DeleteFileW((root_ / "filler").wstring().c_str());
    }
    // Fills the filesystem up to about bytes left free.
    void FillLeaving(unsigned long long bytes) {
        ULARGE_INTEGER free{};
        ASSERT_TRUE(GetDiskFreeSpaceExW(root_.wstring().c_str(), &free, nullptr, nullptr));
        if (free.QuadPart <= bytes)
            return;
        HANDLE h =
            CreateFileW((root_ / "filler").wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::vector<char> chunk(free.QuadPart - bytes, 'f');
        DWORD n = 0;
        WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr);
        CloseHandle(h);
    }

private:
    static constexpr unsigned long long kSize = 1024 * 1024;
    bool mounted_ = false;
    std::string unix_;
    fs::path root_;
};

class FullDisk : public HostStorage, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        HostStorage::SetUp();
        if (std::string(GetParam()) == "injected")
            disk_ = std::make_unique<InjectedDisk>();
        else
            disk_ = std::make_unique<SmallFilesystem>();
        shop_ = disk_->Directory();
        if (shop_.empty())
            GTEST_SKIP() << "no small filesystem can be made here (it needs root under Wine)";
        Start(shop_);
    }
    void TearDown() override {
        if (disk_)
            disk_->Free();
        // Back on the fixture's own directory before the filesystem goes.
        Start(data_dir);
        disk_.reset();
        HostStorage::TearDown();
    }
    std::unique_ptr<Disk> disk_;
    fs::path shop_;
};

// Every write of the host on a full disk answers failure and says so, and
// what it was writing keeps its old contents.
TEST_P(FullDisk, EveryWriteAnswersFailureAndOldFilesStayWhole) {
    const std::string csv = Csv(kGoodsCsv);
    std::string reason;
    auto goods = [&] { return tables::ReadGoods(shop_, 1).size(); };
    struct Case {
        const char* what;
        std::function<void()> prepare;  // before the disk is full
        std::function<bool()> write;    // true when it answered success
        const char* said;               // in the transcript or the reason
        const char* kept;               // a file that keeps its bytes, or ""
        std::function<void()> check;    // what else must hold afterwards
    } cases[] = {
        {"a goods load",
         [&] {
             tables::WriteWarehouses(shop_, {tables::Warehouse(1, "Sklep")});
             tables::WriteGoods(shop_, 1, {tables::Goods(1, "OLD")});
         },
         [&] { return (reason = Load("goods", 1, csv)).empty(); }, "MMM001.MGR cannot be written", "MMM001.MGR", [] {}},
        {"an ini key", [&] { testpaths::WriteFile(shop_ / "VelmoranCenniki.ini", "[Other]\r\nkey=1\r\n"); },
         [] { return Ini("VelmoranCenniki.ini", sdk::kIniWrite, "VelmoranCennik1", "Pytaj", "%d", 1) == 0; },
         "VelmoranCenniki.ini cannot be written", "VelmoranCenniki.ini", [] {}},
        {"a log line", [] {}, [] { return log_append("VelmoranCenniki.log", "20261218 linia") == 1; },
         "[host] log VelmoranCenniki.log cannot be written", "", [] {}},
        // The goods are not written when their change cannot be journalled.
        {"a journal line", [&] { tables::WriteGoods(shop_, 1, {tables::Goods(1, "A")}); },
         [] {
             tables::Record r = tables::Goods(1, "A");
             void* k9 = table_buffer(sdk::kTableGoods);
             unsigned char* now = DaneRekordu(k9);
             std::memcpy(now, r.data(), r.size());
             const double gross = 129900.0;
             std::memcpy(now + sdk::k9::kGross, &gross, sizeof gross);
             *current_warehouse() = 1;
             *current_goods_number() = 1;
             register_price_change(now, r.data(), 0, 1, "opis");
             return goods_record(2, 0) == 1;
         },
         "journal.csv cannot be written", "MMM001.MGR", [&] { Start(shop_); }},
        {"an append and its count",
         // Three records: the fourth needs room the disk no longer has.
         [&] {
             tables::WriteGoods(shop_, 1, {tables::Goods(1, "A"), tables::Goods(2, "B"), tables::Goods(3, "C")});
         },
         [&] {
             char path[260];
             void* k9 = table_buffer(sdk::kTableGoods);
             int count = 0;
             void* stream = warehouse_file_path(1, path, "MMM", ".MGR", 103) == 1
                                ? _fopensw_check(sdk::kFileGoods, path, k9, &count, nullptr, 0, 0, 0)
                                : nullptr;
             if (!stream)
                 return false;
             tables::Record r = tables::Goods(4, "D");
             std::memcpy(DaneRekordu(k9), r.data(), r.size());
             bool ok = append_record(&count, k9, stream) == 1;
             ok = write_record_count(stream, count, k9) == 1 && ok;
             close_table_file(1, 0, &stream, 0);
             return ok;
         },
         "the header cannot be written", "", [&] { EXPECT_EQ(goods(), 3u) << "the table counts a record it lost"; }},
        {"the plug-in's configuration", [] {},
         [] {
             CImpVelmoranCen o;
             return o.ZapiszKonfiguracje() == 1;
         },
         "Konfiguracja nie została zapisana!", "", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        disk_->Free();
        for (const std::string& n : Entries(shop_))
            if (n != "transcript.txt")
                fs::remove(shop_ / glavro::FsPath(n));
        c.prepare();
        const std::string before = *c.kept ? testpaths::ReadFile(shop_ / c.kept) : "";
        testhost::Api().clear_transcript();
        reason.clear();
        disk_->Fill();
        EXPECT_FALSE(c.write()) << "a write on a full disk answered success\n" << Transcript();
        disk_->Free();
        EXPECT_TRUE(Has(Transcript() + reason, c.said)) << reason << "\n" << Transcript();
        if (*c.kept) {
            EXPECT_EQ(testpaths::ReadFile(shop_ / c.kept), before) << c.kept;
        }
        c.check();
        EXPECT_FALSE(AnyTmp(shop_));
    }
}

// A price change of many items in a command on a disk that fills up on the
// way, at many levels of free space: the journal never ends in a cut line
// (the next change would be joined to it), and no goods record holds a
// change whose line the journal lacks.
TEST_P(FullDisk, AJournalThatRunsOutOfSpaceEndsInAWholeLine) {
    auto* small = dynamic_cast<SmallFilesystem*>(disk_.get());
    constexpr int kItems = 300;
    std::vector<tables::Record> goods;
    for (int n = 1; n <= kItems; ++n)
        goods.push_back(tables::Goods(n, "KOD-" + std::to_string(n)));
    const std::vector<unsigned long long> levels =
        small ? std::vector<unsigned long long>{0,     2048,  4096,  6144,  8192,  10240, 12288, 14336, 16384,
                                                20480, 24576, 28672, 32768, 36864, 40960, 49152, 65536, 98304}
              : std::vector<unsigned long long>{0};
    for (unsigned long long level : levels) {
        SCOPED_TRACE("about " + std::to_string(level) + " bytes free");
        disk_->Free();
        // A start lets go of the files the host keeps open.
        Start(shop_);
        for (const std::string& n : Entries(shop_))
            if (n != "transcript.txt")
                fs::remove(shop_ / glavro::FsPath(n));
        tables::WriteGoods(shop_, 1, goods);
        if (small)
            small->FillLeaving(level);
        else
            disk_->Fill();
        testhost::Api().command_scope(1);
        void* k9 = table_buffer(sdk::kTableGoods);
        unsigned char* now = DaneRekordu(k9);
        *current_warehouse() = 1;
        for (int n = 1; n <= kItems; ++n) {
            *current_goods_number() = n;
            if (goods_record(-1, 0) != 1)
                continue;
            tables::Record before(now, now + sdk::k9::kSize);
            const double gross = 10000.0 * n;
            std::memcpy(now + sdk::k9::kGross, &gross, sizeof gross);
            register_price_change(now, before.data(), 0, 1, "opis");
            goods_record(2, 0);
        }
        void* out = fopen_share("kopia.txt", "wb", 64, 0, -1, 0, 0, 0, 0);
        if (out) {
            file_write("x", 1, 1, out);
            file_close(out);
        }
        testhost::Api().command_scope(0);
        disk_->Free();
        const std::string journal = testpaths::ReadFile(shop_ / "journal.csv");
        EXPECT_TRUE(journal.empty() || journal.back() == '\n')
            << "the journal ends in a cut line: ..." << journal.substr(journal.size() > 80 ? journal.size() - 80 : 0);
        std::set<std::string> lines;
        std::istringstream in(journal);
        for (std::string line; std::getline(in, line);)
            lines.insert(line.substr(0, line.find(";opis")));
        auto after = tables::ReadGoods(shop_, 1);
        ASSERT_EQ(after.size(), goods.size());
        for (int n = 1; n <= kItems; ++n) {
            if (after[n - 1] != goods[n - 1]) {
                EXPECT_TRUE(lines.count("1;" + std::to_string(n) + ";KOD-" + std::to_string(n) + ";0.00;0.00;0.00;" +
                                        glavro::PriceText(10000.0 * n)))
                    << "goods " << n << " hold a change the journal lacks";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk, ::testing::Values("injected", "small filesystem"), [](const auto& info) {
    return std::string(info.param) == "injected" ? "Injected" : "SmallFilesystem";
});

// --- the fault point -----------------------------------------------------------------

TEST_F(HostStorage, DiskFlushFailsTheKthFlushAndTheNAfterIt) {
    EXPECT_NE(testhost::Api().fail("disk_flushes"), nullptr) << "an unknown point must be refused";
    // One flush per log line; the transcript is outside the count.
    Fail("disk_flush:3:1");
    std::vector<int> answers;
    for (int i = 0; i < 5; ++i)
        answers.push_back(log_append("x.log", ("line " + std::to_string(i)).c_str()));
    EXPECT_EQ(answers, (std::vector<int>{1, 1, 0, 0, 1}));
    EXPECT_EQ(Occurrences(Transcript(), "[host] log x.log cannot be written"), 2) << Transcript();
}

TEST_F(HostStorage, ATranscriptThatCannotBeWrittenIsSaidOnceUntilItCanAgain) {
    const fs::path file = data_dir / "transcript.txt";
    fs::remove(file);
    fs::create_directory(file);  // where the transcript would go
    testhost::Api().say("first");
    testhost::Api().say("second");
    fs::remove(file);
    testhost::Api().say("third");
    const std::string note =
        "[host] the transcript " + glavro::Utf8Of(file) + " cannot be written; lines shown are missing from it\n";
    EXPECT_EQ(Transcript(), "first\n" + note + "second\nthird\n");
    EXPECT_EQ(testpaths::ReadFile(file), "third\n");
}

TEST_F(HostStorage, ALongRunKeepsItsLatestLinesInMemoryAndEveryLineInTheFile) {
    const std::string line(1000, 'x');
    const int lines = 20 * 1024;  // about 20 MiB shown
    for (int i = 0; i < lines; ++i)
        testhost::Api().say((std::to_string(i) + " " + line).c_str());
    const std::string kept = Transcript();
    const std::string cut = "[host] (earlier lines of this run are in transcript.txt only)\n";
    ASSERT_EQ(kept.compare(0, cut.size(), cut), 0) << kept.substr(0, 200);
    EXPECT_LE(kept.size(), 16u << 20);
    EXPECT_GE(kept.size(), 8u << 20);
    // Whole lines from where it was cut, up to the last one shown.
    const std::string rest = kept.substr(cut.size());
    const int first = std::stoi(rest);
    EXPECT_EQ(rest.compare(0, std::to_string(first).size() + 1, std::to_string(first) + " "), 0);
    EXPECT_EQ(Occurrences(rest, "\n"), lines - first);
    EXPECT_EQ(rest.substr(rest.size() - line.size() - 7), std::to_string(lines - 1) + " " + line + "\n");
    // The file keeps each start's lines under its header line.
    const std::string whole = testpaths::ReadFile(data_dir / "transcript.txt");
    ASSERT_EQ(whole.rfind("#### ", 0), 0u) << whole.substr(0, 100);
    const std::string file = whole.substr(whole.find('\n') + 1);
    EXPECT_EQ(Occurrences(file, "\n"), lines);
    EXPECT_EQ(file.compare(0, 2, "0 "), 0);
}

}  // namespace
