//===- file_copy_test.cpp - The file copy of archiving --------------------===//
//
// The file copy of archiving (KopiujPlik, KopiujStrumien) and the removal of
// a file named in the host's letters (UsunPlik).
//
//===----------------------------------------------------------------------===//
#include <filesystem>
#include <string>
#include <vector>

#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/KopiowaniePliku.h"
#include "unit/host_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr long kKawalek = velmoran::kNajwiekszyKawalek;

// Bytes that differ from their neighbours, so a piece out of place shows.
std::string Tresc(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) % 256);
    return s;
}

class FileCopyTest : public HostTest {
protected:
    std::string Sciezka(const std::string& nazwa) { return (data_dir / nazwa).string(); }
    std::string Bajty(const std::string& nazwa) { return testpaths::ReadFile(data_dir / nazwa); }
    int Kopiuj(const std::string& z, const std::string& c) {
        return KopiujPlik(Sciezka(z).c_str(), Sciezka(c).c_str());
    }
    // The other files whose names begin with nazwa.
    std::vector<std::string> Obok(const std::string& nazwa) {
        std::vector<std::string> nazwy;
        for (const auto& e : fs::directory_iterator(data_dir)) {
            std::u8string u = e.path().filename().u8string();
            std::string n(u.begin(), u.end());
            if (n != nazwa && n.rfind(nazwa, 0) == 0)
                nazwy.push_back(n);
        }
        return nazwy;
    }
};

TEST_F(FileCopyTest, CopiesFilesOfEverySize) {
    for (std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t(kKawalek - 1), std::size_t(kKawalek),
          std::size_t(kKawalek + 1), std::size_t(kKawalek + 1000), std::size_t(3 * kKawalek + 7)}) {
        const std::string tresc = Tresc(n);
        testpaths::WriteFile(data_dir / "zrodlo", tresc);
        EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaGotowa) << n;
        EXPECT_TRUE(Bajty("kopia") == tresc) << n << " bytes: the copy differs";
        EXPECT_TRUE(Bajty("zrodlo") == tresc) << n;
    }
}

TEST_F(FileCopyTest, ExistingDestinationIsOverwrittenToTheSourcesLength) {
    testpaths::WriteFile(data_dir / "zrodlo", Tresc(1200));
    testpaths::WriteFile(data_dir / "kopia", std::string(5000, 'z'));
    EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaGotowa);
    EXPECT_TRUE(Bajty("kopia") == Tresc(1200));
}

// A failed second read leaves the destination with the first piece alone:
// what it holds is the size of that piece.
TEST_F(FileCopyTest, PiecesAreAtMostTheLargestAndShrinkWhileMemoryIsRefused) {
    const long dlugosc = kKawalek + 1000;
    testpaths::WriteFile(data_dir / "zrodlo", Tresc(dlugosc));
    struct Przypadek {
        int odmowy;  // allocations refused before one is had
        long kawalek;
    } przypadki[] = {{0, kKawalek}, {1, kKawalek - 512}, {3, kKawalek - 3 * 512}};
    for (const Przypadek& p : przypadki) {
        if (p.odmowy > 0)
            Fail("mem_alloc:1:" + std::to_string(p.odmowy - 1));
        Fail("file_read:2");
        EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaNieudana) << p.odmowy;
        testhost::Api().clear_failures();
        EXPECT_TRUE(Bajty("kopia") == Tresc(dlugosc).substr(0, p.kawalek)) << p.odmowy << " refusals";
        // Without the read failure the smaller pieces still copy it all.
        if (p.odmowy > 0)
            Fail("mem_alloc:1:" + std::to_string(p.odmowy - 1));
        EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaGotowa) << p.odmowy;
        testhost::Api().clear_failures();
        EXPECT_TRUE(Bajty("kopia") == Tresc(dlugosc)) << p.odmowy << " refusals";
    }
    // A copy whose write failed leaves the complete one before it whole.
    Fail("file_write:2");
    EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaNieudana);
    testhost::Api().clear_failures();
    EXPECT_TRUE(Bajty("kopia") == Tresc(dlugosc));
}

TEST_F(FileCopyTest, NoMemoryAtAnySizeCopiesNothing) {
    // 1000 bytes: tried at 1000 and at 488, then no size is left.
    testpaths::WriteFile(data_dir / "zrodlo", Tresc(1000));
    Fail("mem_alloc:1:1");
    EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaNieudana);
    testhost::Api().clear_failures();
    EXPECT_EQ(Bajty("kopia"), "") << "the destination stays, empty";
    Fail("mem_alloc:1");
    EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaGotowa) << "488 bytes a piece";
    testhost::Api().clear_failures();
    EXPECT_TRUE(Bajty("kopia") == Tresc(1000));

    void* z = OtworzWspolny(Sciezka("zrodlo").c_str(), "rb");
    void* c = OtworzWspolny(Sciezka("pusta").c_str(), "wb");
    EXPECT_EQ(KopiujStrumien(c, z, 0), -1) << "no size above zero";
    file_close(c);
    file_close(z);
}

TEST_F(FileCopyTest, AnyFailedStepFailsTheCopy) {
    struct Przypadek {
        const char* usluga;  // SERVICE:K armed; empty: none
        bool kopiaPowstaje;  // the destination is made: not when a call on it failed
    } przypadki[] = {
        {"fopen_share:1", false}, {"fopen_share:2", false}, {"file_length:1", false}, {"file_seek:1", true},
        {"file_read:1", true},    {"file_seek:2", false},   {"file_write:1", false},  {"file_seek:3", true},
        {"file_close:1", false},  {"file_close:2", true},
    };
    int i = 0;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.usluga);
        // Names of their own: a close that failed leaves its stream open.
        const std::string zrodlo = "zrodlo" + std::to_string(i), kopia = "kopia" + std::to_string(i++);
        testpaths::WriteFile(data_dir / zrodlo, Tresc(kKawalek + 1000));
        Fail(p.usluga);
        EXPECT_EQ(Kopiuj(zrodlo, kopia), velmoran::kKopiaNieudana);
        testhost::Api().clear_failures();
        EXPECT_EQ(fs::exists(data_dir / kopia), p.kopiaPowstaje);
        EXPECT_TRUE(Bajty(zrodlo) == Tresc(kKawalek + 1000));
    }
    // A copy that cannot start leaves a file at the destination as it was,
    // and tells that it wrote nothing there; one that failed part way tells
    // that the destination holds less than the file.
    for (const char* awaria : {"file_length:1", "file_read:1"}) {
        SCOPED_TRACE(awaria);
        testpaths::WriteFile(data_dir / "zrodlo", Tresc(1000));
        testpaths::WriteFile(data_dir / "stara", "stara kopia");
        Fail(awaria);
        bool uciety = true;
        EXPECT_EQ(KopiujPlik(Sciezka("zrodlo").c_str(), Sciezka("stara").c_str(), &uciety), velmoran::kKopiaNieudana);
        testhost::Api().clear_failures();
        const bool przed = std::string(awaria) == "file_length:1";
        EXPECT_EQ(uciety, !przed);
        if (przed) {
            EXPECT_EQ(testpaths::ReadFile(data_dir / "stara"), "stara kopia");
        }
    }
    // A source that does not exist makes no destination; a destination that
    // cannot be made leaves the source closed.
    EXPECT_EQ(Kopiuj("brak", "kopia-brak"), velmoran::kKopiaNieudana);
    EXPECT_FALSE(fs::exists(data_dir / "kopia-brak"));
    testpaths::WriteFile(data_dir / "zrodlo", "abc");
    EXPECT_EQ(Kopiuj("zrodlo", "brak\\kopia"), velmoran::kKopiaNieudana);
    EXPECT_TRUE(fs::remove(data_dir / "zrodlo")) << "the source was left open";
}

// An archive copy over an older one of the same name that fails on its way
// leaves the older copy whole, and nothing beside it.
TEST_F(FileCopyTest, FailedCopyKeepsTheOlderCopyOfItsName) {
    const std::string starsza = Tresc(5000).substr(1000);
    testpaths::WriteFile(data_dir / "zrodlo", Tresc(kKawalek + 1000));
    for (const char* awaria :
         {"file_seek:2", "file_write:1", "file_seek:4", "file_write:2", "file_close:1", "disk_flush:1"}) {
        SCOPED_TRACE(awaria);
        testpaths::WriteFile(data_dir / "kopia", starsza);
        Fail(awaria);
        EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaNieudana);
        testhost::Api().clear_failures();
        EXPECT_TRUE(Bajty("kopia") == starsza);
        EXPECT_EQ(Obok("kopia"), std::vector<std::string>{});
    }
    EXPECT_EQ(Kopiuj("zrodlo", "kopia"), velmoran::kKopiaGotowa);
    EXPECT_TRUE(Bajty("kopia") == Tresc(kKawalek + 1000));
}

// A stream opened with "wb" replaces its file at its close: the old bytes
// until then, each stream's own whole bytes after it; what a killed host
// left beside the file goes with the next such stream.
TEST_F(FileCopyTest, WrittenStreamReplacesItsFileWholeAtItsClose) {
    testpaths::WriteFile(data_dir / "plik", "stary");
    testpaths::WriteFile(data_dir / fs::path(u8"plik.\u20ACwb-999-1.tmp"), "po zabitym");
    void* a = OtworzWspolny(Sciezka("plik").c_str(), "wb");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Obok("plik").size(), 1u) << "the leftover stays";
    void* b = OtworzWspolny(Sciezka("plik").c_str(), "wb");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(file_write("AAAA", 4, 1, a), 1);
    EXPECT_EQ(file_write("BB", 2, 1, b), 1);
    EXPECT_EQ(Bajty("plik"), "stary");
    EXPECT_EQ(file_close(b), 0);
    EXPECT_EQ(Bajty("plik"), "BB");
    EXPECT_EQ(file_close(a), 0);
    EXPECT_EQ(Bajty("plik"), "AAAA");
    EXPECT_EQ(Obok("plik"), std::vector<std::string>{});
    // Written with nothing: empty, as "wb" makes it.
    void* c = OtworzWspolny(Sciezka("plik").c_str(), "wb");
    EXPECT_EQ(file_close(c), 0);
    EXPECT_EQ(Bajty("plik"), "");
}

TEST_F(FileCopyTest, RemovesTheFileTheHostLettersName) {
    // Mazovia 0x92 is "ł"; read in another code page the same byte is "’".
    testpaths::WriteFile(data_dir / fs::path(u8"ł.txt"), "l");
    testpaths::WriteFile(data_dir / fs::path(u8"’.txt"), "q");
    EXPECT_EQ(UsunPlik((Sciezka("") + "\x92.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(data_dir / fs::path(u8"ł.txt")));
    EXPECT_TRUE(fs::exists(data_dir / fs::path(u8"’.txt"))) << "another file was removed";
    EXPECT_NE(UsunPlik((Sciezka("") + "\x92.txt").c_str()), 0) << "nothing left to remove";
    EXPECT_NE(UsunPlik(""), 0);
    EXPECT_NE(UsunPlik(std::string(2000, 'a').c_str()), 0);
}

}  // namespace
