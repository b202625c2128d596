//===- code_filter_test.cpp - The filter of an index's texts --------------===//
//
// The bit filter of a warehouse index: it rules out only codes that the
// index's walk cannot find, whatever their letter case, and most of those.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "recognition/FiltrKodow.h"
#include "recognition/IndeksMagazynu.h"
#include "unit/host_fixture.h"

namespace {

// Few symbols, both cases and bytes above ASCII: equal texts under the
// comparison come often and are spelt differently.
std::string LosowyTekst(std::mt19937& los, int najdluzszy) {
    static const char kZnaki[] = "AaBbZz-1\xA5\xB9";
    std::string t;
    int n = 1 + static_cast<int>(los() % static_cast<unsigned>(najdluzszy));
    for (int i = 0; i < n; ++i)
        t += kZnaki[los() % 10];
    return t;
}

// The same text under the comparison: A-Z and a-z swapped at random.
std::string InnaWielkosc(std::mt19937& los, std::string t) {
    for (char& c : t)
        if (los() % 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            c = static_cast<char>(c ^ 0x20);
    return t;
}

class CodeFilterTest : public HostTest {
protected:
    // An index of the texts, sorted as a build sorts it.
    void Indeks(const std::vector<std::string>& teksty) {
        wpisy_.assign(teksty.size(), WpisIndeksu{});
        wskazniki_.clear();
        for (std::size_t i = 0; i < teksty.size(); ++i) {
            std::strcpy(wpisy_[i].Tekst, teksty[i].c_str());
            wpisy_[i].NrTowaru = static_cast<std::int16_t>(i + 1);
            wskazniki_.push_back(&wpisy_[i]);
        }
        if (wskazniki_.size() > 1)
            std::qsort(wskazniki_.data(), wskazniki_.size(), sizeof(WpisIndeksu*), PorownajWpisy);
        indeks_ = IndeksMagazynu{static_cast<std::int32_t>(wskazniki_.size()),
                                 static_cast<std::int32_t>(wskazniki_.size()), wskazniki_.data(), nullptr};
    }
    // Whether the index's walk finds the code, held as a lookup holds it.
    bool Znajduje(const std::string& kod) const {
        char szukany[kCzytanyTekst] = {};
        std::memcpy(szukany, kod.data(), std::min(kod.size(), sizeof szukany - 1));
        return SzukajSlowami(szukany, indeks_) >= 0;
    }
    std::vector<WpisIndeksu> wpisy_;
    std::vector<WpisIndeksu*> wskazniki_;
    IndeksMagazynu indeks_{};
};

TEST_F(CodeFilterTest, RulesOutOnlyCodesTheWalkCannotFindAndMostOfThose) {
    std::mt19937 los(7);
    for (int n : {1, 2, 7, 300, 5000, 40000}) {
        SCOPED_TRACE("entries " + std::to_string(n));
        std::vector<std::string> teksty;
        for (int i = 0; i < n; ++i)
            teksty.push_back(i % 50 == 0 ? std::string(velmoran::kDlugoscTekstuWpisu, 'Q') : LosowyTekst(los, 12));
        Indeks(teksty);
        FiltrKodow filtr = kBezFiltru;
        ASSERT_TRUE(ZbudujFiltr(filtr, indeks_));
        int nieobecnych = 0, odrzuconych = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::string kod = i % 2 ? InnaWielkosc(los, teksty[los() % teksty.size()]) : LosowyTekst(los, 16);
            const bool moze = MozeBycW(filtr, SkrotKodu(kod.c_str(), kod.size() + 1));
            const bool znajduje = Znajduje(kod);
            ASSERT_TRUE(moze || !znajduje) << "\"" << kod << "\" ruled out, found by the walk";
            if (!znajduje) {
                ++nieobecnych;
                odrzuconych += moze ? 0 : 1;
            }
        }
        // Two bits of sixteen an entry leave about one in seventy through.
        if (nieobecnych > 1000) {
            EXPECT_GT(odrzuconych, nieobecnych * 9 / 10) << odrzuconych << " of " << nieobecnych;
        }
        ZwolnijFiltr(filtr);
        EXPECT_EQ(filtr.Bity, nullptr);
    }
}

TEST_F(CodeFilterTest, HashesTheTextAsTheComparisonReadsIt) {
    struct Przypadek {
        const char* a;
        std::size_t na;
        const char* b;
        std::size_t nb;
        bool rowne;
    } const kPrzypadki[] = {
        {"EAN-1", 6, "ean-1", 6, true},
        {"Ab\0xyz", 6, "aB", 3, true},     // nothing after the NUL
        {"ABCDEFGH", 4, "abcd", 5, true},  // no further than the bound
        {"\xA5"
         "b",
         3,
         "\xB9"
         "b",
         3, false},  // only A-Z fold
        {"ab", 3, "ab ", 4, false},
        {"@[", 3, "`{", 3, false},  // the neighbours of A-Z
    };
    for (const Przypadek& p : kPrzypadki)
        EXPECT_EQ(SkrotKodu(p.a, p.na) == SkrotKodu(p.b, p.nb), p.rowne) << p.a << " / " << p.b;
}

TEST_F(CodeFilterTest, WithoutMemoryThereIsNoFilterAndEveryCodeMayBeHeld) {
    Indeks({"JEDEN", "DWA"});
    FiltrKodow filtr = kBezFiltru;
    Fail("mem_alloc:1");
    EXPECT_FALSE(ZbudujFiltr(filtr, indeks_));
    testhost::Api().clear_failures();
    EXPECT_EQ(filtr.Bity, nullptr);
    EXPECT_TRUE(MozeBycW(filtr, SkrotKodu("TRZY", 5)));
    // An empty index holds no text: its filter rules out everything.
    WpisIndeksu* zaden = nullptr;
    IndeksMagazynu pusty{0, 1, &zaden, nullptr};
    ASSERT_TRUE(ZbudujFiltr(filtr, pusty));
    EXPECT_FALSE(MozeBycW(filtr, SkrotKodu("TRZY", 5)));
    ZwolnijFiltr(filtr);
}

}  // namespace
