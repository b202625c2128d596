//===- paths_test.cpp - The host's services in a Polish data directory ----===//
//
// The data directory is UTF-8 and every file is opened by its Unicode path;
// paths cross the service boundary in the host's letters (Mazovia), converted
// exactly both ways, and a letter the host's letters lack is refused, never
// replaced.
//
//===----------------------------------------------------------------------===//
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/storage/fileio.h"
#include "unit/host_fixture.h"
#include "unit/ini_call.h"
#include "unit/table_files.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) { return testpaths::ReadFile(p); }

struct alignas(8) Cursor {
    unsigned char bytes[sdk::cursor::kSize] = {};
};

// The host started on DIR/Sklep Łódź/dane, given as UTF-8.
class PolishDataDirectory : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        base = glavro::Utf8Of(data_dir);
        utf8 = base + "\\Sklep Łódź\\dane";
        // The same directory in the host's letters: Ł 9C, ó A2, ź A6.
        host = base +
               "\\Sklep \x9C\xA2"
               "d\xA6\\dane";
        dir = glavro::FsPath(utf8);
        fs::create_directories(dir);
        ASSERT_EQ(testhost::Api().start(utf8.c_str()), nullptr);
        testhost::Api().set("quiet", "1");
        testhost::Api().clear_transcript();
    }
    void* K9() { return table_buffer(sdk::kTableGoods); }
    std::string base, utf8, host;
    fs::path dir;
};

TEST_F(PolishDataDirectory, PathsHandedToThePlugInAreInTheHostsLetters) {
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(std::string(testhost::Api().data_directory()), utf8);
    EXPECT_EQ(std::string(data_directory()), host);
    struct Case {
        int file_number;
        std::string expected;
    } cases[] = {{sdk::kFileGoods, host + "\\MMM001.MGR"}, {sdk::kFileCodes, host + "\\codes.tab"}};
    for (const Case& c : cases) {
        char path[260];
        EXPECT_EQ(table_file_path(c.file_number, nullptr, path, 0), 1) << Transcript();
        EXPECT_EQ(std::string(path), c.expected);
    }
    char path[260];
    EXPECT_EQ(warehouse_file_path(7, path, "MMM", ".MGR", 103), 1) << Transcript();
    EXPECT_EQ(std::string(path), host + "\\MMM007.MGR");
    // A prefix in the host's letters comes back as it went.
    EXPECT_EQ(warehouse_file_path(7, path, "\x9E", ".MGR", 103), 1) << Transcript();
    EXPECT_EQ(std::string(path), host +
                                     "\\\x9E"
                                     "007.MGR");
    EXPECT_EQ(Transcript(), "");
}

TEST_F(PolishDataDirectory, TablesAreReadAndWrittenThere) {
    tables::WriteGoods(dir, 1, {tables::Goods(1, "A"), tables::Goods(5, "B")});
    char path[260];
    void* buffer = nullptr;
    ASSERT_EQ(table_file_path(sdk::kFileGoods, &buffer, path, 0), 1);
    Cursor c;
    ASSERT_EQ(table_cursor_open(c.bytes, buffer, sdk::kFileGoods, path, 0, 0), 1) << Transcript();
    int read = 0;
    while (table_cursor_next(c.bytes) == 1)
        ++read;
    table_cursor_destroy(c.bytes);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(next_record_number(sdk::kFileGoods), 6);

    int count = 0;
    void* stream = _fopensw_check(sdk::kFileGoods, path, K9(), &count, nullptr, 0, 0, 0);
    ASSERT_NE(stream, nullptr) << Transcript();
    tables::Record r = tables::Goods(6, "C");
    std::memcpy(DaneRekordu(K9()), r.data(), r.size());
    // The new goods' change is journalled with their append.
    EXPECT_EQ(register_price_change(r.data(), r.data(), 0, 1, "opis"), 1) << Transcript();
    EXPECT_EQ(append_record(&count, K9(), stream), 1) << Transcript();
    EXPECT_EQ(write_record_count(stream, count, K9()), 1) << Transcript();
    EXPECT_EQ(close_table_file(1, 0, &stream, 0), 1);
    EXPECT_EQ(tables::ReadGoods(dir, 1).size(), 3u);
    EXPECT_TRUE(Has(Read(dir / "journal.csv"), "1;6;C;")) << Read(dir / "journal.csv");

    // A refusal shows the path as it is, in UTF-8.
    *current_warehouse() = 5;
    EXPECT_EQ(warehouse_file_path(5, path, "MMM", ".MGR", 103), 1);
    EXPECT_EQ(table_cursor_open(c.bytes, K9(), sdk::kFileGoods, path, 0, 0), 0);
    EXPECT_TRUE(Has(Transcript(), "[host] table_cursor_open: " + utf8 + "\\MMM005.MGR cannot be opened"))
        << Transcript();
    table_cursor_destroy(c.bytes);
}

TEST_F(PolishDataDirectory, FilesLogIniKeysAndTranscriptAreThere) {
    // Names in the host's letters: "plik ż.txt" (ż A7), "dziennik ę.log" (ę 91).
    void* out = fopen_share("plik \xA7.txt", "wb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(out, nullptr) << Transcript();
    EXPECT_EQ(file_write("abc\n", 1, 4, out), 4);
    EXPECT_EQ(file_close(out), 0);
    EXPECT_EQ(Read(dir / glavro::FsPath("plik ż.txt")), "abc\n");
    const std::string full = host + "\\plik \xA7.txt";
    void* in = fopen_share(full.c_str(), "rb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(in, nullptr) << Transcript();
    char line[16];
    EXPECT_EQ(file_gets(line, sizeof line, in), line);
    EXPECT_STREQ(line, "abc\n");
    EXPECT_EQ(file_close(in), 0);

    const std::string made = host + "\\Cenniki \x86\\";  // ą 86
    EXPECT_EQ(make_directory_path(made.c_str()), 1) << Transcript();
    EXPECT_TRUE(fs::is_directory(dir / glavro::FsPath("Cenniki ą")));

    EXPECT_EQ(log_append("dziennik \x91.log", "linia"), 1);
    EXPECT_EQ(Read(dir / glavro::FsPath("dziennik ę.log")), "linia\r\n");
    EXPECT_TRUE(Has(Transcript(), "[log dziennik ę.log] linia\n")) << Transcript();

    EXPECT_EQ(Ini("VelmoranCenniki.ini", sdk::kIniWrite, "VelmoranCennik1", "Pytaj", "%d", 1), 0);
    int v = 0;
    EXPECT_EQ(Ini("VelmoranCenniki.ini", sdk::kIniRead, "VelmoranCennik1", "Pytaj", "%d", &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(Read(dir / "VelmoranCenniki.ini"), "[VelmoranCennik1]\r\nPytaj=1\r\n");

    testpaths::WriteFile(dir / "klawisze.txt", "Space\nEnter\n");
    ASSERT_EQ(testhost::Api().set("keys", (utf8 + "\\klawisze.txt").c_str()), nullptr);
    std::int16_t value = 0;
    EXPECT_EQ(host_dialog(sdk::kDialogPytaj, &value, 0, "t"), 0x000D);
    EXPECT_EQ(value, 1);

    testhost::Api().say("widać");
    EXPECT_TRUE(Has(Read(dir / "transcript.txt"), "widać\n"));
}

// The host's own paths may hold any letter; the plug-in's take only what the
// host's letters have.
TEST_F(PolishDataDirectory, ALetterTheHostsLettersLackIsRefusedNeverReplaced) {
    const std::string czech = base + "\\Dvořák";
    fs::create_directories(glavro::FsPath(czech));
    ASSERT_EQ(testhost::Api().start(czech.c_str()), nullptr);
    testhost::Api().set("quiet", "1");
    testhost::Api().clear_transcript();
    EXPECT_EQ(data_directory(), nullptr);
    EXPECT_TRUE(
        Has(Transcript(), "[host] data_directory: " + czech + " holds a letter that the host's letters (Mazovia) lack"))
        << Transcript();
    char path[260] = "stale";
    EXPECT_EQ(table_file_path(sdk::kFileGoods, nullptr, path, 0), 0);
    EXPECT_STREQ(path, "");
    std::strcpy(path, "stale");
    EXPECT_EQ(warehouse_file_path(2, path, "MMM", ".MGR", 103), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(Occurrences(Transcript(), "holds a letter that the host's letters (Mazovia) lack"), 3) << Transcript();
    EXPECT_EQ(Transcript().find('?'), std::string::npos) << Transcript();

    // Names the plug-in gives still lie in the data directory; every byte of
    // the host's letters is a letter (E1 is ß).
    void* f = fopen_share(
        "stra\xE1"
        "e.txt",
        "wb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr) << Transcript();
    EXPECT_EQ(file_close(f), 0);
    EXPECT_TRUE(fs::exists(glavro::FsPath(czech + "\\straße.txt")));
    EXPECT_TRUE(Has(Read(glavro::FsPath(czech + "\\transcript.txt")), "holds a letter"));
}

}  // namespace
