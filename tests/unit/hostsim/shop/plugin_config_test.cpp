//===- plugin_config_test.cpp - The host's view of the configuration ------===//
//
// The host's view of the plug-in's configuration (config show, config set,
// the input directory): its own column list held against the plug-in's
// record, every field by name, every byte not named kept, a refusal writing
// nothing.
//
//===----------------------------------------------------------------------===//
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/KonfiguracjaCennikow.h"
#include "hostsim/shop/plugin_config.h"
#include "unit/host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every byte differs from its neighbours and none is 0.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    // The remainder runs from 0 to 250 and the added 1 lifts it to 1 to 251. The first bytes are
    // 12, 49 and 86, and the row repeats after 251 bytes. A cleared or shifted byte therefore
    // shows in a comparison.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + 11) % 251 + 1);
    return s;
}

// Copies the record as it lies in memory, with its length given, because the text would otherwise
// end at the first NUL.
std::string Bytes(const KonfiguracjaCennikow& k) { return std::string(reinterpret_cast<const char*>(&k), sizeof k); }

// The tests write the configuration file as raw bytes and reach the host through its control
// interface. No warehouses are defined in this fixture, so numbers such as 999 pass on their range
// alone; PluginConfigInShop adds the check against the shop.
class PluginConfig : public HostTest {
protected:
    fs::path File() const { return data_dir / glavro::kConfigFile; }
    std::string Read() const { return testpaths::ReadFile(File()); }
    void Write(const std::string& bytes) { testpaths::WriteFile(File(), bytes); }
    // config set; nullptr or the reason.
    const char* SetFields(const std::vector<std::string>& assignments) {
        // Holds pointers into the assignments, which must outlive the call below. An empty list is
        // passed on with the count 0.
        std::vector<const char*> list;
        for (const std::string& a : assignments)
            list.push_back(a.c_str());
        return testhost::Api().config_set(static_cast<int>(list.size()), list.data());
    }
    // A config set refused for reason, on an existing file and where there
    // is none yet: the file stays as it was, or is not made.
    void ExpectRefused(const std::vector<std::string>& assignments, const char* reason) {
        for (bool existing : {true, false}) {
            // Removed in both rounds, so the second one starts without the file that the first one
            // wrote.
            fs::remove(File());
            if (existing)
                Write(Pattern(glavro::kConfigSize));
            const char* r = SetFields(assignments);
            // Has to stop the helper, as the next line builds a string from the pointer.
            ASSERT_NE(r, nullptr) << reason;
            // Looks for the reason within the answer, so a case may give just the part that
            // matters.
            EXPECT_NE(std::string(r).find(reason), std::string::npos) << r;
            if (existing)
                EXPECT_EQ(Read(), Pattern(glavro::kConfigSize)) << reason;
            else
                EXPECT_FALSE(fs::exists(File())) << reason;
        }
    }
    std::string Show(int& ok) { return testhost::Api().config_show(&ok); }
    // Without dir the host is asked about the shop it runs on, with dir about the shop in that
    // directory.
    std::string Input(int& ok, const char* dir = nullptr) { return testhost::Api().input_directory(dir, &ok); }
};

TEST_F(PluginConfig, ColumnListMatchesThePluginsRecord) {
    struct Field {
        const char* name;
        std::size_t offset, size;
    } fields[] = {
        {"katalog", offsetof(KonfiguracjaCennikow, katalog), sizeof KonfiguracjaCennikow::katalog},
        {"dopiszNowe", offsetof(KonfiguracjaCennikow, dopiszNowe), sizeof KonfiguracjaCennikow::dopiszNowe},
        {"magNowych", offsetof(KonfiguracjaCennikow, magNowych), sizeof KonfiguracjaCennikow::magNowych},
        {"nazwaMagNowych", offsetof(KonfiguracjaCennikow, nazwaMagNowych), sizeof KonfiguracjaCennikow::nazwaMagNowych},
        {"grupaNowych", offsetof(KonfiguracjaCennikow, grupaNowych), sizeof KonfiguracjaCennikow::grupaNowych},
        {"kategoriaNowych", offsetof(KonfiguracjaCennikow, kategoriaNowych),
         sizeof KonfiguracjaCennikow::kategoriaNowych},
        {"magazyny", offsetof(KonfiguracjaCennikow, magazyny), sizeof KonfiguracjaCennikow::magazyny},
    };
    EXPECT_EQ(glavro::kConfigSize, static_cast<int>(sizeof(KonfiguracjaCennikow)));
    EXPECT_STREQ(glavro::kConfigFile, velmoran::kPlikKonfiguracji);
    // Checked before the loop, which uses one index for both lists; their order must therefore be
    // the same too.
    ASSERT_EQ(std::size(glavro::kConfigFields), std::size(fields));
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const glavro::ConfigField& f = glavro::kConfigFields[i];
        EXPECT_STREQ(f.name, fields[i].name);
        EXPECT_EQ(static_cast<std::size_t>(f.offset), fields[i].offset) << f.name;
        EXPECT_EQ(static_cast<std::size_t>(f.width), fields[i].size) << f.name;
    }
    // The last field is the row of warehouse flags. Its bounds are warehouse numbers, not values
    // of a flag, so their span must give the number of flags: 0 to 99 for 100.
    const glavro::ConfigField& flags = glavro::kConfigFields[std::size(fields) - 1];
    EXPECT_EQ(flags.max - flags.min + 1, velmoran::kLiczbaMagazynow);
}

TEST_F(PluginConfig, ShowNamesEveryField) {
    KonfiguracjaCennikow k{};
    std::strcpy(k.katalog,
                "C:\\ceny\\\x92\xA2"
                "d\xA6");  // ...\łódź in Mazovia
    k.dopiszNowe = 1;
    k.magNowych = 12;
    std::strcpy(k.nazwaMagNowych, "Sklep\tA");
    k.grupaNowych = 3;
    // Showing a value does not test its range: -4 is printed as stored, although config set
    // refuses a negative number here.
    k.kategoriaNowych = -4;
    k.magazyny[1] = 1;
    k.magazyny[2] = 5;  // any nonzero flag is set
    k.magazyny[99] = -1;
    Write(Bytes(k));
    int ok = 0;
    // The flags come out as the numbers of the warehouses that are set, in rising order. Texts are
    // turned from the host's letters into UTF-8, with the tab escaped.
    EXPECT_EQ(Show(ok),
              "katalog=C:\\ceny\\łódź\n"
              "dopiszNowe=1\n"
              "magNowych=12\n"
              "nazwaMagNowych=Sklep\\x09A\n"
              "grupaNowych=3\n"
              "kategoriaNowych=-4\n"
              "magazyny=1,2,99\n");
    EXPECT_EQ(ok, 1);
}

TEST_F(PluginConfig, ShowReadsTextsWithoutTheirNulUpToTheFieldsLastByte) {
    std::string bytes = Pattern(glavro::kConfigSize);
    // With no NUL anywhere, a reader that looked for one would run on into the next field. The
    // last byte of a text field is not shown: 100 of the 101 bytes of katalog and 16 of the 17 of
    // nazwaMagNowych.
    for (char& c : bytes)
        c = 'k';
    Write(bytes);
    int ok = 0;
    std::string shown = Show(ok);
    EXPECT_EQ(ok, 1);
    EXPECT_NE(shown.find("katalog=" + std::string(100, 'k') + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("nazwaMagNowych=" + std::string(16, 'k') + "\n"), std::string::npos) << shown;
}

TEST_F(PluginConfig, SetWritesTheNamedFieldsAndKeepsEveryOtherByte) {
    // A file longer than the record: the plug-in reads its first 828 bytes,
    // the rest is kept too.
    const std::string before = Pattern(glavro::kConfigSize + 72);
    Write(before);
    // All seven fields in one command, in another order than the record's, so a value must find
    // its place by name.
    ASSERT_EQ(SetFields({"katalog=ceny", "magazyny=1,2", "dopiszNowe=1", "magNowych=1", "grupaNowych=3",
                         "kategoriaNowych=4", "nazwaMagNowych=Łódź"}),
              nullptr);
    std::string after = Read();
    ASSERT_EQ(after.size(), before.size());
    KonfiguracjaCennikow k;
    std::memcpy(&k, after.data(), sizeof k);
    EXPECT_EQ(std::string(k.katalog, 5), std::string("ceny\0", 5));
    EXPECT_EQ(std::string(k.katalog + 5, 96), std::string(96, '\0')) << "the rest of a named text is cleared";
    EXPECT_EQ(std::string(k.nazwaMagNowych, 17), std::string("\x9C\xA2"
                                                             "d\xA6",
                                                             4) +
                                                     std::string(13, '\0'));
    EXPECT_EQ(k.dopiszNowe, 1);
    EXPECT_EQ(k.magNowych, 1);
    EXPECT_EQ(k.grupaNowych, 3);
    EXPECT_EQ(k.kategoriaNowych, 4);
    // The list replaces the flags as a whole: those not named become 0, although the pattern had
    // left them nonzero.
    for (int w = 0; w < velmoran::kLiczbaMagazynow; ++w)
        EXPECT_EQ(k.magazyny[w], w == 1 || w == 2 ? 1 : 0) << w;
    EXPECT_EQ(after.substr(126, 500), before.substr(126, 500)) << "rezerwa";
    // The flags end at byte 825, so this covers bytes 826 and 827 of the record and the 72 that
    // follow it.
    EXPECT_EQ(after.substr(826), before.substr(826)) << "the last bytes and the tail";
}

TEST_F(PluginConfig, SetOfOneFieldChangesOnlyItsBytes) {
    // Numbers are stored as two bytes, the low one first: 32767 is FF 7F, and 0999 is read as
    // decimal 999, E7 03. A flag also takes two bytes, so warehouse 99 lies at 626 + 198 = 824. A
    // warehouse named twice in one list is accepted.
    struct Case {
        std::string assignment;
        int offset;
        std::string bytes;
    } cases[] = {
        {"grupaNowych=32767", 122, "\xFF\x7F"},
        {"magNowych=0999", 103, "\xE7\x03"},
        {"dopiszNowe=0", 101, std::string(2, '\0')},
        {"katalog=", 0, std::string(101, '\0')},
        {"katalog=" + std::string(100, 'x'), 0, std::string(100, 'x') + std::string(1, '\0')},
        {"magazyny=", 626, std::string(200, '\0')},
        {"magazyny=0,99,0", 626, "\x01" + std::string(197, '\0') + "\x01" + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        const std::string before = Pattern(glavro::kConfigSize);
        Write(before);
        ASSERT_EQ(SetFields({c.assignment}), nullptr) << c.assignment;
        std::string expected = before;
        // Overlays the changed bytes on the old file, so the comparison covers the named field and
        // all bytes around it at once.
        expected.replace(static_cast<std::size_t>(c.offset), c.bytes.size(), c.bytes);
        EXPECT_EQ(Read(), expected) << c.assignment;
    }
}

// The assignments of a command stand or fall together: in "grupaNowych=3" with "magNowych=x" the
// first is valid, yet the file stays as it was. A number too large for any integer type is refused
// by the same rule as one just past the limit.
TEST_F(PluginConfig, AValueThatDoesNotFitRefusesTheCommandAndWritesNothing) {
    struct Case {
        std::vector<std::string> assignments;
        const char* reason;
    } cases[] = {
        {{"katalog=" + std::string(101, 'x')}, "katalog takes at most 100 characters, not 101"},
        {{"katalog=C:\\ceny€"}, "lack"},
        {{"katalog=a\tb"}, "control character"},
        {{"nazwaMagNowych=" + std::string(17, 'n')}, "nazwaMagNowych takes at most 16 characters"},
        {{"dopiszNowe=2"}, "dopiszNowe needs a number from 0 to 1, not '2'"},
        {{"magNowych=1000"}, "magNowych needs a number from 0 to 999"},
        {{"grupaNowych=32768"}, "grupaNowych needs a number from 0 to 32767"},
        {{"kategoriaNowych=-1"}, "kategoriaNowych needs a number"},
        {{"grupaNowych= 3"}, "grupaNowych needs a number"},
        {{"grupaNowych=99999999999999999999"}, "grupaNowych needs a number"},
        {{"magazyny=100"}, "magazyny needs warehouse numbers from 0 to 99"},
        {{"magazyny=1,,2"}, "magazyny needs warehouse numbers"},
        {{"magazyny=1,"}, "magazyny needs warehouse numbers"},
        {{"magazyny=1 2"}, "magazyny needs warehouse numbers"},
        {{"kolor=1"}, "config set needs NAME=VALUE with a NAME of katalog, dopiszNowe"},
        {{"katalog"}, "not 'katalog'"},
        {{"grupaNowych=3", "grupaNowych=4"}, "config set names grupaNowych twice"},
        {{"grupaNowych=3", "magNowych=x"}, "magNowych needs a number"},
        {{}, "config set needs at least one NAME=VALUE"},
    };
    for (const Case& c : cases)
        ExpectRefused(c.assignments, c.reason);
    for (const auto& e : fs::directory_iterator(data_dir))
        EXPECT_NE(e.path().extension(), ".tmp") << "a refused command leaves no temporary file";
}

TEST_F(PluginConfig, ANewFileStartsAllZero) {
    ASSERT_EQ(SetFields({"magazyny=3"}), nullptr);
    std::string expected(static_cast<std::size_t>(glavro::kConfigSize), '\0');
    // Warehouse 3 has its flag 3 times 2 bytes into the row, and the 1 lies in its low byte.
    expected[626 + 6] = 1;
    EXPECT_EQ(Read(), expected);
}

TEST_F(PluginConfig, AShortOrMissingFileIsNotShownAndAShortOneNotWritten) {
    int ok = 1;
    std::string missing = Show(ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(missing.find("there is no VelmoranCenniki.cnf"), std::string::npos) << missing;

    // Six bytes are no record. The host neither shows them as one nor fills the file up on a set,
    // so the bytes are still there at the end.
    Write("krotki");
    std::string shown = Show(ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(shown.find("VelmoranCenniki.cnf holds 6 bytes, fewer than the 828 of the record"), std::string::npos)
        << shown;
    const char* r = SetFields({"grupaNowych=1"});
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::string(r).find("holds 6 bytes"), std::string::npos) << r;
    EXPECT_EQ(Read(), "krotki");
}

TEST_F(PluginConfig, AFailedWriteKeepsTheOldFile) {
    const std::string before = Pattern(glavro::kConfigSize);
    Write(before);
    // The temporary file cannot be made where a directory of its name stands.
    fs::create_directory(data_dir / (std::string(glavro::kConfigFile) + ".tmp"));
    const char* r = SetFields({"grupaNowych=1"});
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::string(r).find("cannot be written"), std::string::npos) << r;
    EXPECT_EQ(Read(), before);
}

// A relative katalog is joined to the data directory, while one with a drive or a leading
// backslash stands as it is. Slashes become backslashes, a backslash at the end is kept, and an
// empty katalog gives the default directory.
TEST_F(PluginConfig, InputDirectoryIsResolvedAsTheHostResolvesThePluginsPaths) {
    const std::string dir = testhost::Api().data_directory();
    struct Case {
        std::string katalog;  // in host letters
        std::string directory;
    } cases[] = {
        {"ceny", dir + "\\ceny"},
        {"ceny\\", dir + "\\ceny\\"},
        {"ceny/nowe", dir + "\\ceny\\nowe"},
        {"C:\\handel\\ceny", "C:\\handel\\ceny"},
        {"\\handel\\ceny", "\\handel\\ceny"},
        {"C:\\\x92\xA2"
         "d\xA6",
         "C:\\łódź"},
        {"", dir + "\\" + glavro::kDefaultInputDirectory},
    };
    for (const Case& c : cases) {
        KonfiguracjaCennikow k{};
        // Copies no NUL; the zeroed record supplies it, so a case must stay shorter than the 101
        // bytes of the field.
        std::memcpy(k.katalog, c.katalog.data(), c.katalog.size());
        Write(Bytes(k));
        int ok = 0;
        EXPECT_EQ(Input(ok), c.directory) << c.katalog;
        EXPECT_EQ(ok, 1);
        // The same for the shop named by its directory, as a dry run asks before the host runs on it.
        EXPECT_EQ(Input(ok, dir.c_str()), c.directory) << c.katalog;
    }
    // What the plug-in refuses names no input directory: a katalog without
    // its NUL (cut, it would name another one) or with a character no
    // directory name may hold.
    struct Refused {
        std::string katalog;
        const char* why;
    } refused[] = {
        {std::string(static_cast<std::size_t>(glavro::kConfigSize), 'k'), "is not ended within its 101 bytes"},
        {"ce\x07ny", "holds \\x07, which no directory name may hold"},
        {"ceny*", "holds *, which"},
        {"ceny:x", "holds :, which"},
        {"1:\\ceny", "holds :, which"},
    };
    int ok = 0;
    for (const Refused& r : refused) {
        std::string record = r.katalog;
        // Fills the short names up with zeros to a full record. The first case already has that
        // length and stays without a NUL. A colon is accepted after a drive letter, but not after
        // a digit or further on.
        record.resize(static_cast<std::size_t>(glavro::kConfigSize), '\0');
        Write(record);
        std::string why = Input(ok);
        EXPECT_EQ(ok, 0) << r.katalog;
        EXPECT_NE(why.find(r.why), std::string::npos) << why;
    }

    fs::remove(File());
    std::string none = Input(ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(none.find("there is no VelmoranCenniki.cnf"), std::string::npos) << none;
}

}  // namespace

// A shop with warehouses 0, 1, 2, 99 and 999; 2's name is longer than the
// configuration's field.
class PluginConfigInShop : public PluginConfig {
protected:
    // The base fixture runs first, since the paths and the load below rely on it. The warehouses
    // are loaded through the host, which stores their names in its own letters.
    void SetUp() override {
        PluginConfig::SetUp();
        auto csv = data_dir.parent_path() / (data_dir.filename().string() + "-warehouses.csv");
        testpaths::WriteFile(csv, "number;name\n0;Zero\n1;Sklep Łódź\n2;Hurtownia centralna nr 2\n99;Z\n999;Ostatni\n");
        int loaded = 0;
        const char* r = testhost::Api().load("warehouses", 0, csv.string().c_str(), &loaded);
        ASSERT_EQ(r, nullptr) << r;
        ASSERT_EQ(loaded, 5);
    }
    // The whole field with its closing zeros, so bytes left over from an older, longer name are
    // seen.
    std::string Name() const { return Read().substr(105, 17); }
};

// The numbers are within the range of their fields; what refuses them is the shop's own list. In
// the last case a valid magazyny and a name given by hand do not save the command.
TEST_F(PluginConfigInShop, AWarehouseTheShopLacksIsRefusedNamingTheOnesItHas) {
    struct Case {
        std::vector<std::string> assignments;
        const char* reason;
    } cases[] = {
        {{"magazyny=1,7"}, "magazyny: the shop has no warehouse 7 (it has 0, 1, 2, 99, 999)"},
        {{"magazyny=3"}, "magazyny: the shop has no warehouse 3 (it has 0, 1, 2, 99, 999)"},
        {{"magNowych=7"}, "magNowych: the shop has no warehouse 7 (it has 0, 1, 2, 99, 999)"},
        {{"magazyny=1,2", "magNowych=998", "nazwaMagNowych=x"}, "magNowych: the shop has no warehouse 998"},
    };
    for (const Case& c : cases)
        ExpectRefused(c.assignments, c.reason);
}

// Setting magNowych also stores that warehouse's name, cut to 16 bytes and followed by zeros:
// "Hurtownia centralna nr 2" becomes "Hurtownia centra". A name given in the same command wins
// over it, and a command without magNowych leaves the old name alone.
TEST_F(PluginConfigInShop, MagNowychFillsTheWarehouseNameAsTheDialogDoes) {
    struct Case {
        std::vector<std::string> assignments;
        std::string name;  // the 17 bytes of nazwaMagNowych after
    } cases[] = {
        {{"magNowych=1"},
         std::string("Sklep \x9C\xA2"
                     "d\xA6",
                     10) +
             std::string(7, '\0')},
        {{"magNowych=2"}, "Hurtownia centra" + std::string(1, '\0')},
        {{"magNowych=0999", "magazyny=0,99"}, "Ostatni" + std::string(10, '\0')},
        {{"magNowych=1", "nazwaMagNowych=Inna"}, "Inna" + std::string(13, '\0')},
        {{"magazyny=2"}, Pattern(glavro::kConfigSize).substr(105, 17)},
    };
    for (const Case& c : cases) {
        // Each case starts from the pattern, which has no zero byte, so the zeros after a short
        // name must come from the command.
        Write(Pattern(glavro::kConfigSize));
        ASSERT_EQ(SetFields(c.assignments), nullptr) << c.assignments[0];
        EXPECT_EQ(Name(), c.name) << c.assignments[0];
    }
}
