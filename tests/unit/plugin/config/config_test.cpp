//===- config_test.cpp - The configuration record -------------------------===//
//
// The configuration record and its file VelmoranCenniki.cnf.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/KonfiguracjaCennikow.h"
#include "import/CImpVelmoranCen.h"
#include "unit/host_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kBrakOdczytu =
    MessageBoxShown("Nie można otworzyć pliku konfiguracynego do odczytu!\nOperacja niekompletna!");
const std::string kBladCzytania = MessageBoxShown("Błąd podczas czytania konfiguracji!\nOperacja niekompletna!");
const std::string kBrakZapisu = MessageBoxShown("Nie można otworzyć pliku konfiguracji do zapisu!");
const std::string kBladZapisu = MessageBoxShown("Błąd zapisu pliku konfiguracji!\nKonfiguracja nie została zapisana!");
const std::string kZaDlugi =
    MessageBoxShown("Domyślny katalog cenników jest dłuższy niż 100 znaków!\nKatalog nie został ustawiony!");
const std::string kNiepoprawny =
    MessageBoxShown("Katalog cenników w pliku konfiguracji jest nieprawidłowy!\nOperacja niekompletna!");
const std::string kNieznany =
    MessageBoxShown("Nie można ustalić domyślnego katalogu cenników!\nKatalog nie został ustawiony!");

// A record whose every byte differs from its neighbours.
std::string Wzor(std::size_t n, unsigned ziarno) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + ziarno) % 251 + 1);
    return s;
}

std::string Bajty(const KonfiguracjaCennikow& k) { return std::string(reinterpret_cast<const char*>(&k), sizeof k); }

// The record as a whole read leaves it: nazwaMagNowych ends at its last
// byte whatever the file holds there.
std::string Przeczytany(std::string bajty) {
    bajty[offsetof(KonfiguracjaCennikow, grupaNowych) - 1] = '\0';
    return bajty;
}

// The pattern with a usable directory at its start (as far as it reaches):
// the bytes after its NUL stay the pattern's.
std::string ZKatalogiem(std::string bajty) {
    const std::string katalog("C:\\ceny\\grudzie\xA4", 17);  // "ń" in Mazovia
    bajty.replace(0, std::min(bajty.size(), katalog.size()), katalog.substr(0, std::min(bajty.size(), katalog.size())));
    return bajty;
}

class ConfigTest : public HostTest {
protected:
    fs::path Plik() const { return data_dir / "VelmoranCenniki.cnf"; }
    // The files beside the configuration file whose names begin with its own.
    std::vector<std::string> ObokPliku() const {
        std::vector<std::string> nazwy;
        for (const auto& e : fs::directory_iterator(data_dir)) {
            std::u8string u = e.path().filename().u8string();
            std::string n(u.begin(), u.end());
            if (n != "VelmoranCenniki.cnf" && n.rfind("VelmoranCenniki.cnf", 0) == 0)
                nazwy.push_back(n);
        }
        return nazwy;
    }
    std::string DomyslnyKatalog() const {
        return std::string(testhost::Api().data_directory()) + "\\VelmoranCenniki\\";
    }
    // The command object with every configuration byte set, so that zeroing
    // and untouched bytes both show.
    void Zapelnij(CImpVelmoranCen& o, unsigned ziarno = 7) {
        std::string w = Wzor(sizeof o.Konfiguracja, ziarno);
        std::memcpy(&o.Konfiguracja, w.data(), w.size());
    }
};

TEST_F(ConfigTest, RecordLayoutIsPackedTo828Bytes) {
    // The record as the file holds it: each field at its offset, of its
    // size, one after another from 0 to 828.
    using Pole = std::pair<void*, std::size_t> (*)(KonfiguracjaCennikow&);
// A field's name, and where it lies in memory and how many bytes it takes.
#define POLE(pole) #pole, [](KonfiguracjaCennikow & k) { return std::pair<void*, std::size_t>(&k.pole, sizeof k.pole); }
    struct Przypadek {
        std::size_t przesuniecie, rozmiar;
        const char* nazwa;
        Pole pole;
    } przypadki[] = {
        {0, 101, POLE(katalog)},         {101, 2, POLE(dopiszNowe)},  {103, 2, POLE(magNowych)},
        {105, 17, POLE(nazwaMagNowych)}, {122, 2, POLE(grupaNowych)}, {124, 2, POLE(kategoriaNowych)},
        {126, 500, POLE(rezerwa)},       {626, 200, POLE(magazyny)},  {826, 2, POLE(rezerwaKoncowa)},
    };
#undef POLE
    EXPECT_EQ(sizeof(KonfiguracjaCennikow), 828u);
    std::size_t dalej = 0;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(p.przesuniecie, dalej) << "no gap before the field";
        dalej = p.przesuniecie + p.rozmiar;
        // Only the field's bytes set: they stand where the file has them.
        KonfiguracjaCennikow k{};
        auto [adres, rozmiar] = p.pole(k);
        EXPECT_EQ(rozmiar, p.rozmiar);
        std::memset(adres, 0xA5, rozmiar);
        const std::string b = Bajty(k);
        EXPECT_EQ(b.find('\xA5'), p.przesuniecie);
        EXPECT_EQ(b.rfind('\xA5'), p.przesuniecie + p.rozmiar - 1);
        EXPECT_EQ(std::count(b.begin(), b.end(), '\xA5'), static_cast<std::ptrdiff_t>(p.rozmiar));
    }
    EXPECT_EQ(dalej, 828u);
    // Two-byte fields little-endian; warehouse n's flag at 626 + 2n.
    KonfiguracjaCennikow k{};
    k.dopiszNowe = 0x0102;
    k.magNowych = 0x0304;
    k.grupaNowych = 0x0506;
    k.kategoriaNowych = 0x0708;
    for (int n = 0; n < 100; ++n)
        k.magazyny[n] = static_cast<std::int16_t>(0x0100 + n);
    const std::string b = Bajty(k);
    EXPECT_EQ(b.substr(101, 4), "\x02\x01\x04\x03");
    EXPECT_EQ(b.substr(122, 4), "\x06\x05\x08\x07");
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(b.substr(626 + 2 * n, 2), std::string({static_cast<char>(n), '\x01'})) << "warehouse " << n;
}

TEST_F(ConfigTest, MissingFileGivesAnEmptyRecord) {
    CImpVelmoranCen o;
    Zapelnij(o);
    EXPECT_EQ(o.WczytajKonfiguracje(), 1);
    EXPECT_EQ(Bajty(o.Konfiguracja), std::string(828, '\0'));
    EXPECT_EQ(Occurrences(Transcript(), kBrakOdczytu), 1) << Transcript();
    EXPECT_FALSE(fs::exists(Plik())) << "a read must not create the file";
}

TEST_F(ConfigTest, FileLengthsAroundTheRecord) {
    struct Case {
        std::size_t dlugosc;
        int wynik;
    } cases[] = {{828, 0}, {900, 0}, {827, 1}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("file of " + std::to_string(c.dlugosc) + " bytes");
        testhost::Api().clear_transcript();
        fs::remove_all(data_dir / "VelmoranCenniki");
        const std::string zawartosc = ZKatalogiem(Wzor(c.dlugosc, 3));
        testpaths::WriteFile(Plik(), zawartosc);
        CImpVelmoranCen o;
        Zapelnij(o, 11);
        EXPECT_EQ(o.WczytajKonfiguracje(), c.wynik);
        if (c.wynik == 0) {
            EXPECT_EQ(Bajty(o.Konfiguracja), Przeczytany(zawartosc.substr(0, 828)));
            EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
        } else {
            // Zero but for the default directory, which now exists.
            std::string oczekiwane(828, '\0');
            std::string katalog = DomyslnyKatalog();
            ASSERT_LE(katalog.size(), 100u);
            oczekiwane.replace(0, katalog.size(), katalog);
            EXPECT_EQ(Bajty(o.Konfiguracja), oczekiwane);
            EXPECT_TRUE(fs::is_directory(data_dir / "VelmoranCenniki"));
            EXPECT_EQ(Occurrences(Transcript(), kBladCzytania), 1) << Transcript();
        }
        EXPECT_EQ(testpaths::ReadFile(Plik()), zawartosc) << "reading changed the file";
    }
}

// A text with its NUL, as a file holds it.
template <std::size_t N>
std::string Z(const char (&tekst)[N]) {
    return std::string(tekst, N);
}

// katalog as the file holds it: a directory is taken as it is; a text that
// is cut, holds control bytes or characters no directory name may hold is
// refused (1, its message), the default takes its place and every other
// byte stays as read.
TEST_F(ConfigTest, DirectoryOfTheFileIsCheckedBeforeUse) {
    std::string losowy(101, '\0');
    unsigned ziarno = 20261218;
    for (char& b : losowy) {
        ziarno = ziarno * 1103515245u + 12345u;
        b = static_cast<char>((ziarno >> 16) & 0xFF);
    }
    struct Case {
        const char* nazwa;
        std::string katalog;  // the first bytes of the file
        int wynik;
    } cases[] = {
        {"relative", Z("ceny"), 0},
        {"drive", Z("C:\\ceny\\"), 0},
        {"network", Z("\\\\serwer\\ceny"), 0},
        {"Polish letters and blanks", Z("ceny g\x91\x9E"), 0},
        {"100 characters", std::string(100, 'k') + std::string(1, '\0'), 0},
        {"101 characters, cut", std::string(101, 'k'), 1},
        {"control byte", Z("ce\x07ny"), 1},
        {"line break", Z("ceny\r\n"), 1},
        {"DEL", Z("ceny\x7F"), 1},
        {"asterisk", Z("ceny*"), 1},
        {"question mark", Z("\\\\?\\C:\\ceny"), 1},
        {"bar", Z("ceny|x"), 1},
        {"angle bracket", Z("<ceny>"), 1},
        {"quote", Z("\"ceny\""), 1},
        {"stream of a file", Z("ceny:strumien"), 1},
        {"colon after a digit", Z("1:\\ceny"), 1},
        {"random bytes", losowy, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nazwa);
        testhost::Api().clear_transcript();
        fs::remove_all(data_dir / "VelmoranCenniki");
        std::string zawartosc = Wzor(828, 4);
        zawartosc.replace(0, c.katalog.size(), c.katalog);
        testpaths::WriteFile(Plik(), zawartosc);
        CImpVelmoranCen o;
        Zapelnij(o, 11);
        EXPECT_EQ(o.WczytajKonfiguracje(), c.wynik);
        std::string oczekiwane = Przeczytany(zawartosc);
        if (c.wynik == 0) {
            EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
        } else {
            std::string katalog = DomyslnyKatalog();
            ASSERT_LE(katalog.size(), 100u);
            oczekiwane.replace(0, 101, katalog + std::string(101 - katalog.size(), '\0'));
            EXPECT_EQ(Occurrences(Transcript(), kNiepoprawny), 1) << Transcript();
            EXPECT_EQ(Transcript().find("[message box", Transcript().find(kNiepoprawny) + 1), std::string::npos)
                << "one message only:\n"
                << Transcript();
            // Offered, not made: a refused import leaves no directory behind.
            EXPECT_FALSE(fs::exists(data_dir / "VelmoranCenniki"));
        }
        EXPECT_EQ(Bajty(o.Konfiguracja), oczekiwane);
        EXPECT_EQ(testpaths::ReadFile(Plik()), zawartosc) << "reading changed the file";
    }
}

TEST_F(ConfigTest, WriteThenReadKeepsEveryByte) {
    CImpVelmoranCen zapis;
    Zapelnij(zapis, 5);
    std::string wzor = ZKatalogiem(Bajty(zapis.Konfiguracja));
    std::memcpy(&zapis.Konfiguracja, wzor.data(), wzor.size());
    zapis.Konfiguracja.magazyny[3] = 5;
    zapis.Konfiguracja.rezerwaKoncowa[0] = '\xFE';
    zapis.Konfiguracja.rezerwaKoncowa[1] = '\x00';
    const std::string bajty = Bajty(zapis.Konfiguracja);
    testpaths::WriteFile(Plik(), std::string(2000, 'x'));  // a longer file is replaced whole
    EXPECT_EQ(zapis.ZapiszKonfiguracje(), 1);
    EXPECT_EQ(testpaths::ReadFile(Plik()), bajty);
    EXPECT_EQ(Bajty(zapis.Konfiguracja), bajty) << "writing changed the record";

    CImpVelmoranCen odczyt;
    EXPECT_EQ(odczyt.WczytajKonfiguracje(), 0);
    EXPECT_EQ(Bajty(odczyt.Konfiguracja), Przeczytany(bajty));
    EXPECT_EQ(odczyt.Konfiguracja.magazyny[3], 5);
    EXPECT_EQ(odczyt.Konfiguracja.rezerwaKoncowa[0], 0xFE);
    EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
}

// A save that fails anywhere is said, and the file stays as it was, with
// nothing left beside it.
TEST_F(ConfigTest, FailedWriteIsReportedAsNotSaved) {
    struct Case {
        const char* awaria;
        const std::string& komunikat;
    } cases[] = {
        {"fopen_share", kBrakZapisu},        {"file_holder_release", kBrakZapisu},
        {"file_holder_create", kBrakZapisu}, {"file_write", kBladZapisu},
        {"file_close", kBladZapisu},         {"disk_flush", kBladZapisu},  // a full disk at the close
    };
    const std::string stary = Wzor(828, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awaria);
        testpaths::WriteFile(Plik(), stary);
        testhost::Api().clear_failures();
        testhost::Api().clear_transcript();
        Fail(c.awaria);
        CImpVelmoranCen o;
        Zapelnij(o, 9);
        const std::string przed = Bajty(o.Konfiguracja);
        EXPECT_EQ(o.ZapiszKonfiguracje(), 0);
        EXPECT_EQ(Occurrences(Transcript(), c.komunikat), 1) << Transcript();
        EXPECT_EQ(Transcript().find("[message box", Transcript().find(c.komunikat) + 1), std::string::npos)
            << "one message only:\n"
            << Transcript();
        EXPECT_EQ(Bajty(o.Konfiguracja), przed);
        EXPECT_EQ(testpaths::ReadFile(Plik()), stary);
        EXPECT_EQ(ObokPliku(), std::vector<std::string>{}) << "the unfinished file was left";
    }
}

// Written by its bare name, where the read finds it: also on a host that
// cannot say its data directory.
TEST_F(ConfigTest, SavedFileIsReadBackByItsBareName) {
    testpaths::WriteFile(Plik(), Wzor(828, 1));
    Fail("data_directory:1:100");
    CImpVelmoranCen zapis;
    Zapelnij(zapis, 3);
    std::memcpy(zapis.Konfiguracja.katalog, "ceny", 5);
    EXPECT_EQ(zapis.ZapiszKonfiguracje(), 1);
    CImpVelmoranCen odczyt;
    EXPECT_EQ(odczyt.WczytajKonfiguracje(), 0);
    testhost::Api().clear_failures();
    EXPECT_EQ(Bajty(odczyt.Konfiguracja), Przeczytany(Bajty(zapis.Konfiguracja)));
    EXPECT_EQ(testpaths::ReadFile(Plik()), Bajty(zapis.Konfiguracja));
    EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
    EXPECT_EQ(ObokPliku(), std::vector<std::string>{});
}

TEST_F(ConfigTest, FailedReadServices) {
    struct Case {
        const char* awaria;
        const std::string& komunikat;
    } cases[] = {
        {"fopen_share", kBrakOdczytu},
        {"file_read", kBladCzytania},
    };
    testpaths::WriteFile(Plik(), Wzor(828, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awaria);
        testhost::Api().clear_failures();
        testhost::Api().clear_transcript();
        Fail(c.awaria);
        CImpVelmoranCen o;
        Zapelnij(o);
        EXPECT_EQ(o.WczytajKonfiguracje(), 1);
        EXPECT_EQ(Occurrences(Transcript(), c.komunikat), 1) << Transcript();
        EXPECT_EQ(Bajty(o.Konfiguracja).substr(101), std::string(727, '\0'));
    }
}

// The default directory against the 100 characters of katalog: the data
// directory is made as long as each case needs.
TEST_F(ConfigTest, DefaultDirectoryThatDoesNotFitIsRefused) {
    const std::size_t bazowa = std::strlen(testhost::Api().data_directory());
    const std::size_t dopisek = std::strlen("\\VelmoranCenniki\\");
    for (std::size_t dlugosc : {std::size_t{100}, std::size_t{101}, std::size_t{240}}) {
        SCOPED_TRACE("default of " + std::to_string(dlugosc) + " characters");
        ASSERT_GT(dlugosc, bazowa + dopisek + 1);
        fs::path dluga = data_dir / std::string(dlugosc - bazowa - dopisek - 1, 'k');
        fs::create_directories(dluga);
        ASSERT_EQ(testhost::Api().start(dluga.string().c_str()), nullptr);
        testhost::Api().set("quiet", "1");
        ASSERT_EQ(DomyslnyKatalog().size(), dlugosc);

        CImpVelmoranCen o;
        Zapelnij(o, 13);
        o.Konfiguracja.katalog[0] = '\0';
        const std::string przed = Bajty(o.Konfiguracja);
        int wynik = o.UstawDomyslnyKatalog();
        if (dlugosc <= 100) {
            EXPECT_EQ(wynik, 0);
            EXPECT_EQ(std::string(o.Konfiguracja.katalog), DomyslnyKatalog());
            EXPECT_TRUE(fs::is_directory(dluga / "VelmoranCenniki"));
        } else {
            EXPECT_EQ(wynik, 1);
            EXPECT_EQ(Occurrences(Transcript(), kZaDlugi), 1) << Transcript();
            EXPECT_EQ(Bajty(o.Konfiguracja), przed);
            EXPECT_FALSE(fs::exists(dluga / "VelmoranCenniki"));
        }
        EXPECT_EQ(Bajty(o.Konfiguracja).substr(101), przed.substr(101));
    }
}

TEST_F(ConfigTest, ShortFileWithTooLongDefaultLeavesAnEmptyRecord) {
    fs::path dluga = data_dir / std::string(120, 'd');
    fs::create_directories(dluga);
    ASSERT_EQ(testhost::Api().start(dluga.string().c_str()), nullptr);
    testhost::Api().set("quiet", "1");
    testpaths::WriteFile(dluga / "VelmoranCenniki.cnf", "krotki");
    CImpVelmoranCen o;
    EXPECT_EQ(o.WczytajKonfiguracje(), 1);
    EXPECT_EQ(Bajty(o.Konfiguracja), std::string(828, '\0'));
    EXPECT_EQ(Occurrences(Transcript(), kBladCzytania), 1) << Transcript();
    EXPECT_EQ(Occurrences(Transcript(), kZaDlugi), 1) << Transcript();
}

TEST_F(ConfigTest, DefaultDirectoryWhenHostServicesFail) {
    {
        // No data directory: the default is the bare subdirectory.
        Fail("data_directory");
        CImpVelmoranCen o;
        Zapelnij(o);
        o.Konfiguracja.katalog[0] = '\0';
        EXPECT_EQ(o.UstawDomyslnyKatalog(), 0);
        EXPECT_STREQ(o.Konfiguracja.katalog, "VelmoranCenniki\\");
    }
    {
        // No appending: refused, rather than taking the data directory itself.
        testhost::Api().clear_failures();
        testhost::Api().clear_transcript();
        Fail("path_append");
        CImpVelmoranCen o;
        Zapelnij(o);
        o.Konfiguracja.katalog[0] = '\0';
        const std::string przed = Bajty(o.Konfiguracja);
        EXPECT_EQ(o.UstawDomyslnyKatalog(), 1);
        EXPECT_EQ(Bajty(o.Konfiguracja), przed);
        EXPECT_EQ(Occurrences(Transcript(), kNieznany), 1) << Transcript();
    }
}

}  // namespace
