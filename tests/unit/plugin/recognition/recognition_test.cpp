//===- recognition_test.cpp - The goods index and recognition -------------===//
//
// The goods index of a warehouse and the recognition of a price file's items
// in the selected warehouses, with the new goods, on shops written straight
// into the host's table files.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "recognition/IndeksMagazynu.h"
#include "unit/index_fixture.h"
#include "unit/table_files.h"

namespace {

// How the disk error box appears in the fake host's transcript. It has no trailing newline, so a
// test that compares the whole transcript appends one.
const std::string kBladDysku = "[message box, kind 1] Błąd\nBłąd operacji dyskowej!\n[end of message box]";

// Pads the number with zeros to five digits, so that text order is number order: Kod(7) is
// "K00007" and sorts before Kod(10), "K00010". The searches for codes between two stored ones
// depend on it, and it holds from 0 to 99999.
std::string Kod(int i) {
    char t[16];
    std::snprintf(t, sizeof t, "K%05d", i);
    return t;
}

// Adds an empty code table to the goods index fixture, since a build fails when codes.tab is
// missing. A test that wants codes writes the table again over the empty one.
class IndexTest : public GoodsIndexTest {
protected:
    void SetUp() override {
        GoodsIndexTest::SetUp();
        tables::WriteCodes(data_dir, {});
    }
    // Hands out a reference to the host's own current warehouse, so a test can plant a value
    // before a call and see afterwards whether the call put it back.
    short& Biezacy() { return *current_warehouse(); }
    // The goods number that a lookup of code answers, or -1.
    int Znajdz(const std::string& kod) {
        // ZnajdzTowar answers a position in Wpisy, not a goods number, so the number is read from
        // the entry. Any negative answer becomes -1 here, which is why the test for kNieSzukano
        // calls ZnajdzTowar itself.
        int i = ZnajdzTowar(kod.c_str(), IndeksTowarow);
        return i < 0 ? -1 : IndeksTowarow.Wpisy[i]->NrTowaru;
    }
    // The state after a release or a failed build. It is not the state of an index built for an
    // empty warehouse: that one has no entries either, but holds a pointer array with room for
    // one.
    static bool Pusty(const IndeksMagazynu& x) {
        return x.IloscWpisow == 0 && x.PojemnoscIndeksu == 0 && !x.Wpisy && !x.BlokWpisow;
    }
};

// Builds warehouses of many sizes and looks up each stored code and the gaps around it, so that an
// error at an edge of the binary search shows up at some size.
TEST_F(IndexTest, FindsEveryCodeAndNoAbsentOneForEverySize) {
    std::vector<int> rozmiary;
    for (int n = 0; n <= 33; ++n)
        rozmiary.push_back(n);
    // Sizes at and beside powers of two, where the depth of a binary search changes.
    rozmiary.insert(rozmiary.end(), {63, 64, 65, 127, 128, 129, 257});
    for (int n : rozmiary) {
        // Codes 2, 4, 6 ... stored in reverse order, so the sort has work.
        std::vector<tables::Record> towary;
        // For n = 3 the file holds K00006, K00004, K00002 as goods 3, 2, 1. Goods i has code 2i,
        // so the number expected from a lookup follows from the code.
        for (int i = n; i >= 1; --i)
            towary.push_back(tables::Goods(i, Kod(2 * i), "Towar"));
        tables::WriteGoods(data_dir, 4, towary);
        // Any value but 4 will do: the build works on warehouse 4, and the check after it sees
        // whether 9 was put back.
        Biezacy() = 9;
        ASSERT_NE(ZrzucMagazynDoPamieci(4, IndeksTowarow), 0) << n;
        EXPECT_EQ(Biezacy(), 9);
        ASSERT_NE(IndeksTowarow.Wpisy, nullptr) << "a built index holds memory, n = " << n;
        ASSERT_EQ(IndeksTowarow.IloscWpisow, n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(Znajdz(Kod(2 * i)), i) << "n = " << n;
            // For i = 1 this is K00001, before the first entry; for larger i it falls between two
            // neighbours. With n = 0 the loop does not run, and the two lookups after it search an
            // index without entries.
            EXPECT_EQ(Znajdz(Kod(2 * i - 1)), -1) << "between or before, n = " << n;
        }
        EXPECT_EQ(Znajdz(Kod(2 * n + 1)), -1) << "after the last, n = " << n;
        EXPECT_EQ(Znajdz(""), -1);
        ZwolnijIndeks(IndeksTowarow);
        EXPECT_TRUE(Pusty(IndeksTowarow));
    }
}

// Tests the search alone, without an index or files: PrzeszukajIndeks takes a count and a function
// that compares the sought value with the one at a position.
TEST_F(IndexTest, WalkStaysWithinLogComparisons) {
    // Each n takes 2n + 2 searches, about 1.2 million together, so the checks inside are ASSERTs
    // that stop at the first failure instead of printing thousands.
    for (int n = 1; n <= 1100; ++n) {
        // The number of binary digits of n, which is the most steps a halving search needs: 3 for
        // n = 5, 10 for n = 1023, 11 for n = 1024.
        int granica = static_cast<int>(std::floor(std::log2(n))) + 1;
        // Present values 0, 2, ... 2n-2; absent ones odd, and -1 and 2n.
        for (int szukana = -1; szukana <= 2 * n; ++szukana) {
            int porownania = 0;
            // The function answers negative when the sought value lies before position i, 0 on a
            // match and positive after it. Counting its calls gives the cost of the walk.
            int wynik = PrzeszukajIndeks(n, [&](int i) {
                ++porownania;
                return szukana < 2 * i ? -1 : szukana > 2 * i;
            });
            // Position i holds 2i, so a present value is found at half of itself. With n = 5, 6 is
            // at position 3, while 7 and 10 are absent and must give -1.
            bool jest = szukana >= 0 && szukana % 2 == 0 && szukana < 2 * n;
            ASSERT_EQ(wynik, jest ? szukana / 2 : -1) << "n = " << n << ", sought " << szukana;
            ASSERT_LE(porownania, granica) << "n = " << n << ", sought " << szukana;
        }
    }
}

// Fixes the order that sorting and lookup share: A-Z equal a-z, and other bytes compare by their
// unsigned value. The pairs "[" before "a" and "_" before "A" also show that letters are folded to
// the small ones: folded to capitals, 'A' (0x41) would come before '[' (0x5B).
TEST_F(IndexTest, OnlyAsciiLettersFold) {
    struct Przypadek {
        const char* a;
        const char* b;
        int znak;
    } przypadki[] = {
        {"abc", "ABC", 0}, {"Zz", "zZ", 0}, {"a", "b", -1},
        {"ab", "a", 1},    {"", "", 0},     {"\x86X", "\x8FX", -1},  // Mazovia ą, Ą
        {"`", "@", 1},     {"{", "[", 1},   {"\xA7", "z", 1},        // ż after z
        {"[", "a", -1},    {"_", "A", -1},
    };
    // The pairs "`" with "@" and "{" with "[" differ by 0x20, just as a small letter does from its
    // capital, but lie right outside the letters. A fold that flips that bit without checking the
    // range would make them equal.
    for (const Przypadek& p : przypadki) {
        int w = PorownajTeksty(p.a, p.b);
        // Only the sign of the answer counts, so it is reduced to -1, 0 or 1 before it is
        // compared.
        EXPECT_EQ((w > 0) - (w < 0), p.znak) << p.a << " : " << p.b;
        // With the texts swapped the sign must turn round; a comparison that breaks this would
        // make a sort's result unreliable.
        int v = PorownajTeksty(p.b, p.a);
        EXPECT_EQ((v > 0) - (v < 0), -p.znak) << p.b << " : " << p.a;
    }
    tables::WriteGoods(data_dir, 1,
                       {tables::Goods(1, "MAKA"),
                        tables::Goods(2,
                                      "\x8F"
                                      "X"),
                        tables::Goods(3, "@")});
    // The same rules again, now through a built index, where the sort and the lookup both have to
    // keep them.
    ASSERT_NE(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0);
    EXPECT_EQ(Znajdz("maka"), 1);
    EXPECT_EQ(Znajdz("MaKa"), 1);
    EXPECT_EQ(Znajdz("\x86"
                     "x"),
              -1)
        << "a small Polish letter found its capital";
    // The first byte matches exactly and the x folds to X, so folding still works after a high
    // byte.
    EXPECT_EQ(Znajdz("\x8F"
                     "x"),
              2);
    EXPECT_EQ(Znajdz("`"), -1);
}

// The four-bytes-at-a-time comparison of the sort and the walk answers as
// the byte one does, whatever follows a text's NUL in its 28 bytes.
TEST_F(IndexTest, WordWiseComparisonAnswersAsTheBytewiseOne) {
    // Bytes about each end of A-Z and a-z, high ones, and the NUL.
    static const unsigned char kBajty[] = {'@', 'A',  'B',  'Y',  'Z',  '[',  '`',  'a',  'z',  '{', '-',
                                           '0', 0x01, 0x7F, 0x80, 0x8F, 0xC1, 0xDA, 0xE1, 0xFA, 0xFF};
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    std::mt19937 los(7);
    // Fills the whole buffer with noise and then cuts a text of dlugosc bytes out of it. What
    // stays behind the NUL is random, and a comparison by words that let those bytes count would
    // give itself away.
    auto losowy = [&](char(&t)[kCzytanyTekst], int dlugosc) {
        for (char& c : t)
            c = static_cast<char>(los() % 2 ? kBajty[los() % sizeof kBajty] : los() % 256);
        // A zero inside the text would end it early, so it is replaced. kBajty has no zero byte,
        // so one new draw is enough.
        for (int i = 0; i < dlugosc; ++i)
            while (t[i] == '\0')
                t[i] = static_cast<char>(kBajty[los() % sizeof kBajty]);
        t[dlugosc] = '\0';
    };
    auto znak = [](int w) { return (w > 0) - (w < 0); };
    for (int proba = 0; proba < 200000; ++proba) {
        char a[kCzytanyTekst], b[kCzytanyTekst];
        // Lengths run from 0 to 25, the longest code the index takes, which leaves room for the
        // NUL in the buffer.
        int da = static_cast<int>(los() % 26), db = static_cast<int>(los() % 26);
        losowy(a, da);
        losowy(b, db);
        // Mostly the same beginning, in either case, so that the texts
        // differ late, at their ends, or nowhere.
        int wspolne = static_cast<int>(los() % (std::min(da, db) + 1));
        // Copies up to the shorter length, so b keeps its own NUL at db. When the whole of a
        // shorter a is copied, a is a beginning of b; when both lengths are equal and all is
        // copied, the texts compare equal.
        for (int i = 0; i < wspolne; ++i) {
            b[i] = a[i];
            // The cast is needed because isalpha is undefined for a negative char. Flipping 0x20
            // turns 'A' (0x41) into 'a' (0x61) and back, and the test leaves bytes that are no
            // letters as they were.
            if (los() % 3 == 0 && std::isalpha(static_cast<unsigned char>(a[i])))
                b[i] = static_cast<char>(a[i] ^ 0x20);
        }
        // The two functions may answer different magnitudes, so their signs are compared; a text
        // against itself must give exactly 0.
        ASSERT_EQ(znak(PorownajSlowami(a, b)), znak(PorownajTeksty(a, b))) << "\"" << a << "\" : \"" << b << "\"";
        ASSERT_EQ(znak(PorownajSlowami(b, a)), znak(PorownajTeksty(b, a)));
        ASSERT_EQ(PorownajSlowami(a, a), 0);
    }
}

// The index holds its entries in the order qsort with PorownajWpisy gives
// them from the goods file's order: the one order of different texts, and
// qsort's own among equal ones.
TEST_F(IndexTest, EntriesAreInQsortsOrderWithOrWithoutEqualTexts) {
    std::mt19937 los(11);
    // Appends between 1 and najdluzszy random characters of znaki to the prefix, so the result is
    // never empty.
    auto losowy = [&](const std::string& przedrostek, const char* znaki, int najdluzszy) {
        std::string kod = przedrostek;
        int n = 1 + static_cast<int>(los() % static_cast<unsigned>(najdluzszy));
        for (int i = 0; i < n; ++i)
            kod += znaki[los() % std::strlen(znaki)];
        return kod;
    };
    // Keeps one of the codes that PorownajTeksty calls equal. std::unique removes only neighbours,
    // so the sort has to come first; it also means the result is in ascending order, and the
    // callers below have to disturb it themselves.
    auto rozne = [](std::vector<std::string> kody) {
        std::sort(kody.begin(), kody.end(),
                  [](const std::string& a, const std::string& b) { return PorownajTeksty(a.c_str(), b.c_str()) < 0; });
        kody.erase(std::unique(kody.begin(), kody.end(),
                               [](const std::string& a, const std::string& b) {
                                   return PorownajTeksty(a.c_str(), b.c_str()) == 0;
                               }),
                   kody.end());
        return kody;
    };
    struct Przypadek {
        const char* co;
        std::vector<std::string> kody;
    };
    std::vector<Przypadek> przypadki;
    {
        // The prefix has 17 characters and up to 8 digits follow, at most 25, so the longest still
        // fits an entry. The first difference always lies past the prefix.
        std::vector<std::string> k;
        for (int i = 0; i < 300; ++i)
            k.push_back(losowy("WSPOLNY-POCZATEK-", "0123456789", 8));
        przypadki.push_back({"different texts past twelve bytes alike", rozne(k)});
        // rozne returned the codes sorted; without the shuffle the index would be given an order
        // that needs no work.
        std::shuffle(przypadki.back().kody.begin(), przypadki.back().kody.end(), los);
    }
    {
        std::vector<std::string> k;
        // Letters in both cases, high bytes and the characters right beside the letter ranges, in
        // lengths 1 to 14, so that short texts are often beginnings of longer ones.
        for (int i = 0; i < 300; ++i)
            k.push_back(losowy("", "aB\x86\xA7@[`{-", 14));
        przypadki.push_back({"different texts of every length", rozne(k)});
        std::shuffle(przypadki.back().kody.begin(), przypadki.back().kody.end(), los);
    }
    {
        std::vector<std::string> k = rozne(przypadki[0].kody);
        std::vector<std::string> druga = rozne(przypadki[1].kody);
        k.insert(k.end(), druga.begin(), druga.end());
        przypadki.push_back({"two runs in order", rozne(k)});
        // Moves the first 200 codes of the sorted list to the end, which leaves two ascending
        // runs, the higher one first. It needs at least 200 codes in the list.
        std::rotate(przypadki.back().kody.begin(), przypadki.back().kody.begin() + 200, przypadki.back().kody.end());
        std::vector<std::string> odwrotnie(k.rbegin(), k.rend());
        // rozne sorts whatever it is given, so the descending order of this case comes from the
        // std::reverse that follows, not from the reversed copy.
        przypadki.push_back({"in reverse order", rozne(odwrotnie)});
        std::reverse(przypadki.back().kody.begin(), przypadki.back().kody.end());
    }
    {
        // Duplicates are wanted, so rozne is not used. Up to four letters from a and b make 30
        // texts once case is folded, and 150 draws without the prefix have to repeat some of them.
        std::vector<std::string> k;
        for (int i = 0; i < 300; ++i)
            k.push_back(losowy(i % 2 ? "WSPOLNY-POCZATEK-" : "", "aAbB", 4));
        przypadki.push_back({"equal texts, in both cases", k});
    }
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.co);
        std::vector<tables::Record> towary;
        std::vector<WpisIndeksu> wzorzec;
        for (std::size_t i = 0; i < p.kody.size(); ++i) {
            towary.push_back(tables::Goods(static_cast<int>(i) + 1, p.kody[i], "T"));
            // Builds by hand the entry the index should hold for this record. Goods numbers follow
            // the file's order from 1, so they also tell equal texts apart.
            WpisIndeksu w{};
            std::strcpy(w.Tekst, p.kody[i].c_str());
            w.NrTowaru = static_cast<std::int16_t>(i + 1);
            wzorzec.push_back(w);
        }
        // The pointers are taken only once wzorzec is complete: a push_back may move its elements
        // and would leave earlier pointers dangling.
        std::vector<WpisIndeksu*> kolejnosc;
        for (WpisIndeksu& w : wzorzec)
            kolejnosc.push_back(&w);
        // The C standard leaves the order of equal elements open, so the expected order comes from
        // running qsort itself on the same sequence that the goods file holds.
        std::qsort(kolejnosc.data(), kolejnosc.size(), sizeof(WpisIndeksu*), PorownajWpisy);
        tables::WriteGoods(data_dir, 1, towary);
        ASSERT_NE(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0);
        ASSERT_EQ(IndeksTowarow.IloscWpisow, static_cast<int>(kolejnosc.size()));
        for (std::size_t i = 0; i < kolejnosc.size(); ++i) {
            ASSERT_STREQ(IndeksTowarow.Wpisy[i]->Tekst, kolejnosc[i]->Tekst) << "position " << i;
            // The text alone does not show which of several equal entries came first; the goods
            // number does.
            ASSERT_EQ(IndeksTowarow.Wpisy[i]->NrTowaru, kolejnosc[i]->NrTowaru) << "position " << i;
        }
        ZwolnijIndeks(IndeksTowarow);
    }
}

// Records that must stay out stand beside similar ones that must enter: goods number 0, a record
// with neither code nor name, a code of another warehouse, and texts of 26 and 30 characters next
// to ones of 25.
TEST_F(IndexTest, KeepsOutWhatHoldsNoCodeOfThisWarehouse) {
    tables::WriteGoods(data_dir, 2,
                       {
                           tables::Goods(0, "ZERO", "numer 0"),
                           tables::Goods(5, "", ""),
                           tables::Goods(6, "", "bez kodu"),
                           tables::Goods(7, "DOBRY"),
                           tables::Goods(8, std::string(25, 'A')),
                           tables::Goods(9, std::string(26, 'B')),
                       });
    tables::WriteCodes(data_dir, {
                                     tables::Code("INNY", 3, 11),
                                     tables::Code("ZEROWY", 2, 0),
                                     tables::Code("", 2, 12),
                                     tables::Code("DODATKOWY", 2, 7),
                                     tables::Code(std::string(30, 'C'), 2, 13),
                                     tables::Code(std::string(25, 'D'), 2, 14),
                                 });
    ASSERT_NE(ZrzucMagazynDoPamieci(2, IndeksTowarow), 0);
    EXPECT_EQ(IndeksTowarow.IloscWpisow, 5) << "goods 6 (empty code), 7, 8 and codes 7, 14";
    EXPECT_EQ(Znajdz("ZERO"), -1);
    EXPECT_EQ(Znajdz("INNY"), -1) << "a code of another warehouse entered";
    EXPECT_EQ(Znajdz("ZEROWY"), -1);
    EXPECT_EQ(Znajdz("DOBRY"), 7);
    // The code table gives goods 7 a second code, so DOBRY and DODATKOWY lead to the same number
    // through two entries.
    EXPECT_EQ(Znajdz("dodatkowy"), 7);
    EXPECT_EQ(Znajdz(std::string(25, 'a')), 8);
    EXPECT_EQ(Znajdz(std::string(25, 'B')), -1) << "a cut code matched a shorter one";
    EXPECT_EQ(Znajdz(std::string(25, 'C')), -1) << "a cut code matched a shorter one";
    EXPECT_EQ(Znajdz(std::string(25, 'D')), 14);
    // Adds up Zrodlo over the entries: the three from the goods file must add nothing, and the two
    // from the code table, for goods 7 and 14, make 2.
    int zKodow = 0;
    for (int i = 0; i < IndeksTowarow.IloscWpisow; ++i)
        zKodow += IndeksTowarow.Wpisy[i]->Zrodlo;
    EXPECT_EQ(zKodow, 2) << "entries of the code table are marked";
}

// A build without goods is a success, not a failure: it answers nonzero and holds a pointer array,
// so a caller can tell a searched empty warehouse from one that could not be read.
TEST_F(IndexTest, EmptyWarehouseHoldsMemoryWithoutEntries) {
    tables::WriteGoods(data_dir, 0, {});
    ASSERT_NE(ZrzucMagazynDoPamieci(0, IndeksTowarow), 0);
    EXPECT_NE(IndeksTowarow.Wpisy, nullptr);
    EXPECT_EQ(IndeksTowarow.IloscWpisow, 0);
    EXPECT_EQ(IndeksTowarow.PojemnoscIndeksu, 1) << "in room for what it holds";
    EXPECT_EQ(Znajdz("X"), -1);
}

TEST_F(IndexTest, HoldsEveryCodeInRoomForWhatTheWarehouseHolds) {
    // More codes than the goods file's count and the reserve give room for:
    // all are held, in room for the goods file's records and the codes.
    ZapasIndeksu = 0;
    // Two goods and, below, 100 codes of warehouse 1 make the 102 entries expected. Warehouse 2
    // has one goods and no codes, so its index needs room for 1.
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "G1"), tables::Goods(2, "G2")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(1, "H1")});
    std::vector<tables::Record> kody;
    // Codes with an even number lead to goods 1 and odd ones to goods 2, so Kod(99) must answer 2.
    for (int i = 0; i < 100; ++i)
        kody.push_back(tables::Code(Kod(i), 1, 1 + i % 2));
    // Codes of warehouse 3 in the same table. Counting them in would give room for 132 instead of
    // 102.
    for (int i = 0; i < 30; ++i)
        kody.push_back(tables::Code(Kod(i), 3, 1));
    tables::WriteCodes(data_dir, kody);
    ASSERT_NE(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0);
    EXPECT_EQ(IndeksTowarow.IloscWpisow, 102);
    EXPECT_EQ(IndeksTowarow.PojemnoscIndeksu, 102);
    EXPECT_EQ(Znajdz(Kod(99)), 2);
    EXPECT_EQ(Znajdz("G1"), 1);
    ZwolnijIndeks(IndeksTowarow);
    ASSERT_NE(ZrzucMagazynDoPamieci(2, IndeksTowarow), 0);
    EXPECT_EQ(IndeksTowarow.PojemnoscIndeksu, 1) << "the next warehouse is sized by its own";
    EXPECT_EQ(ZapasIndeksu, 0) << "a build has no reserve to raise";
}

// Damages the files in five ways, and after each the build must answer 0, put back the current
// warehouse and leave the index empty.
TEST_F(IndexTest, FailedBuildRestoresTheCurrentWarehouse) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A"), tables::Goods(2, "B")});
    std::string towary = (data_dir / "MMM001.MGR").string();
    std::string kody = (data_dir / "codes.tab").string();
    struct Przypadek {
        const char* co;
        std::function<void()> przygotuj;
    } przypadki[] = {
        {"missing goods file", [&] { std::filesystem::remove(towary); }},
        {"short goods file", [&] { std::filesystem::resize_file(towary, 16 + 1024 + 100); }},
        {"foreign goods file", [&] { testpaths::WriteFile(towary, std::string(2000, 'x')); }},
        {"missing code table", [&] { std::filesystem::remove(kody); }},
        {"short code table",
         [&] {
             // Two rows are written first, because the loop below leaves the table empty and there
             // would be no second row to cut.
             tables::WriteCodes(data_dir, {tables::Code("X", 1, 1), tables::Code("Y", 1, 2)});
             // Keeps the 16 bytes before the rows, one whole row of 144 and 10 bytes of the next,
             // so reading starts well and fails in the middle.
             std::filesystem::resize_file(kody, 16 + 144 + 10);
         }},
    };
    for (const Przypadek& p : przypadki) {
        // Both files are written anew for each case, so the damage of one case cannot make the
        // next one fail.
        tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A"), tables::Goods(2, "B")});
        tables::WriteCodes(data_dir, {});
        p.przygotuj();
        Biezacy() = 17;
        EXPECT_EQ(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0) << p.co;
        EXPECT_EQ(Biezacy(), 17) << p.co;
        EXPECT_TRUE(Pusty(IndeksTowarow)) << p.co;
    }
    // The message about a warehouse that could not be loaded comes from the recognition, which
    // calls the build. A box shown here as well would tell the user twice.
    EXPECT_EQ(Occurrences(Transcript(), "[message box"), 0) << "the build itself shows nothing";
}

// Arms a failure of the first, second and up to the fifth request for the current warehouse. The
// build must either fail cleanly or hold every code; an index that silently lacks some would make
// known goods look new.
TEST_F(IndexTest, CurrentWarehouseFailingAnywhereFailsTheBuildOrLosesNoCode) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A"), tables::Goods(2, "B")});
    tables::WriteCodes(data_dir,
                       {tables::Code("INNY", 2, 1), tables::Code("KOD-A", 1, 1), tables::Code("KOD-B", 1, 2)});
    int nieudane = 0;
    // The build asks for the current warehouse once: the code table's rows
    // are told apart by their own warehouse number.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        Biezacy() = 17;
        Fail("current_warehouse:" + std::to_string(k));
        int zbudowany = ZrzucMagazynDoPamieci(1, IndeksTowarow);
        // Biezacy() asks the same service, so the failure is cleared before the value is read,
        // just as the 17 was planted before it was armed.
        testhost::Api().clear_failures();
        EXPECT_EQ(Biezacy(), 17);
        if (zbudowany == 0) {
            ++nieudane;
            EXPECT_TRUE(Pusty(IndeksTowarow));
            continue;
        }
        EXPECT_EQ(Znajdz("A"), 1);
        EXPECT_EQ(Znajdz("KOD-A"), 1);
        EXPECT_EQ(Znajdz("KOD-B"), 2);
        EXPECT_EQ(Znajdz("INNY"), -1);
        ZwolnijIndeks(IndeksTowarow);
    }
    // For k from 2 to 5 the armed call never comes during the build, so those four builds succeed.
    EXPECT_EQ(nieudane, 1) << "only the first call is the build's";
}

// Unlike the failures of files and memory, a missing record buffer is reported by the build
// itself, even in an unattended run, and is found before the old index is given up.
TEST_F(IndexTest, MissingRecordBufferIsShownAlsoUnattended) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A")});
    tables::WriteGoods(data_dir, 2, {tables::Goods(3, "C")});
    // Builds an index of another warehouse first, so there is something that the refused build
    // could have destroyed.
    ASSERT_NE(ZrzucMagazynDoPamieci(2, IndeksTowarow), 0);
    Set("unattended", "1");
    for (const char* tabela : {"record-length.49", "record-length.117"}) {
        testhost::Api().clear_transcript();
        // A record length of 0 makes the host refuse the buffer of that table: 49 is the goods
        // file and 117 the code table. The length is put back at the end of the round, so one
        // buffer is missing at a time.
        Set(tabela, "0");
        Biezacy() = 5;
        EXPECT_EQ(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0) << tabela;
        EXPECT_EQ(Transcript(), kBladDysku + "\n") << tabela;
        EXPECT_EQ(Biezacy(), 5) << tabela;
        EXPECT_EQ(IndeksTowarow.IloscWpisow, 1) << "the index was touched, " << tabela;
        Set(tabela, tabela == std::string("record-length.49") ? "1024" : "144");
    }
    Set("record-length.49", "0");
    testhost::Api().clear_transcript();
    // The lookup needs the goods buffer too. Its separate answer matters, because goods that were
    // merely not sought must not be taken for unknown and added again.
    EXPECT_EQ(ZnajdzTowar("C", IndeksTowarow), kNieSzukano) << "not sought is not absent";
    EXPECT_EQ(Transcript(), kBladDysku + "\n");
}

// The first allocation of a build is the pointer array and the second the block for the entries.
// Only the first is indispensable, since entries can also be allocated singly.
TEST_F(IndexTest, RefusedMemory) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A"), tables::Goods(2, "B")});
    // The entry block refused: the entries come one by one and work the same.
    Fail("mem_alloc:2");
    ASSERT_NE(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0);
    testhost::Api().clear_failures();
    // A null block shows that the entries were allocated singly, and the release that follows has
    // to cope with this form too.
    EXPECT_EQ(IndeksTowarow.BlokWpisow, nullptr);
    EXPECT_EQ(Znajdz("b"), 2);
    ZwolnijIndeks(IndeksTowarow);
    // The pointer array refused: a failed build, no memory kept.
    Fail("mem_alloc:1");
    EXPECT_EQ(ZrzucMagazynDoPamieci(1, IndeksTowarow), 0);
    testhost::Api().clear_failures();
    EXPECT_TRUE(Pusty(IndeksTowarow));
}

// Memory is refused from the entry block on, so the way of single entries fails as well, and the
// process must end with exit code 4.
TEST_F(IndexTest, MissingEntryIsTheHostsFatalStop) {
    tables::WriteGoods(data_dir, 1, {tables::Goods(1, "A")});
    // In this style the child process starts the test again from the beginning, so the goods file
    // is written there too before the statement that should end it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Fail("mem_alloc:2:5");
            ZrzucMagazynDoPamieci(1, IndeksTowarow);
        },
        ::testing::ExitedWithCode(4), "");
}

// --- recognition ---------------------------------------------------------------

class RecognitionTest : public IndexTest {
protected:
    // Warehouse 3 and warehouse 7 share a code in different case but under different numbers, 1
    // and 4, so a test can see which one matched. Warehouse 5 takes the new goods, and EAN7 leads
    // to goods 5 of warehouse 7 through the code table. Warehouses 2, 4 and 6 have no goods file,
    // which tests use to provoke failures.
    void SetUp() override {
        IndexTest::SetUp();
        obiekt = new CImpVelmoranCen();
        obiekt->BufK9 = table_buffer(sdk::kTableGoods);
        // The record data lies in the buffer, so it is taken after the buffer is fetched.
        obiekt->RekK9 = DaneRekordu(obiekt->BufK9);
        tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(3, "Trzy"),
                                           tables::Warehouse(5, "Nowe"), tables::Warehouse(7, "Siedem")});
        tables::WriteGoods(data_dir, 3, {tables::Goods(1, "WSPOLNY"), tables::Goods(2, "TRZY")});
        tables::WriteGoods(data_dir, 5, {tables::Goods(1, "NOWY-1")});
        tables::WriteGoods(data_dir, 7, {tables::Goods(4, "wspolny"), tables::Goods(5, "SIEDEM")});
        tables::WriteCodes(data_dir, {tables::Code("EAN7", 7, 5)});
        Biezacy() = 1;
    }
    void TearDown() override {
        delete obiekt;
        IndexTest::TearDown();
    }
    void Pozycje(const std::vector<std::string>& linie) {
        for (const std::string& l : linie)
            obiekt->DodajPozycjeDoDokumentu(l.c_str());
    }
    // Only sets flags. A later call adds to the selection, and a test that wants a warehouse out
    // again has to clear its flag itself.
    void Wybierz(std::initializer_list<int> magazyny) {
        for (int m : magazyny)
            obiekt->Konfiguracja.magazyny[m] = 1;
    }
    // The warehouse that receives new goods is not thereby selected for the search. A code it
    // already holds is still unknown unless Wybierz names it as well.
    void NoweDo(int magazyn, int grupa = 0, int kategoria = 0) {
        obiekt->Konfiguracja.dopiszNowe = 1;
        obiekt->Konfiguracja.magNowych = static_cast<std::int16_t>(magazyn);
        obiekt->Konfiguracja.grupaNowych = static_cast<std::int16_t>(grupa);
        obiekt->Konfiguracja.kategoriaNowych = static_cast<std::int16_t>(kategoria);
    }
    const PozycjaDokumentu& P(int i) const { return obiekt->Dokument.Pozycje[i]; }
    static std::string Podsumowanie(int rozpoznano, int z) {
        return MessageBoxShown("Wczytano plik: ceny.txt; rozpoznano: " + std::to_string(rozpoznano) + " z " +
                               std::to_string(z) + " towarów");
    }
    static std::string NieZrzucono(int m) {
        return MessageBoxShown("Nie da się zrzucić magazynu: " + std::to_string(m) + " do pamięci!");
    }
    static std::string Dodano(int n) {
        return MessageBoxShown("Wczytano plik: ceny.txt; dodano " + std::to_string(n) +
                               " nowych towarów.\n\nUWAGA: nowe towary nie zostały umieszczone w cenniku,\n"
                               "ponieważ na magazyn zostały już wczytane z cenami z pliku.");
    }
    CImpVelmoranCen* obiekt = nullptr;
};

// WSPOLNY is in both selected warehouses and must be taken from 3. Items with an unknown code or
// without one stay at 0 but count in the total, hence 3 of 5.
TEST_F(RecognitionTest, LowestSelectedWarehouseWins) {
    Wybierz({3, 7});
    Pozycje({"Linia:Kod{wspolny}\n", "Linia:Kod{SIEDEM}\n", "Linia:Kod{ean7}\n", "Linia:Kod{NIEZNANY}\n",
             "Linia:Nazwa{bez kodu}\n"});
    EXPECT_EQ(obiekt->RozpoznajTowaryNaMag("ceny.txt"), 0);
    EXPECT_EQ(P(0).NrMagazynu, 3);
    EXPECT_EQ(P(0).NrTowaru, 1);
    EXPECT_EQ(P(1).NrMagazynu, 7);
    EXPECT_EQ(P(1).NrTowaru, 5);
    EXPECT_EQ(P(2).NrMagazynu, 7) << "found through the code table";
    EXPECT_EQ(P(2).NrTowaru, 5);
    EXPECT_EQ(P(3).NrTowaru, 0);
    EXPECT_EQ(P(4).NrTowaru, 0);
    EXPECT_EQ(Transcript(), Podsumowanie(3, 5) + "\n");
    EXPECT_EQ(Biezacy(), 1);
}

// Both codes are in warehouse 3, so nothing is left to seek after it, and the summary must be the
// whole of what was shown.
TEST_F(RecognitionTest, StopsWhenEveryItemIsKnown) {
    Wybierz({3, 4, 7});
    Pozycje({"Linia:Kod{TRZY}\n", "Linia:Kod{WSPOLNY}\n"});
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    // Warehouse 4 has no goods file: reaching it would show its failure.
    EXPECT_EQ(Shown(), Podsumowanie(2, 2) + "\n");
    EXPECT_EQ(P(1).NrMagazynu, 3);
}

// Warehouse 2 comes first and cannot be loaded; its message is shown, and the search still goes on
// to 7.
TEST_F(RecognitionTest, FailedWarehouseDoesNotStopTheOthers) {
    Wybierz({2, 7});
    Pozycje({"Linia:Kod{SIEDEM}\n"});
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(Shown(), NieZrzucono(2) + "\n" + Podsumowanie(1, 1) + "\n");
    EXPECT_EQ(P(0).NrMagazynu, 7);
    EXPECT_EQ(IndeksTowarow.Wpisy, nullptr) << "the index outlived the recognition";
}

// Goods may be added only when every selected warehouse was searched, since an unknown code could
// belong to the one that was not. Each way of missing a warehouse must keep the goods file
// untouched and mark the document as incomplete.
TEST_F(RecognitionTest, NoNewGoodsWhileAWarehouseCouldNotBeSearched) {
    struct Przypadek {
        const char* jak;
        // The number picks the call that fails. Opening 1 is the code table and 2 the goods file;
        // buffers 1 and 2 go to the build, so 3 is the one a lookup asks for.
        const char* awaria;  // SERVICE:K armed; empty: none
        bool bezPliku;       // warehouse 2 selected, which has no goods file
    } przypadki[] = {
        {"a warehouse without its goods file", "", true},
        {"a code table that could not be opened", "table_cursor_open:1", false},
        {"a goods file that could not be opened", "table_cursor_open:2", false},
        {"no goods buffer for a lookup", "table_buffer:3", false},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.jak);
        // Each case a command of its own: no index kept from the last.
        obiekt->IndeksyKomendy.Zwolnij();
        obiekt->WyczyscDokument();
        testhost::Api().clear_transcript();
        Wybierz({7});
        // The flag is written in both cases, because the first one sets it and the others must not
        // inherit it.
        obiekt->Konfiguracja.magazyny[2] = p.bezPliku ? 1 : 0;
        NoweDo(5);
        // The file is compared byte for byte, which also catches a changed record count or a
        // half-written record.
        auto przed = testpaths::ReadFile(data_dir / "MMM005.MGR");
        Pozycje({"Linia:Kod{SIEDEM}\n", "Linia:Kod{NIEZNANY}\n"});
        if (p.awaria[0])
            Fail(p.awaria);
        obiekt->RozpoznajTowaryNaMag("ceny.txt");
        testhost::Api().clear_failures();
        EXPECT_EQ(testpaths::ReadFile(data_dir / "MMM005.MGR"), przed) << "goods that may be known were added";
        EXPECT_TRUE(obiekt->Dokument.Niepelny) << "a file not searched whole would be applied";
        EXPECT_NE(Transcript().find(MessageBoxShown("Wczytano plik: ceny.txt; nie wszystkie magazyny zostały "
                                                    "przeszukane: nowe towary nie zostały dopisane!")),
                  std::string::npos)
            << Transcript();
        EXPECT_EQ(Occurrences(Transcript(), "dodano"), 0);
    }
}

TEST_F(RecognitionTest, NothingSelectedOrNothingListed) {
    Pozycje({"Linia:Kod{TRZY}\n"});
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(Transcript(), Podsumowanie(0, 1) + "\n");
    EXPECT_EQ(P(0).NrTowaru, 0);

    // The second half has new goods switched on but an empty document, so there is nothing to add
    // and nothing to report.
    obiekt->WyczyscDokument();
    testhost::Api().clear_transcript();
    Wybierz({3});
    auto przed = testpaths::ReadFile(data_dir / "MMM005.MGR");
    NoweDo(5);
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(Transcript(), Podsumowanie(0, 0) + "\n") << "no second message without new goods";
    EXPECT_EQ(testpaths::ReadFile(data_dir / "MMM005.MGR"), przed);
    EXPECT_EQ(Biezacy(), 1);
}

// TRZY is known, and the other two items are added to warehouse 5, one of them without a code.
// They keep goods number 0 in the document, so the caller can see that they were not recognised.
TEST_F(RecognitionTest, NewGoodsAreWrittenWholeAndStayUnrecognised) {
    Wybierz({3});
    NoweDo(5, 12, -3);
    Pozycje({"Linia:Kod{TRZY}\n",
             "Linia:Nazwa{M\xB9ka pszenna}Kod{M-1}VAT{8}JM{kg}CenaSp{b3.24}\n",  // Windows-1250 ą
             "Linia:Nazwa{bez kodu}VAT{23}CenaSp{n1.00}\n"});
    Biezacy() = 1;
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(Transcript().substr(0, Podsumowanie(1, 3).size()), Podsumowanie(1, 3));
    EXPECT_NE(Transcript().find(Dodano(2)), std::string::npos) << Transcript();
    EXPECT_EQ(Biezacy(), 1);
    EXPECT_EQ(P(1).NrTowaru, 0);
    EXPECT_EQ(P(2).NrTowaru, 0);

    auto towary = tables::ReadGoods(data_dir, 5);
    ASSERT_EQ(towary.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        const PozycjaDokumentu& p = P(1 + k);
        // The expected record starts as zeros and gets each field in turn, and then whole records
        // are compared. Leftover bytes of an earlier record in the buffer would therefore show as
        // a difference.
        tables::Record r(sdk::k9::kSize, 0);
        std::string kod = k == 0 ? "M-1" : "";
        std::string nazwa = k == 0 ? "M\x86ka pszenna" : "bez kodu";  // Mazovia ą
        std::memcpy(r.data() + sdk::k9::kCode, kod.c_str(), kod.size());
        std::memcpy(r.data() + sdk::k9::kName, nazwa.c_str(), nazwa.size());
        std::memcpy(r.data() + sdk::k9::kUnit, p.Jm, std::strlen(p.Jm));
        glavro::SetRecordShort(r.data(), sdk::k9::kVat1, p.KodVat1);
        glavro::SetRecordShort(r.data(), sdk::k9::kVat2, p.KodVat2);
        glavro::SetRecordDouble(r.data(), sdk::k9::kNet, p.CenaNetto);
        glavro::SetRecordDouble(r.data(), sdk::k9::kGross, p.CenaBrutto);
        glavro::SetRecordShort(r.data(), sdk::k9::kGroup, 12);
        glavro::SetRecordShort(r.data(), sdk::k9::kCategory, -3);
        // Warehouse 5 already holds goods 1, so the added ones get 2 and 3.
        glavro::SetRecordShort(r.data(), sdk::k9::kGoodsNumber, static_cast<std::int16_t>(2 + k));
        EXPECT_TRUE(towary[1 + k] == r) << "new goods record " << k << " differs";
    }
    // Prices are kept in ten-thousandths: 3.24 is read as 32400.
    EXPECT_EQ(P(1).CenaBrutto, 32400.0);
    // The host saw each new record as a change from an empty record.
    std::string dziennik = testpaths::ReadFile(data_dir / "journal.csv");
    // The journal line begins with warehouse 5, goods 2 and code M-1; the zeros after them are the
    // prices of the empty record it is compared with.
    EXPECT_EQ(Occurrences(dziennik, "\n5;2;M-1;0.00;0.00;"), 1) << dziennik;
    EXPECT_EQ(Occurrences(dziennik, ";Velmoran TOP_40_HZC\n"), 2) << dziennik;
}

// The host refuses A and takes B. The refusal must not stop the rest, and the count in the message
// is of goods really written, 1 and not 2.
TEST_F(RecognitionTest, RefusedAppendIsNotCounted) {
    NoweDo(5);
    Pozycje({"Linia:Kod{A}\n", "Linia:Kod{B}\n"});
    Fail("append_record:1");
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    testhost::Api().clear_failures();
    EXPECT_NE(Transcript().find(Dodano(1)), std::string::npos) << Transcript();
    auto towary = tables::ReadGoods(data_dir, 5);
    ASSERT_EQ(towary.size(), 2u);
    EXPECT_EQ(glavro::RecordText(towary[1].data(), sdk::k9::kCode, sdk::k9::kCodeWidth), "B");
    EXPECT_NE(Transcript().find(MessageBoxShown("Towaru o indeksie «A» nie udało się dopisać do magazynu nr 5!")),
              std::string::npos)
        << Transcript();
    EXPECT_TRUE(obiekt->Dokument.Niepelny) << "goods the host did not take would be left out for good";
}

// A has a negative price, B a good one and C none at all. All three are added, but just A is
// reported as lacking a price, since for C the file never gave one.
TEST_F(RecognitionTest, NewGoodsWhosePriceCouldNotBeTakenAreAddedWithoutAndSaidSo) {
    NoweDo(5);
    Pozycje({"Linia:Kod{A}VAT{23}CenaSp{b-1.00}\n", "Linia:Kod{B}VAT{23}CenaSp{b2.00}\n", "Linia:Kod{C}\n"});
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    auto towary = tables::ReadGoods(data_dir, 5);
    ASSERT_EQ(towary.size(), 4u);
    EXPECT_EQ(glavro::RecordDouble(towary[1].data(), sdk::k9::kGross), 0.0) << "a negative price was written";
    EXPECT_EQ(glavro::RecordDouble(towary[1].data(), sdk::k9::kNet), 0.0) << "a negative price was written";
    EXPECT_GT(glavro::RecordDouble(towary[2].data(), sdk::k9::kGross), 0.0);
    EXPECT_EQ(Occurrences(Transcript(), "bez ceny"), 1) << Transcript();
    EXPECT_NE(Transcript().find(MessageBoxShown("Towar o indeksie «A» dopisano do magazynu nr 5 bez ceny!")),
              std::string::npos)
        << Transcript();
}

TEST_F(RecognitionTest, AnswersTheHostDoesNotPromiseChangeNothing) {
    // The count's and the registration's answers mean nothing the host
    // promises: a host answering 0 on success still gets its new goods.
    for (const char* awaria : {"write_record_count", "register_price_change"}) {
        SCOPED_TRACE(awaria);
        obiekt->WyczyscDokument();
        testhost::Api().clear_transcript();
        // Writes the goods file anew in each round, so the goods added in the round before do not
        // remain.
        tables::WriteGoods(data_dir, 5, {tables::Goods(1, "NOWY-1")});
        NoweDo(5);
        Pozycje({"Linia:Kod{A}\n"});
        Fail(awaria);
        obiekt->RozpoznajTowaryNaMag("ceny.txt");
        testhost::Api().clear_failures();
        EXPECT_EQ(Shown(), Podsumowanie(0, 1) + "\n" + Dodano(1) + "\n");
        EXPECT_FALSE(obiekt->Dokument.Niepelny);
    }
}

// Each failure hits one part of A's record, and a record with a part missing must not be written.
// B, which follows, has to be added as usual.
TEST_F(RecognitionTest, NewGoodsWhoseTextsOrVatTheHostLostAreNotAdded) {
    // The code, the name, the unit, the VAT code of A.
    for (const char* awaria : {"convert_letters:1", "convert_letters:2", "convert_letters:3", "vat_code_from_text:1"}) {
        SCOPED_TRACE(awaria);
        obiekt->WyczyscDokument();
        testhost::Api().clear_transcript();
        tables::WriteGoods(data_dir, 5, {tables::Goods(1, "NOWY-1")});
        NoweDo(5);
        if (std::string(awaria).rfind("vat", 0) == 0)
            Fail(awaria);  // read with the failure, for the item holds the host's VAT codes
        Pozycje({"Linia:Kod{A}VAT{23}\n", "Linia:Kod{B}VAT{23}\n"});
        // Letters are converted during the recognition, so these failures are armed after the
        // items are read. No warehouse is selected, so no lookup converts anything first, and the
        // calls 1 to 3 are those for A's record.
        if (std::string(awaria).rfind("vat", 0) != 0)
            Fail(awaria);
        obiekt->RozpoznajTowaryNaMag("ceny.txt");
        testhost::Api().clear_failures();
        auto towary = tables::ReadGoods(data_dir, 5);
        ASSERT_EQ(towary.size(), 2u);
        EXPECT_EQ(glavro::RecordText(towary[1].data(), sdk::k9::kCode, sdk::k9::kCodeWidth), "B");
        EXPECT_NE(Transcript().find(MessageBoxShown("Towaru o indeksie «A» nie udało się dopisać do magazynu nr 5!")),
                  std::string::npos)
            << Transcript();
        EXPECT_TRUE(obiekt->Dokument.Niepelny);
    }
}

// The new goods cannot be written, yet the current warehouse must be put back and the document
// marked as incomplete, so that the file can be tried again.
TEST_F(RecognitionTest, UnopenableGoodsFileOfNewGoods) {
    NoweDo(6);  // no goods file
    Pozycje({"Linia:Kod{A}\n"});
    Biezacy() = 3;
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_NE(Transcript().find(
                  MessageBoxShown("Błąd _fopensw_check w RozpoznajTowaryNaMag! Nieudane wczytanie nowych towarów!")),
              std::string::npos)
        << Transcript();
    EXPECT_EQ(Occurrences(Transcript(), "dodano"), 0);
    EXPECT_EQ(Biezacy(), 3);
    EXPECT_TRUE(obiekt->Dokument.Niepelny) << "a file whose new goods were not added would be archived";
}

TEST_F(RecognitionTest, CodeTheHostCouldNotConvertIsNeitherSoughtNorAdded) {
    // Warehouse 7 knows the code in the file's letters, which is no host code.
    tables::WriteGoods(data_dir, 3, {tables::Goods(1, "TRZY")});
    // Goods 4 carries the code in the bytes of the price file. A search that fell back to the
    // unconverted text would find it, so a 0 for the first item proves that no such search took
    // place.
    tables::WriteGoods(data_dir, 7, {tables::Goods(4, "\xA5-1"), tables::Goods(5, "SIEDEM")});
    Wybierz({3, 7});
    NoweDo(5);
    Pozycje({"Linia:Kod{\xA5-1}\n", "Linia:Kod{SIEDEM}\n"});                 // Windows-1250 Ą
    for (const char* awaria : {"convert_letters:1", "convert_letters:2"}) {  // in warehouse 3, in 7
        SCOPED_TRACE(awaria);
        testhost::Api().clear_transcript();
        // The same two items serve both rounds, so what the first round recognised is wiped.
        for (int i = 0; i < 2; ++i)
            obiekt->Dokument.Pozycje[i].NrTowaru = obiekt->Dokument.Pozycje[i].NrMagazynu = 0;
        Fail(awaria);
        obiekt->RozpoznajTowaryNaMag("ceny.txt");
        testhost::Api().clear_failures();
        EXPECT_EQ(P(0).NrTowaru, 0);
        // Leaving out one item must not affect the next: SIEDEM is still found.
        EXPECT_EQ(P(1).NrTowaru, 5);
        EXPECT_EQ(tables::ReadGoods(data_dir, 5).size(), 1u) << "added";
        // Said once, in the host's letters (the conversion for the message
        // is the host's next, which succeeds).
        EXPECT_EQ(Shown(), MessageBoxShown("Kodu towaru «Ą-1» nie da się zapisać literami programu: towar pominięto!") +
                               "\n" + Podsumowanie(1, 2) + "\n");
        EXPECT_FALSE(obiekt->Dokument.Niepelny) << "a code that can never be spelt would hold its file for ever";
    }
}

TEST_F(RecognitionTest, CodesThatAreNoHostCodesMakeNoGoods) {
    // Ř and Š have no host letter; a code cut to its 16 characters would
    // name the goods of its first 16.
    tables::WriteGoods(data_dir, 5, {tables::Goods(1, "1234567890123456"), tables::Goods(2, "A?")});
    // The warehouse holds "A?" and the first 16 digits of the long code. Had the replaced or the
    // cut text been sought, it would have matched one of them, and a price would go to the wrong
    // goods.
    NoweDo(5);
    Wybierz({5});
    Pozycje({"Linia:Kod{A\xD8}\n", "Linia:Kod{A\x8A}\n", "Linia:Kod{12345678901234567}\n", "Linia:Kod{A\xD8}\n"});
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(P(i).NrTowaru, 0) << i;
    EXPECT_EQ(tables::ReadGoods(data_dir, 5).size(), 2u) << "goods made under a lossy or cut code";
    auto lossy = [](const std::string& kod) {
        return MessageBoxShown("Kodu towaru «" + kod + "» nie da się zapisać literami programu: towar pominięto!") +
               "\n";
    };
    // The messages follow the order of the items, and the repeated code is reported again for its
    // second line. The document is still not incomplete, since another try could not succeed
    // either.
    EXPECT_EQ(Shown(),
              lossy("A?") + lossy("A?") +
                  MessageBoxShown("Kod towaru «1234567890123456» jest dłuższy niż 16 znaków: towar pominięto!") + "\n" +
                  lossy("A?") + Podsumowanie(0, 4) + "\n");
    EXPECT_FALSE(obiekt->Dokument.Niepelny);
}

// Eight lines make six goods: the three spellings of NOWY-1 become one, while items without a code
// are never merged, even with the same name. Warehouse 5 has its own NOWY-1 but is not selected,
// so that code still counts as new.
TEST_F(RecognitionTest, OneNewGoodsPerCode) {
    // Codes equal under the lookup's comparison name one goods; the file's
    // last line of a code makes it, as a price change would leave it.
    NoweDo(5);
    Pozycje({"Linia:Nazwa{pierwszy}Kod{NOWY-1}CenaSp{b1.00}\n", "Linia:Nazwa{inny}Kod{NOWY-2}CenaSp{b2.00}\n",
             "Linia:Nazwa{drugi}Kod{nowy-1}CenaSp{b3.00}\n", "Linia:Nazwa{ostatni}Kod{NOWY-1}CenaSp{b4.00}\n",
             "Linia:Nazwa{bez kodu}\n", "Linia:Nazwa{bez kodu}\n", "Linia:Nazwa{\xB9}Kod{\xB9-1}\n",
             "Linia:Nazwa{\xA5}Kod{\xA5-1}\n"});
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_NE(Transcript().find(Dodano(6)), std::string::npos) << Transcript();
    auto towary = tables::ReadGoods(data_dir, 5);
    ASSERT_EQ(towary.size(), 7u);
    // Reads names with the width of the code field too, which is enough for the short names used
    // here.
    auto tekst = [&](int i, int pole) { return glavro::RecordText(towary[i].data(), pole, sdk::k9::kCodeWidth); };
    // Ą and ą differ: only A-Z fold.
    const char* kody[] = {"NOWY-2", "NOWY-1", "", "", "\x86-1", "\x8F-1"};
    const char* nazwy[] = {"inny", "ostatni", "bez kodu", "bez kodu", "\x86", "\x8F"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tekst(1 + i, sdk::k9::kCode), kody[i]) << i;
        EXPECT_EQ(tekst(1 + i, sdk::k9::kName), nazwy[i]) << i;
    }
    // Record 2 is NOWY-1, made from the last of its lines, so its price is 4.00 and not 1.00 or
    // 3.00.
    EXPECT_EQ(glavro::RecordDouble(towary[2].data(), sdk::k9::kGross), 40000.0);
}

// The price file writes Ą as 0xA5 and the goods file as 0x8F, so the match succeeds only if the
// code is converted before the search.
TEST_F(RecognitionTest, PolishLettersOfACodeAreSoughtInTheHostsLetters) {
    tables::WriteGoods(data_dir, 3,
                       {tables::Goods(1,
                                      "\x8F"
                                      "-1")});  // Mazovia Ą
    Wybierz({3});
    NoweDo(5);
    Pozycje({"Linia:Kod{\xA5-1}\n", "Linia:Kod{\xB9-2}\n"});  // Windows-1250 Ą, ą
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(P(0).NrTowaru, 1);
    EXPECT_EQ(P(1).NrTowaru, 0);
    // The added goods are known to the next import of the same file.
    obiekt->WyczyscDokument();
    // Now warehouse 5 is searched as well. The item must be found there and not added a second
    // time, which shows that the code was stored in the same letters in which it is sought.
    Wybierz({5});
    Pozycje({"Linia:Kod{\xB9-2}\n"});
    testhost::Api().clear_transcript();
    obiekt->RozpoznajTowaryNaMag("ceny.txt");
    EXPECT_EQ(P(0).NrMagazynu, 5);
    EXPECT_EQ(Occurrences(Transcript(), "dodano"), 0);
}

}  // namespace
