//===- import_test.cpp - The directory import -----------------------------===//
//
// The directory import (ImportujDokumentyZKatalogu, PrzygotujBuforyTabel,
// ImportujPlik, archiving) on a shop written straight into the host's
// files, with the configuration file written by the test.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "import/CImpVelmoranCen.h"
#include "shell/Menu.h"
#include "unit/import_fixture.h"

namespace fs = std::filesystem;

namespace {

// Net and gross get the same amount, so one number describes a record's prices. Amounts are stored
// times 10000: the 1.50 of a price file is read back as 15000.0, and the 10000 given here is a
// price of 1.00.
tables::Record Priced(int number, const std::string& code, double gross) {
    tables::Record r = tables::Goods(number, code, "name " + code);
    glavro::SetRecordDouble(r.data(), sdk::k9::kNet, gross);
    glavro::SetRecordDouble(r.data(), sdk::k9::kGross, gross);
    return r;
}

// The type line goes first because the reader compares the type when it meets the first item line;
// items placed before it would stop the file. The header ends with CR LF while the callers choose
// the line ends of the items, so several tests read files that mix both kinds.
std::string Zmiana(const std::string& pozycje) { return "TypDok:HZC_ZMIANA\r\n" + pozycje; }

// The shop has three goods, A1, B2 and C3, at 1.00, 2.00 and 3.00 in warehouse 1. A test writes
// price files into wejscie, runs Importuj, then compares the messages, the two directories and the
// stored prices. Rewriting the goods in another order would break Brutto, which finds a record by
// its position.
class ImportTest : public ImportShopTest {
protected:
    void SetUp() override {
        ImportShopTest::SetUp();
        tables::WriteGoods(data_dir, 1, {Priced(1, "A1", 10000), Priced(2, "B2", 20000), Priced(3, "C3", 30000)});
        fs::create_directories(wejscie);
    }
    void Plik(const fs::path& sciezka, const std::string& tresc) { testpaths::WriteFile(sciezka, tresc); }
    // Each call builds a new object, so what a second import in the same test does differently
    // comes from the files and the host, not from values the object kept.
    void Importuj(const char* typ = velmoran::kTypZmiana) {
        CImpVelmoranCen obiekt;
        obiekt.ImportujDokumentyZKatalogu(typ);
    }
    // Reads the goods file again on each call, so it sees what was really stored. The goods number
    // is taken as position plus one: Brutto(2) reads record 1 of the vector. The number must lie
    // between 1 and the count of records.
    double Brutto(int towar) {
        return glavro::RecordDouble(tables::ReadGoods(data_dir, 1)[static_cast<std::size_t>(towar - 1)].data(),
                                    sdk::k9::kGross);
    }
    // The summary expected for one applied file: rozpoznano counts the items that matched goods, z
    // the items in the file. The closing line feed lets several expected messages be joined with +
    // and compared with the whole of Shown(), which also proves their order and that nothing else
    // was said.
    static std::string Wczytano(const std::string& plik, int rozpoznano, int z) {
        return MessageBoxShown("Wczytano plik: " + plik + "; rozpoznano: " + std::to_string(rozpoznano) + " z " +
                               std::to_string(z) + " towarów") +
               "\n";
    }
    static std::string Komunikat(const std::string& tekst) { return MessageBoxShown(tekst) + "\n"; }
    // What a message buffer of 256 bytes keeps of a text: 255 characters, each
    // of them one byte in the host's letters.
    static std::string Obciety(const std::string& utf8) {
        // i counts bytes of the UTF-8 text and n counts letters; the two part at the first Polish
        // letter.
        std::size_t i = 0;
        for (int n = 0; i < utf8.size() && n < 255; ++n) {
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            // The first byte of a UTF-8 letter tells its length: below 0x80 one byte, below 0xE0
            // two, below 0xF0 three, otherwise four. For ł, bytes C5 82, i moves by 2 while n
            // moves by 1.
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
        // The cut falls between letters, so half a letter is not left at the end. A text of up to
        // 255 letters comes back unchanged.
        return utf8.substr(0, i);
    }
    // With the error code passed in, a missing directory gives an empty list instead of an
    // exception, so an empty result does not tell a missing directory from an empty one. Names of
    // subdirectories are listed too.
    static std::vector<std::string> Pliki(const fs::path& katalog) {
        std::vector<std::string> nazwy;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(katalog, ec))
            nazwy.push_back(e.path().filename().string());
        // The order of a directory iterator is unspecified; sorting makes the result comparable
        // with a list written in the test.
        std::sort(nazwy.begin(), nazwy.end());
        return nazwy;
    }
};

using Nazwy = std::vector<std::string>;

// The files are written in the order c, a, b, but the messages must come as a, b, c. The code a1
// in lower case must still find the goods A1, and b.cen shows that the extension .txt is not
// required.
TEST_F(ImportTest, EveryFileIsImportedAndArchivedInListingOrder) {
    const std::string c = Zmiana("Linia:Kod{C3}CenaSp{b3.50}\r\n"), a = Zmiana("Linia:Kod{a1}CenaSp{b1.50}\r\n"),
                      b = Zmiana("Linia:Kod{B2}CenaSp{b2.50}\r\nLinia:Kod{NIE}CenaSp{b9}\r\n");
    Plik(wejscie / "c.txt", c);
    Plik(wejscie / "a.txt", a);
    Plik(wejscie / "b.cen", b);
    Importuj();
    // b.cen gives 1 of 2 because the shop has no goods with the code NIE. An unmatched code
    // without a failure does not keep the file from the archive.
    EXPECT_EQ(Shown(), Wczytano("a.txt", 1, 1) + Wczytano("b.cen", 1, 2) + Wczytano("c.txt", 1, 1));
    EXPECT_TRUE(Pliki(wejscie).empty());
    EXPECT_EQ(Pliki(archiwum), (Nazwy{"a.txt", "b.cen", "c.txt"}));
    EXPECT_EQ(testpaths::ReadFile(archiwum / "a.txt"), a);
    EXPECT_EQ(testpaths::ReadFile(archiwum / "b.cen"), b);
    EXPECT_EQ(testpaths::ReadFile(archiwum / "c.txt"), c);
    EXPECT_EQ(Brutto(1), 15000.0);
    EXPECT_EQ(Brutto(2), 25000.0);
    EXPECT_EQ(Brutto(3), 35000.0);
}

// Both files lie in one directory, and the price-change command must take its own and pass over
// the other. Had the promotion been applied, A1 would stand at 99900 instead of 10000.
TEST_F(ImportTest, FileOfTheOtherTypeStaysUntouched) {
    const std::string promocja = "TypDok:HZC_PROMOCJA\nLinia:Kod{A1}CenaSp{b9.99}\n";
    Plik(wejscie / "promocja.txt", promocja);
    Plik(wejscie / "zmiana.txt", Zmiana("Linia:Kod{B2}CenaSp{b2.50}\n"));
    // Taken before the import, so that a file rewritten with the same bytes would still be
    // noticed.
    const auto czas = fs::last_write_time(wejscie / "promocja.txt");
    Importuj();
    EXPECT_EQ(Shown(), Wczytano("zmiana.txt", 1, 1));
    EXPECT_EQ(Pliki(wejscie), Nazwy{"promocja.txt"});
    EXPECT_EQ(testpaths::ReadFile(wejscie / "promocja.txt"), promocja);
    EXPECT_EQ(fs::last_write_time(wejscie / "promocja.txt"), czas);
    EXPECT_EQ(Pliki(archiwum), Nazwy{"zmiana.txt"});
    EXPECT_EQ(Brutto(1), 10000.0);
}

TEST_F(ImportTest, FilesThatAreNotTheCommandsStayUntouched) {
    // The type a file ends with decides, items or none: a note, a table of
    // the shop or a header of the other type is no file of this command.
    struct Przypadek {
        const char* jak;
        const char* typ;
        // A std::string and not a pointer, because one row has a zero byte in its middle. That row
        // passes its length, 9, which keeps the text from ending at the zero.
        std::string tresc;
    } przypadki[] = {
        {"a note without a type", velmoran::kTypZmiana, "Zamówienie na poniedziałek\r\nmleko, chleb\r\n"},
        {"binary bytes", velmoran::kTypZmiana, std::string("\x01\x00\x02Linia\xFF\x00", 9)},
        {"a promotion's header under the price change", velmoran::kTypZmiana, "TypDok:HZC_PROMOCJA\r\nNazwaHZC:X\r\n"},
        {"a price change's header under the promotion", velmoran::kTypPromocja, "TypDok:HZC_ZMIANA\r\nNazwaHZC:X\r\n"},
        {"no type under the promotion", velmoran::kTypPromocja, "NazwaHZC:Notatka\r\n"},
        {"a type that changes after the items", velmoran::kTypZmiana,
         Zmiana("Linia:Kod{A1}CenaSp{b9.00}\r\nTypDok:HZC_PROMOCJA\r\n")},
        {"a type with a space", velmoran::kTypZmiana, "TypDok:HZC_ZMIANA \r\n"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.jak);
        // The archive directory is removed before each row, so its absence afterwards speaks of
        // this row alone: the import must not even create it when no file belongs to the command.
        fs::remove_all(archiwum);
        Plik(wejscie / "obcy.txt", p.tresc);
        const auto czas = fs::last_write_time(wejscie / "obcy.txt");
        // The transcript gathers messages over the whole life of the host; clearing it makes
        // Shown() answer for the coming import alone.
        testhost::Api().clear_transcript();
        Importuj(p.typ);
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Pliki(wejscie), Nazwy{"obcy.txt"});
        EXPECT_EQ(testpaths::ReadFile(wejscie / "obcy.txt"), p.tresc);
        EXPECT_EQ(fs::last_write_time(wejscie / "obcy.txt"), czas);
        EXPECT_FALSE(fs::exists(archiwum));
        EXPECT_EQ(Brutto(1), 10000.0);
        EXPECT_FALSE(fs::exists(data_dir / "MMM931.TAB")) << "a list was made";
    }
}

TEST_F(ImportTest, FileNotAppliedWholeStaysAndIsAppliedByTheNextImport) {
    // A price the host did not write, a warehouse that could not be
    // searched, new goods the host did not take, a line the list had no
    // room for: the file stays, and the next import ends where one never
    // failed would.
    struct Przypadek {
        const char* jak;
        std::string awaria;
        std::string komunikat;  // said besides the summary; empty: none
        // False in the row where the warehouse could not be searched: then no price may have been
        // written. In the other rows the failure can come after A1 was already repriced, so the
        // price after the first run is left unchecked.
        bool rozpoznano = true;
    } przypadki[] = {
        {"a refused write", "goods_record:4", "Towaru o indeksie «B2» nie udało się przecenić w magazynie nr 1!"},
        {"a warehouse not searched", "table_cursor_open:1", "Nie da się zrzucić magazynu: 1 do pamięci!", false},
        {"new goods not appended", "append_record:1",
         "Towaru o indeksie «NOWY» nie udało się dopisać do magazynu nr 1!"},
    };
    // Three items for three outcomes: a repriced A1, a repriced B2, and a code the shop lacks,
    // which the import appends as new goods even though the line has no price.
    const std::string tresc = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\nLinia:Kod{B2}CenaSp{b2.50}\nLinia:Kod{NOWY}\n");
    const std::string pozostaje = Windows("ceny") + "\\a.txt";
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.jak);
        // Written in place: the host may hold the goods file open.
        tables::Write(data_dir / "nowe.tab", sdk::kTableGoods, sdk::k9::kSize,
                      {Priced(1, "A1", 10000), Priced(2, "B2", 20000), Priced(3, "C3", 30000)});
        // Puts back the three starting records, which also drops the NOWY appended in the round
        // before; without it the count of four below would prove nothing.
        testpaths::WriteFile(data_dir / "MMM001.MGR", testpaths::ReadFile(data_dir / "nowe.tab"));
        testconfig::Zapisz(data_dir, {Windows("ceny"), {1}, 1});
        fs::remove_all(archiwum);
        Plik(wejscie / "a.txt", tresc);
        testhost::Api().clear_transcript();
        // The number after the service name says which call fails, counted from 1, so
        // goods_record:4 refuses the fourth. It is armed just before the import, after the set-up
        // has made its own calls, and cleared straight after.
        Fail(p.awaria);
        Importuj();
        testhost::Api().clear_failures();
        const std::string pokazane = Shown();
        // Searched for rather than compared whole, because the summary of the file is shown as
        // well.
        EXPECT_NE(pokazane.find(Komunikat(p.komunikat)), std::string::npos) << pokazane;
        EXPECT_EQ(Occurrences(pokazane, "pozostaje w katalogu"), 1) << pokazane;
        EXPECT_NE(pokazane.find(pozostaje), std::string::npos) << pokazane;
        EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), tresc);
        EXPECT_FALSE(fs::exists(archiwum / "a.txt"));
        if (!p.rozpoznano) {
            EXPECT_EQ(Brutto(1), 10000.0) << "a price of a file not searched whole was written";
        }

        // The second run meets a shop where part of the file may already be applied. Setting a
        // price twice gives the same price, and NOWY, if already appended, must be found and not
        // appended again.
        testhost::Api().clear_transcript();
        Importuj();
        EXPECT_EQ(Occurrences(Shown(), "pozostaje"), 0) << Shown();
        EXPECT_FALSE(fs::exists(wejscie / "a.txt"));
        EXPECT_EQ(testpaths::ReadFile(archiwum / "a.txt"), tresc);
        auto towary = tables::ReadGoods(data_dir, 1);
        // Three starting records and one NOWY. An assertion that ends the test, since the row
        // count is what shows whether goods were doubled.
        ASSERT_EQ(towary.size(), 4u) << "one new goods, whatever the runs";
        EXPECT_EQ(Brutto(1), 15000.0);
        EXPECT_EQ(Brutto(2), 25000.0);
    }
}

TEST_F(ImportTest, FileThatLostALineIsNotAppliedAndSaidOnce) {
    std::string tresc = "TypDok:HZC_ZMIANA\n";
    // The list grows by 100 items at a time, so 250 lines need three growths. The third is refused
    // when item 201 arrives, with 200 items already held.
    for (int i = 1; i <= 250; ++i)
        tresc += "Linia:Kod{B2}CenaSp{b" + std::to_string(i) + ".00}\n";
    Plik(wejscie / "a.txt", tresc);
    Fail("mem_realloc:3:1000000");  // 1 and 2: the list's first two hundred
    Importuj();
    testhost::Api().clear_failures();
    // Two messages and no more: the refused memory once, not for each of the lines left, then the
    // notice that the file stays. No summary is shown, because nothing was applied.
    EXPECT_EQ(Shown(), Komunikat("Błąd rezerwowania pamięci w DodajPozycjeDoDokumentu!\nOperacja niekompletna!") +
                           Komunikat("Nie udało się wczytać całego pliku, pozostaje w katalogu:\n" + Windows("ceny") +
                                     "\\a.txt"));
    EXPECT_EQ(Brutto(2), 20000.0) << "a price of a file not read whole was written";
    EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), tresc);
    Importuj();
    // Once memory is there, all 250 lines apply to the same goods in file order, and the last one
    // stands: 250.00 times 10000 is 2500000.
    EXPECT_EQ(Brutto(2), 2500000.0) << "the file's last price";
}

// With no item line the type is not compared during reading; the type the file ends with still
// makes it this command's file. It counts as done with 0 of 0 items and goes to the archive.
TEST_F(ImportTest, HeaderOnlyFileIsArchived) {
    Plik(wejscie / "naglowek.txt", "TypDok:HZC_ZMIANA\r\nNazwaHZC:Pusty\r\n");
    Importuj();
    EXPECT_EQ(Shown(), Wczytano("naglowek.txt", 0, 0));
    EXPECT_EQ(Pliki(archiwum), Nazwy{"naglowek.txt"});
    EXPECT_TRUE(Pliki(wejscie).empty());
}

TEST_F(ImportTest, ArchivedFileOfTheSameNameIsReplaced) {
    fs::create_directories(archiwum);
    // Much longer than the new file, so that a copy written over the old one without shortening it
    // would leave a tail of z and fail the comparison.
    Plik(archiwum / "a.txt", std::string(5000, 'z'));
    Plik(archiwum / "inny.txt", "stary");
    const std::string nowy = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n");
    Plik(wejscie / "a.txt", nowy);
    Importuj();
    EXPECT_EQ(testpaths::ReadFile(archiwum / "a.txt"), nowy);
    EXPECT_EQ(testpaths::ReadFile(archiwum / "inny.txt"), "stary");
}

TEST_F(ImportTest, InputDirectoryWithAndWithoutTrailingBackslash) {
    // The archive's name is the configured directory with _arch joined to it as text. Without a
    // closing backslash that gives ceny_arch beside the input directory, with one it gives _arch
    // inside it.
    struct Przypadek {
        std::string katalog;
        fs::path archiwum;
    } przypadki[] = {
        {Windows("ceny"), data_dir / "ceny_arch"},
        {Windows("ceny") + "\\", data_dir / "ceny" / "_arch"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.katalog);
        Konfiguruj(p.katalog);
        // The second round runs with the archive directory already there. In the second row it
        // then stands in the listing next to the price file and must bring no message of its own.
        for (int runda = 0; runda < 2; ++runda) {
            testhost::Api().clear_transcript();
            // A new name for each round, so finding it in the archive proves that this round put
            // it there.
            const std::string nazwa = "plik" + std::to_string(runda) + ".txt";
            Plik(wejscie / nazwa, Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"));
            Importuj();
            // The archive inside the input directory is no price file.
            EXPECT_EQ(Shown(), Wczytano(nazwa, 1, 1));
            EXPECT_TRUE(fs::exists(p.archiwum / nazwa));
            EXPECT_FALSE(fs::exists(wejscie / nazwa));
        }
    }
}

TEST_F(ImportTest, FailedArchiveCopyKeepsTheInputFile) {
    struct Przypadek {
        const char* jak;
        std::string awaria;  // SERVICE:K armed; empty: none
        // True when a directory named a.txt stands where the copy should go; the check that no
        // a.txt is in the archive is then left out, because the directory itself has that name.
        bool katalogWMiejscuKopii;
    } przypadki[] = {
        {"the archive name taken by a directory", "", true},
        {"a failed write", "file_write:1", false},
        {"no memory for the copy", "mem_alloc:3:3000", false},  // 1 and 2: the goods index
        {"a failed close of the copy (its stream stays open: last)", "file_close:3", false},
    };
    const std::string tresc = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n");
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.jak);
        // Also removes the directory a.txt that the first row leaves behind, which would make the
        // later rows fail for its reason and not their own.
        fs::remove_all(archiwum);
        if (p.katalogWMiejscuKopii)
            fs::create_directories(archiwum / "a.txt");
        Plik(wejscie / "a.txt", tresc);
        testhost::Api().clear_transcript();
        if (!p.awaria.empty())
            Fail(p.awaria);
        Importuj();
        testhost::Api().clear_failures();
        // The prices are applied before the archiving starts, so the summary comes first and the
        // complaint second. The file stays in the input directory and the next import will read it
        // again, which sets the same prices.
        EXPECT_EQ(Shown(), Wczytano("a.txt", 1, 1) +
                               Komunikat("Nie można przenieść pliku do archiwum!\n" + Windows("ceny") + "\\a.txt"));
        EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), tresc) << "the only whole copy was removed";
        if (!p.katalogWMiejscuKopii) {
            EXPECT_FALSE(fs::exists(archiwum / "a.txt")) << "a cut copy left in the archive";
        }
    }
}

TEST_F(ImportTest, FileReadOnlyInPartStaysWhereItIs) {
    const std::string tresc = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\nLinia:Kod{B2}CenaSp{b2.50}\n");
    // The text has three lines and each takes one read, so the failures strike before the header,
    // before the first item and before the second. In the last case A1 has already been read, yet
    // its price must not be written: prices wait until the whole file is in.
    for (const char* awaria : {"file_gets:1", "file_gets:2", "file_gets:3"}) {
        SCOPED_TRACE(awaria);
        Plik(wejscie / "a.txt", tresc);
        testhost::Api().clear_transcript();
        Fail(awaria);
        Importuj();
        testhost::Api().clear_failures();
        EXPECT_EQ(Shown(), Komunikat("Nie udało się wczytać całego pliku, pozostaje w katalogu:\n" + Windows("ceny") +
                                     "\\a.txt"));
        EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), tresc);
        EXPECT_FALSE(fs::exists(archiwum / "a.txt"));
        EXPECT_EQ(Brutto(1), 10000.0) << "a price of a file read in part was written";
    }
}

TEST_F(ImportTest, ListingThatStopsPartWayLeavesTheRestAndSaysSo) {
    const std::string a = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"), b = Zmiana("Linia:Kod{B2}CenaSp{b2.50}\n"),
                      c = Zmiana("Linia:Kod{C3}CenaSp{b3.50}\n"),
                      inny = "TypDok:HZC_PROMOCJA\nLinia:Kod{A1}CenaSp{b1.00}\n";
    const std::string przerwana =
        Komunikat("Nie udało się przejrzeć wszystkich plików katalogu; pozostałe czekają w nim na następny import:\n" +
                  Windows("ceny"));
    struct Przypadek {
        // For five files find_first gives a.txt, and find_next gives b, c, y and z on calls 1 to 4
        // and the end on call 5. The import then lists the directory a second time: find_first
        // call 2 gives y, and find_next gives z on call 6 and the end on call 7.
        const char* awaria;  // or null
        Nazwy zostaja;       // in the input directory after the import
        // The notice depends on the second listing. After find_next:2 it shows c.txt, which the
        // first listing never reached, so the notice is given. After find_next:5 it shows y.txt
        // and z.txt, both already looked at, so nothing was missed and none is given.
        bool powiedziane;
    } przypadki[] = {
        {nullptr, {"y.txt", "z.txt"}, false},
        // The listing's steps after a.txt, b.txt, c.txt, y.txt.
        {"find_next:1", {"b.txt", "c.txt", "y.txt", "z.txt"}, true},
        {"find_next:2", {"c.txt", "y.txt", "z.txt"}, true},
        {"find_next:3", {"y.txt", "z.txt"}, true},
        {"find_next:4", {"y.txt", "z.txt"}, true},
        {"find_next:1:1000000", {"b.txt", "c.txt", "y.txt", "z.txt"}, true},
        // The end of the listing failing: nothing was passed by.
        {"find_next:5", {"y.txt", "z.txt"}, false},
        {"find_next:7", {"y.txt", "z.txt"}, false},
        // The look after it not showing both files that stayed: it cannot
        // tell whether the listing reached its end.
        {"find_next:5:1000000", {"y.txt", "z.txt"}, true},
        {"find_next:6", {"y.txt", "z.txt"}, true},
        {"find_first:2", {"y.txt", "z.txt"}, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.awaria ? p.awaria : "none");
        // Rows leave different files behind, so the directory is emptied and filled anew. The
        // goods are not restored, and for that reason no price is compared here.
        fs::remove_all(wejscie);
        fs::create_directories(wejscie);
        Plik(wejscie / "a.txt", a);
        Plik(wejscie / "b.txt", b);
        Plik(wejscie / "c.txt", c);
        Plik(wejscie / "y.txt", inny);  // of another type, so these two stay
        Plik(wejscie / "z.txt", inny);
        testhost::Api().clear_transcript();
        if (p.awaria)
            Fail(p.awaria);
        Importuj();
        testhost::Api().clear_failures();
        EXPECT_EQ(Pliki(wejscie), p.zostaja);
        // Counted rather than compared, since the number of summaries beside the notice differs
        // from row to row.
        EXPECT_EQ(Occurrences(Shown(), przerwana), p.powiedziane ? 1 : 0) << Shown();
    }
}

TEST_F(ImportTest, LineTheHostCouldNotReadLeavesTheFileAndSaysSo) {
    const std::string tresc = "TypDok:HZC_ZMIANA\nNazwaHZC:Zmiana \xB9\nLinia:Kod{A1}CenaSp{b1.50}\n";
    const std::string niewczytany =
        Komunikat("Nie udało się wczytać całego pliku, pozostaje w katalogu:\n" + Windows("ceny") + "\\a.txt");
    // The comparisons that find TypDok, NazwaHZC, Kod{ and CenaSp{b (the
    // host is asked only about the name a key or a field can be); the
    // conversion of the name.
    for (const char* awaria : {"text_compare_n:1", "text_compare_n:2", "text_compare_n:3", "text_compare_n:4",
                               "text_compare_n:1:1000000", "convert_letters:1"}) {
        // A failed comparison or conversion must not be taken for an unknown key, because the line
        // would then be dropped without a word and the rest of the file applied. The whole file is
        // held back instead.
        SCOPED_TRACE(awaria);
        Plik(wejscie / "a.txt", tresc);
        testhost::Api().clear_transcript();
        Fail(awaria);
        Importuj();
        testhost::Api().clear_failures();
        EXPECT_EQ(Shown(), niewczytany);
        EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), tresc);
        EXPECT_FALSE(fs::exists(archiwum / "a.txt"));
        EXPECT_EQ(Brutto(1), 10000.0);
    }
    // A failing comparison of texts that differ (in letter case, which this
    // host's comparison counts) answers as they do.
    Plik(wejscie / "a.txt", "TypDok:HZC_ZMIANA\nnazwahzc:Zmiana\nLinia:Kod{A1}CenaSp{b1.50}\n");
    testhost::Api().clear_transcript();
    Fail("text_compare_n:2");
    Importuj();
    testhost::Api().clear_failures();
    // The key nazwahzc is passed over as unknown, which is harmless to the items, so the file is
    // applied as usual.
    EXPECT_EQ(Shown(), Wczytano("a.txt", 1, 1));
    EXPECT_EQ(Brutto(1), 15000.0);
}

TEST_F(ImportTest, FileThatCannotBeOpenedStaysWhereItIs) {
    const std::string a = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"), b = Zmiana("Linia:Kod{B2}CenaSp{b2.50}\n");
    Plik(wejscie / "a.txt", a);
    Plik(wejscie / "b.txt", b);
    // Files are opened in listing order, so the second open is that of a.txt. Its failure is
    // reported and the import goes on to b.txt.
    Fail("fopen_share:2");  // the first is the configuration
    Importuj();
    testhost::Api().clear_failures();
    EXPECT_EQ(Shown(), Komunikat("Błąd otwarcia pliku:" + Windows("ceny") + "\\a.txt") + Wczytano("b.txt", 1, 1));
    EXPECT_EQ(Pliki(wejscie), Nazwy{"a.txt"});
    EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), a);
    EXPECT_EQ(Pliki(archiwum), Nazwy{"b.txt"});
    EXPECT_EQ(Brutto(1), 10000.0);
}

TEST_F(ImportTest, InputFileThatCannotBeRemovedIsReportedAndKept) {
    const std::string a = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n");
    Plik(wejscie / "a.txt", a);
    // Another program has it open and lets others read and write it, not remove it.
    HANDLE inny = CreateFileW((wejscie / "a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inny, INVALID_HANDLE_VALUE);
    Importuj();
    // Closed before the comparisons, so that a failing one does not leave the file locked when the
    // test directory is cleared.
    CloseHandle(inny);
    EXPECT_EQ(Shown(), Wczytano("a.txt", 1, 1) + Komunikat("Nie udało się usunąć pliku z katalogu wejściowego!\n" +
                                                           Windows("ceny") + "\\a.txt"));
    // The file is now in both places: the copy to the archive had succeeded before the removal
    // failed, and it is kept.
    EXPECT_EQ(testpaths::ReadFile(wejscie / "a.txt"), a);
    EXPECT_EQ(testpaths::ReadFile(archiwum / "a.txt"), a);
}

TEST_F(ImportTest, EmptyDirectoryTakesTheDefaultAndNeverTheDrivesRoot) {
    // An empty directory in the configuration stands for VelmoranCenniki in the data directory.
    // The first import makes that directory and finds it empty; the second finds the file put
    // there.
    Konfiguruj("");
    const std::string cnf = testpaths::ReadFile(data_dir / "VelmoranCenniki.cnf");
    fs::path domyslny = data_dir / "VelmoranCenniki";
    ASSERT_FALSE(fs::exists(domyslny));
    Importuj();
    EXPECT_EQ(Shown(), Komunikat("Brak plików we wskazanym folderze!"));
    EXPECT_TRUE(fs::is_directory(domyslny)) << "the default directory is made";

    testhost::Api().clear_transcript();
    Plik(domyslny / "a.txt", Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"));
    Importuj();
    EXPECT_EQ(Shown(), Wczytano("a.txt", 1, 1));
    // The archive lies inside the default directory, as it does for a configured directory that
    // ends with a backslash.
    EXPECT_TRUE(fs::exists(domyslny / "_arch" / "a.txt"));
    EXPECT_FALSE(fs::exists(domyslny / "a.txt"));
    EXPECT_EQ(testpaths::ReadFile(data_dir / "VelmoranCenniki.cnf"), cnf) << "the configuration was written";
}

TEST_F(ImportTest, DirectoryNotEndedWithinItsFieldIsNeverCut) {
    // A directory of exactly 100 characters, the file's byte after it not 0:
    // cut, it would name another directory, so nothing is imported from it.
    std::string katalog = Windows("k");
    // Guards the subtraction below: the sizes are unsigned, so a longer start would give a huge
    // count instead of a negative one.
    ASSERT_LT(katalog.size(), 100u);
    katalog += std::string(100 - katalog.size(), 'k');
    fs::path obciety = data_dir / katalog.substr(katalog.rfind('\\') + 1);
    fs::create_directories(obciety);
    // The Q is character 101 and falls just behind the field, so the field is full and has no
    // terminator of its own.
    Konfiguruj(katalog + "Q");
    const std::string tresc = Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n");
    // The directory with the cut name really exists and holds a file of the right type. An import
    // that cut the name would find it and reprice A1 to 15000, which the checks below would show.
    Plik(obciety / "a.txt", tresc);
    Importuj();
    EXPECT_EQ(Shown(), Komunikat("Katalog cenników w pliku konfiguracji jest nieprawidłowy!\nOperacja niekompletna!"));
    EXPECT_EQ(Brutto(1), 10000.0);
    EXPECT_EQ(testpaths::ReadFile(obciety / "a.txt"), tresc);
    EXPECT_EQ(Pliki(obciety), std::vector<std::string>{"a.txt"});
}

TEST_F(ImportTest, RestOfALineOverTheReadLimitIsSkipped) {
    struct Przypadek {
        const char* reszta;  // what stands past the 1023 bytes that are read
        const char* konczy;  // the line end
    } przypadki[] = {
        {"TypDok:HZC_PROMOCJA", "\n"},         // read as a header: every later item another type
        {"Linia:Kod{C3}CenaSp{b0.10}", "\n"},  // read as an item: C3 repriced
        {"Linia:Kod{C3}CenaSp{b0.10}", "\r\n"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.reszta);
        testhost::Api().clear_transcript();
        std::string linia = "Linia:Kod{A1}CenaSp{b5.00}Nazwa{";
        // The fields up to Nazwa{ take 32 bytes, so 991 letters fill the line to 1023. Nazwa has
        // no closing brace within them and is dropped, while the code and the price before it are
        // kept.
        linia += std::string(1023 - linia.size(), 'n');
        const std::string tresc = Zmiana(linia + p.reszta + p.konczy + "Linia:Kod{B2}CenaSp{b7.00}" + p.konczy);
        Plik(wejscie / "dlugi.txt", tresc);
        Importuj();
        // Two items and not three: what stands past the limit is neither an item nor a header. The
        // B2 line after it must still be read, so skipping has to stop at the line end.
        EXPECT_EQ(Shown(), Wczytano("dlugi.txt", 2, 2));
        EXPECT_EQ(Brutto(1), 50000.0);
        EXPECT_EQ(Brutto(2), 70000.0);
        // Read as a line of its own, the rest would have set C3 to 0.10, that is 1000.
        EXPECT_EQ(Brutto(3), 30000.0);
        EXPECT_EQ(testpaths::ReadFile(archiwum / "dlugi.txt"), tresc);
    }
    // A line of exactly 1023 bytes with its line end is read whole.
    testhost::Api().clear_transcript();
    std::string linia = "Linia:Kod{C3}Nazwa{";
    // 19 bytes stand before the padding and 15 after it, the line feed included, which leaves 989
    // letters. The line then fills the read limit exactly, and the price at its far end must still
    // count.
    linia += std::string(1023 - linia.size() - std::strlen("}CenaSp{b4.00}\n"), 'n') + "}CenaSp{b4.00}\n";
    ASSERT_EQ(linia.size(), 1023u);
    Plik(wejscie / "rowny.txt", Zmiana(linia + "Linia:Kod{B2}CenaSp{b8.00}\n"));
    Importuj();
    EXPECT_EQ(Shown(), Wczytano("rowny.txt", 2, 2));
    EXPECT_EQ(Brutto(3), 40000.0);
    // Shows that the next line was not lost: a reader that took a full buffer for a cut line would
    // skip B2 while looking for a line end it had already read.
    EXPECT_EQ(Brutto(2), 80000.0);
}

TEST_F(ImportTest, PathsPastTheLimitsAreRefusedNotCut) {
    const std::string katalog = Windows("ceny");
    // Input paths of 259 characters and of 260: the second is refused whole.
    const std::string mieszczaca(259 - katalog.size() - 1, 'm');
    // The 1 taken off is the backslash between directory and name. 259 characters and a terminator
    // fill the 260 of MAX_PATH, so this name is one character too long.
    const std::string za_dluga(260 - katalog.size() - 1, 'd');
    Plik(wejscie / mieszczaca, Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"));
    Plik(wejscie / za_dluga, Zmiana("Linia:Kod{B2}CenaSp{b2.50}\n"));
    Importuj();
    // A message is at most 255 bytes in the host's letters, whatever the
    // length of the data directory that the paths begin with.
    std::string odmowa = "Błąd otwarcia pliku:" + katalog + "\\" + za_dluga;
    // Błąd has two letters of two bytes each, so with a plain path 257 bytes are 255 letters. A
    // longer text guarantees that the message really is cut and that the comparison tests the
    // cutting.
    ASSERT_GT(odmowa.size(), 257u);
    EXPECT_EQ(Shown(), Komunikat(Obciety(odmowa)) +
                           Komunikat(Obciety("Wczytano plik: " + mieszczaca + "; rozpoznano: 1 z 1 towarów")));
    EXPECT_TRUE(fs::exists(wejscie / za_dluga)) << "the refused file was touched";
    EXPECT_EQ(Brutto(2), 20000.0);
    EXPECT_EQ(Brutto(1), 15000.0);
    EXPECT_FALSE(fs::exists(wejscie / mieszczaca));
    EXPECT_TRUE(fs::exists(archiwum / mieszczaca));
}

TEST_F(ImportTest, CommandStopsBeforeAnyFile) {
    Plik(wejscie / "a.txt", Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"));
    struct Przypadek {
        const char* jak;
        // Run after the host has been started and configured afresh, so each row breaks one thing
        // in an otherwise working set-up.
        std::function<void()> przygotuj;
        std::string komunikat;
    } przypadki[] = {
        {"no configuration", [&] { fs::remove(data_dir / "VelmoranCenniki.cnf"); },
         "Nie można otworzyć pliku konfiguracynego do odczytu!\nOperacja niekompletna!"},
        {"no goods record buffer", [&] { Set("record-length.49", "0"); },
         "Błąd operacji dyskowej w ImportujDokumentyZKatalogu!"},
        {"a missing input directory", [&] { Konfiguruj(Windows("brak")); }, "Brak plików we wskazanym folderze!"},
        {"no find object", [&] { Fail("find_object_create"); }, "Brak plików we wskazanym folderze!"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.jak);
        // A new start drops what the row before had changed, such as the record length of 0 for
        // table 49.
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        Konfiguruj(Windows("ceny"));
        p.przygotuj();
        // The answer of stop() before the import serves as the baseline. The same call after the
        // import must give the same number, whichever step the command gave up at.
        int przed = testhost::Api().stop();
        testhost::Api().clear_transcript();
        Importuj();
        testhost::Api().clear_failures();
        EXPECT_EQ(Shown(), Komunikat(p.komunikat));
        EXPECT_EQ(Pliki(wejscie), Nazwy{"a.txt"});
        EXPECT_EQ(testhost::Api().stop(), przed) << "the find object outlived the command";
    }
}

// A price change needs the goods buffer, table 49, while a promotion needs tables 319 and 320 as
// well. With a record length of 0 a buffer cannot be had: the method answers 1 and says so if the
// type needs that table, and answers 0 otherwise.
TEST_F(ImportTest, BuffersOfEachType) {
    struct Przypadek {
        const char* typ;
        const char* wylaczona;  // record-length.T set to 0
        int wynik;
    } przypadki[] = {
        {velmoran::kTypZmiana, nullptr, 0},
        {velmoran::kTypZmiana, "record-length.319", 0},
        {velmoran::kTypZmiana, "record-length.320", 0},
        {velmoran::kTypZmiana, "record-length.49", 1},
        {velmoran::kTypPromocja, nullptr, 0},
        {velmoran::kTypPromocja, "record-length.319", 1},
        {velmoran::kTypPromocja, "record-length.320", 1},
        {velmoran::kTypPromocja, "record-length.49", 1},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.typ) + " " + (p.wylaczona ? p.wylaczona : ""));
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        Set("quiet", "1");
        if (p.wylaczona)
            Set(p.wylaczona, "0");
        CImpVelmoranCen obiekt;
        EXPECT_EQ(obiekt.PrzygotujBuforyTabel(p.typ), p.wynik);
        EXPECT_EQ(Shown(), p.wynik ? Komunikat("Błąd operacji dyskowej w ImportujDokumentyZKatalogu!") : "");
        if (p.wynik == 0) {
            // The member points into the host's own goods buffer, not to a copy. The pointers are
            // checked after a success, where the method promises them.
            EXPECT_EQ(obiekt.RekK9, DaneRekordu(table_buffer(sdk::kTableGoods)));
            bool promocja = std::string(p.typ) == velmoran::kTypPromocja;
            EXPECT_EQ(obiekt.RekProm != nullptr, promocja) << "a price change asks only for table 49";
            EXPECT_EQ(obiekt.RekPromDok != nullptr, promocja);
        }
    }
}

TEST_F(ImportTest, MenuItemTwoImportsWithTheCommandBitHeldOrAlreadySet) {
    // With 0 the command sets the bit itself and clears it at the end. With 0x8000 somebody else
    // already holds it, so the command must neither set it nor clear it.
    for (const char* flagi : {"0", "0x8000"}) {
        SCOPED_TRACE(flagi);
        Set("state-flags", flagi);
        testhost::Api().clear_transcript();
        Plik(wejscie / "a.txt", Zmiana("Linia:Kod{A1}CenaSp{b1.50}\n"));
        EXPECT_EQ(ImportujCenyDoMagazynow(), 0);
        EXPECT_EQ(Shown(), Wczytano("a.txt", 1, 1));
        EXPECT_FALSE(fs::exists(wejscie / "a.txt"));
        bool trzymany = std::string(flagi) == "0";
        EXPECT_EQ(Occurrences(Transcript(), "[host] state flags 0x8000 set"), trzymany ? 1 : 0) << Transcript();
        EXPECT_EQ(Occurrences(Transcript(), "[host] state flags 0x8000 cleared"), trzymany ? 1 : 0);
        // Base 0 lets strtoul read both "0" and "0x8000" as they are written. The flags must end
        // as they began in either case.
        EXPECT_EQ(host_state_flags(), std::strtoul(flagi, nullptr, 0));
    }
}

}  // namespace
