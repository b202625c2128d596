//===- find_files_test.cpp - The find-files object ------------------------===//
//
// The host's find-files object: a listing of the normal files of a
// directory in name order, names in the host's letters, taken whole at
// find_first, and every misuse shown and answered with failure.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/TablicaFunkcjiHosta.h"
#include "sdk/host_records.h"
#include "unit/host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Lists a directory through the host's find functions, which keep their state in storage owned by
// the caller; this struct is that storage, aligned and zeroed, with the current name read from
// inside it. The calls have a fixed order: find_object_create, find_first, find_next until it
// stops answering 0, find_close, find_object_destroy. List runs that whole sequence for the tests
// of order, patterns and letters, while the tests of misuse and leaks break it on purpose.
// Failures are told by the answer, and the transcript shows which of them the host regards as
// misuse.
struct alignas(8) Find {
    unsigned char bytes[sdk::find_object::kSize] = {};
    std::string Name() const { return reinterpret_cast<const char*>(bytes + sdk::find_object::kName); }
};

// Gives each test an empty directory "ceny" inside the data directory. Patterns name it through
// data_directory(), so they are in the host's letters, while files are made through filesystem
// paths.
class HostFind : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        dir = data_dir / "ceny";
        fs::create_directories(dir);
    }
    void Make(const fs::path& file, const std::string& bytes = "x") { testpaths::WriteFile(file, bytes); }
    // The pattern of dir in the host's letters, as the plug-in builds it.
    std::string Pattern(const std::string& mask = "*.*") { return std::string(data_directory()) + "\\ceny\\" + mask; }
    // Every name a listing hands over; remove: each file goes as it comes.
    std::vector<std::string> List(const std::string& pattern, bool remove = false) {
        Find f;
        EXPECT_EQ(find_object_create(f.bytes), f.bytes);
        std::vector<std::string> names;
        // find_first and find_next answer 0 while there is a name; the first other answer ends the
        // loop, so a pattern without a match gives an empty list.
        for (int r = find_first(pattern.c_str(), f.bytes, 0); r == 0; r = find_next(f.bytes)) {
            names.push_back(f.Name());
            if (remove) {
                // fs::remove answers false for a file that is already gone, so a name handed over
                // twice fails here. The name is in the host's letters, so removing suits only
                // names in plain ASCII.
                EXPECT_TRUE(fs::remove(dir / names.back())) << names.back();
            }
        }
        // Closing answers 1 even when find_first matched nothing, as with "*.doc" in the pattern
        // test.
        EXPECT_EQ(find_close(f.bytes), 1);
        find_object_destroy(f.bytes);
        return names;
    }
    fs::path dir;
};

using Names = std::vector<std::string>;

TEST_F(HostFind, NormalFilesOnlyInNameOrder) {
    for (const char* n : {"b.txt", "A.txt", "c", "_x", "a0.txt", "B.CSV"})
        Make(dir / n);
    fs::create_directories(dir / "podkatalog");
    // This directory matches *.* and has a dot like a file, so only its attribute can keep it out
    // of the listing.
    fs::create_directories(dir / "aaa.dir");
    Make(dir / "ukryty.txt");
    SetFileAttributesW((dir / "ukryty.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    Make(dir / "systemowy.txt");
    SetFileAttributesW((dir / "systemowy.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    // The order is that of the names in lower case: '_' (5F) comes before 'a' (61), though it
    // would follow a capital 'A' (41). Then '.' (2E) puts A.txt before a0.txt, and the c of B.CSV
    // comes before the t of b.txt.
    const Names all = {"_x", "A.txt", "a0.txt", "B.CSV", "b.txt", "c"};
    EXPECT_EQ(List(Pattern()), all);
    EXPECT_EQ(List(Pattern()), all) << "the same order every time";
    EXPECT_EQ(Transcript(), "");
}

TEST_F(HostFind, PatternsMatchAsThePlatformListing) {
    for (const char* n : {"a.txt", "ab.txt", "b.csv", "readme", "x.y.z"})
        Make(dir / n);
    // A mask ending in ".*" also takes names without a dot, so *.* and readme.* both find
    // "readme". Letter case does not count, '?' stands for one character here, so ab.txt is left
    // out, and *.z looks past the first dot of x.y.z.
    struct Case {
        const char* mask;
        Names names;
    } cases[] = {
        {"*.*", {"a.txt", "ab.txt", "b.csv", "readme", "x.y.z"}},
        {"*", {"a.txt", "ab.txt", "b.csv", "readme", "x.y.z"}},
        {"*.txt", {"a.txt", "ab.txt"}},
        {"*.TXT", {"a.txt", "ab.txt"}},
        {"?.txt", {"a.txt"}},
        {"a*", {"a.txt", "ab.txt"}},
        {"readme.*", {"readme"}},
        {"*.z", {"x.y.z"}},
        {"b.csv", {"b.csv"}},
        {"*.doc", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List(Pattern(c.mask)), c.names) << c.mask;
}

TEST_F(HostFind, ListingGoesOnWhileItsFilesAreRemoved) {
    // Numbers from 10 to 21 all have two digits, so the order of the names is the order in which
    // the files are made.
    for (int i = 0; i < 12; ++i)
        Make(dir / ("plik" + std::to_string(10 + i) + ".txt"));
    Names all = List(Pattern());
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(List(Pattern(), true), all) << "each file once, although each was removed as it came";
    EXPECT_TRUE(fs::is_empty(dir));

    // A file removed before its turn is passed by; one made after find_first
    // is not part of the listing.
    for (const char* n : {"a", "b", "c"})
        Make(dir / n);
    Find f;
    find_object_create(f.bytes);
    ASSERT_EQ(find_first(Pattern().c_str(), f.bytes, 0), 0);
    EXPECT_EQ(f.Name(), "a");
    // The names are fixed at find_first, but find_next still passes by a file that has gone since.
    // Of a, b and c only c is left to come, and bb, made too late, does not appear.
    fs::remove(dir / "b");
    Make(dir / "bb");
    ASSERT_EQ(find_next(f.bytes), 0);
    EXPECT_EQ(f.Name(), "c");
    EXPECT_EQ(find_next(f.bytes), -1);
    EXPECT_EQ(f.Name(), "") << "no name after the end";
    // The end is lasting: asking again gives -1 once more and does not start the listing over.
    EXPECT_EQ(find_next(f.bytes), -1);
    find_close(f.bytes);
    find_object_destroy(f.bytes);
}

TEST_F(HostFind, NamesAndPatternsInTheHostsLetters) {
    Make(dir / fs::path(u8"łódź.txt"));
    Make(dir / fs::path(u8"cena€.txt"));  // no euro sign among the host's letters
    Make(dir / "zwykly.txt");
    // The name is ł 92, ó A2, d, ź A6, and sorts after the z of zwykly.txt. The literal is split
    // because d would be read as a hex digit of \xA2.
    EXPECT_EQ(List(Pattern()), (Names{"zwykly.txt",
                                      "\x92\xA2"
                                      "d\xA6.txt"}));
    // A name that cannot be spelled costs only itself: the other two files are still listed, and
    // the transcript gives the skipped name in UTF-8.
    EXPECT_NE(Transcript().find("cena€.txt has a name that the host's letters cannot spell; passed by"),
              std::string::npos)
        << Transcript();

    // A directory with a Polish letter, named in Mazovia in the pattern.
    fs::create_directories(data_dir / fs::path(u8"ceny-ś"));
    Make(data_dir / fs::path(u8"ceny-ś") / "a.txt");
    EXPECT_EQ(List(std::string(data_directory()) + "\\ceny-\x9E\\*.*"), Names{"a.txt"});
}

TEST_F(HostFind, PatternFormsOfOneDirectory) {
    Make(dir / "a.txt");
    const std::string d = data_directory();
    // A doubled backslash and forward slashes name the same directory, and a pattern without a
    // root is taken from the data directory.
    for (const std::string& p : {d + "\\ceny\\*.*", d + "\\ceny\\\\*.*", d + "/ceny/*.*", std::string("ceny\\*.*")})
        EXPECT_EQ(List(p), Names{"a.txt"}) << p;
}

TEST_F(HostFind, NothingToListAnswersFailure) {
    // All four answer -1, but only a directory that cannot be listed is shown; an existing
    // directory with nothing to match is a normal outcome.
    struct Case {
        const char* what;
        std::string pattern;
        const char* shown;  // empty: answered quietly
    } cases[] = {
        {"an empty directory", Pattern(), ""},
        {"no matching file", Pattern("*.doc"), ""},
        {"a missing directory", std::string(data_directory()) + "\\brak\\*.*", "[host] find_first: the directory "},
        {"a file named as a directory", std::string(data_directory()) + "\\plik\\*.*",
         "[host] find_first: the directory "},
    };
    Make(data_dir / "plik");
    for (const Case& c : cases) {
        testhost::Api().clear_transcript();
        Find f;
        find_object_create(f.bytes);
        EXPECT_EQ(find_first(c.pattern.c_str(), f.bytes, 0), -1) << c.what;
        EXPECT_EQ(f.Name(), "") << c.what;
        // After a find_first without a match, find_next answers -1 quietly, as the empty
        // transcript below demands. That differs from find_next before any find_first, which is
        // shown as "no listing".
        EXPECT_EQ(find_next(f.bytes), -1) << c.what;
        if (c.shown[0])
            EXPECT_NE(Transcript().find(c.shown), std::string::npos) << c.what << "\n" << Transcript();
        else
            EXPECT_EQ(Transcript(), "") << c.what;
        find_close(f.bytes);
        find_object_destroy(f.bytes);
    }
}

TEST_F(HostFind, MisuseIsShownAndAnswersFailure) {
    Make(dir / "a.txt");
    const std::string pattern = Pattern();
    // Each case runs the calls leading up to the misuse and returns only the answer of the last
    // one. find_close fails with 0, the other two with -1.
    struct Case {
        const char* what;
        std::function<int(Find&)> run;  // answers what the failed call answered
        int answer;
        const char* shown;
    } cases[] = {
        {"find_first on storage never created", [&](Find& f) { return find_first(pattern.c_str(), f.bytes, 0); }, -1,
         "find_first of a find object that was not created"},
        {"find_next on storage never created", [](Find& f) { return find_next(f.bytes); }, -1,
         "find_next of a find object that was not created"},
        {"find_close on storage never created", [](Find& f) { return find_close(f.bytes); }, 0,
         "find_close of a find object that was not created"},
        {"find_first on no object", [&](Find&) { return find_first(pattern.c_str(), nullptr, 0); }, -1,
         "find_first: no find object"},
        {"find_next before find_first",
         [](Find& f) {
             find_object_create(f.bytes);
             return find_next(f.bytes);
         },
         -1, "find_next: no listing"},
        {"find_next after find_close",
         [&](Find& f) {
             find_object_create(f.bytes);
             find_first(pattern.c_str(), f.bytes, 0);
             find_close(f.bytes);
             return find_next(f.bytes);
         },
         -1, "find_next: no listing"},
        {"find_first after find_object_destroy",
         [&](Find& f) {
             find_object_create(f.bytes);
             find_object_destroy(f.bytes);
             return find_first(pattern.c_str(), f.bytes, 0);
         },
         -1, "find_first of a find object that was not created or was already destroyed"},
        {"no pattern",
         [](Find& f) {
             find_object_create(f.bytes);
             return find_first(nullptr, f.bytes, 0);
         },
         -1, "find_first: no pattern"},
        {"attributes of directories",
         [&](Find& f) {
             find_object_create(f.bytes);
             // 0x10 is the platform's directory attribute; the message prints it in decimal, as
             // 16.
             return find_first(pattern.c_str(), f.bytes, 0x10);
         },
         -1, "find_first: attributes 16 are not provided"},
        {"storage overwritten by its owner",
         [&](Find& f) {
             find_object_create(f.bytes);
             // Flipping the first byte spoils the mark by which the host knows a created object,
             // so the storage is treated as never created.
             f.bytes[0] ^= 0xFF;
             return find_first(pattern.c_str(), f.bytes, 0);
         },
         -1, "find_first of a find object that was not created"},
    };
    for (const Case& c : cases) {
        testhost::Api().clear_transcript();
        Find f;
        EXPECT_EQ(c.run(f), c.answer) << c.what;
        EXPECT_NE(Transcript().find(std::string("[host] ") + c.shown), std::string::npos) << c.what << "\n"
                                                                                          << Transcript();
        // Without the mark the destroy below would not recognise the overwritten object, and it
        // would remain as a leak. Whatever the destroy prints for the other cases is wiped by the
        // next clear_transcript.
        f.bytes[0] = 'G';  // the mark again, for the one overwritten
        find_object_destroy(f.bytes);
    }
    testhost::Api().clear_transcript();
    Find twice;
    find_object_destroy(twice.bytes);
    EXPECT_NE(Transcript().find("[host] find_object_destroy of a find object that was not created"), std::string::npos)
        << Transcript();
    EXPECT_EQ(find_object_create(nullptr), nullptr);
}

TEST_F(HostFind, ObjectsNeverDestroyedAreReportedAtTheStop) {
    Make(dir / "a.txt");
    // stop answers the number of leaks, so anything already open is counted first and the test
    // checks only the difference.
    int before = testhost::Api().stop();
    Find open, idle;
    find_object_create(open.bytes);
    find_object_create(idle.bytes);
    ASSERT_EQ(find_first(Pattern().c_str(), open.bytes, 0), 0);
    testhost::Api().clear_transcript();
    // Both objects count as leaks, but only the one with a listing under way gets the note about
    // closing.
    EXPECT_EQ(testhost::Api().stop(), before + 2);
    EXPECT_EQ(Occurrences(Transcript(), "[host] leak: find object"), 2) << Transcript();
    EXPECT_EQ(Occurrences(Transcript(), "(its listing was never closed)"), 1) << Transcript();
    // The storage is still valid after a stop: destroying both objects now brings the count back
    // to where it began.
    find_object_destroy(open.bytes);
    find_object_destroy(idle.bytes);
    EXPECT_EQ(testhost::Api().stop(), before);
}

}  // namespace
