//===- price_reader_test.cpp - The price-file reader ----------------------===//
//
// The price-file reader: header lines, item lines, time values, and files
// read line by line.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "unit/host_fixture.h"

namespace {

// Describes one text field of the document by its name, offset and size, so that one loop can
// check all the fields in the table.
struct PoleNaglowka {
    const char* nazwa;
    std::size_t polozenie;
    std::size_t rozmiar;
};
// Name, offset and size all come from the one member name, so they cannot disagree with each
// other. A renamed member stops the compilation instead of leaving a wrong entry.
#define POLE(n) \
    { #n, offsetof(DokumentCennika, n), sizeof(DokumentCennika::n) }
// A header field added to the document has to be added here by hand. Until then SprawdzNaglowek
// and SprawdzTakieSame do not look at it.
const PoleNaglowka kPolaNaglowka[] = {
    POLE(TypPolskichLiter), POLE(TypDok), POLE(NazwaHZC),    POLE(Data),  POLE(DataOdCzas),  POLE(Data2),
    POLE(DataDoCzas),       POLE(Data3),  POLE(Data3OdCzas), POLE(Data4), POLE(Data4DoCzas),
};
#undef POLE

const char* Pole(const DokumentCennika& d, const PoleNaglowka& p) {
    return reinterpret_cast<const char*>(&d) + p.polozenie;
}

// Every header field: the expected ones hold their texts, the rest is empty,
// and no field runs past its terminator.
void SprawdzNaglowek(const DokumentCennika& d, const std::map<std::string, std::string>& oczekiwane) {
    for (const PoleNaglowka& p : kPolaNaglowka) {
        const char* tekst = Pole(d, p);
        // Comes before the text is built: std::string would read on past a field without a
        // terminator. The assertion leaves this helper, not the test that called it.
        ASSERT_LT(strnlen(tekst, p.rozmiar), p.rozmiar) << p.nazwa << " is not terminated";
        auto it = oczekiwane.find(p.nazwa);
        // A field not named by the caller must be empty, so a value stored under the wrong key
        // fails twice: once where it is missing and once where it landed.
        EXPECT_EQ(std::string(tekst), it == oczekiwane.end() ? std::string() : it->second) << p.nazwa;
    }
}

class PriceReaderTest : public HostTest {
protected:
    // Reads a file of the data directory as the import will.
    bool Czytaj(CImpVelmoranCen& o, const std::string& nazwa, const std::string& zawartosc,
                const char* typ = "HZC_ZMIANA") {
        testpaths::WriteFile(data_dir / nazwa, zawartosc);
        // The document is emptied before each file, so one object can read several files in a row,
        // as SecondFileShowsNothingOfTheFirst does.
        o.WyczyscDokument();
        // Opened in binary mode, so that CR and the other control bytes reach the reader as they
        // stand in the file.
        o.PlikImportu = OtworzStrumien(nazwa.c_str(), "rb");
        // An expectation and a separate return, because an ASSERT macro cannot be used in a
        // function that returns a value.
        EXPECT_NE(o.PlikImportu, nullptr);
        if (!o.PlikImportu)
            return false;
        bool calosc = o.WczytajTrescPliku(typ);
        file_close(o.PlikImportu);
        // The stream was opened here and is closed here; the pointer is cleared so that the object
        // does not keep a closed stream.
        o.PlikImportu = nullptr;
        // True means that reading met neither a failure nor an item of another type. Lines lost
        // for want of memory are marked in Dokument.Niepelny instead, so both have to be looked
        // at.
        return calosc;
    }
};

// --- header lines -----------------------------------------------------------

TEST_F(PriceReaderTest, HeaderLines) {
    const std::string dlugiKlucz(300, 'K');
    struct Case {
        const char* opis;
        // Fed in turn to one object, which is how the rows show that a later line replaces an
        // earlier value, or empties it: a valid Data followed by Data:jutro leaves no date.
        std::vector<std::string> linie;
        std::map<std::string, std::string> pola;
    } cases[] = {
        {"Data sets only Data", {"Data:2024-03-01\n"}, {{"Data", "20240301"}}},
        {"each date key its own field",
         {"Data4:01.02.2025\n", "Data2:31.12.2024\n", "Data3:2024/06/30\n", "Data:20240101\n"},
         {{"Data", "20240101"}, {"Data2", "20241231"}, {"Data3", "20240630"}, {"Data4", "20250201"}}},
        {"no valid date gives an empty one", {"Data:2024-03-01\n", "Data:jutro\n"}, {}},
        {"empty time", {"DataOdCzas:\n"}, {{"DataOdCzas", "0:00:00"}}},
        {"time forms",
         {"DataOdCzas:8:30\n", "DataDoCzas:08.30\n", "Data3OdCzas:08:30:15\n", "Data4DoCzas:23 59\n"},
         {{"DataOdCzas", "8:30:00"},
          {"DataDoCzas", "08:30:00"},
          {"Data3OdCzas", "08:30:15:00"},
          {"Data4DoCzas", "23:59:00"}}},
        {"type with a trailing space", {"TypDok:HZC_PROMOCJA \n"}, {{"TypDok", "HZC_PROMOCJA "}}},
        {"space before the colon", {"TypDok :HZC_ZMIANA\n"}, {}},
        {"space after the colon belongs to the value", {"TypDok: HZC_ZMIANA\n"}, {{"TypDok", " HZC_ZMIANA"}}},
        {"no colon", {"TypDok HZC_ZMIANA\n", "\n", ""}, {}},
        {"unknown and partial keys", {"Typ:HZC_ZMIANA\n", "TypDokX:1\n", "Dat:20240101\n", "data:20240101\n"}, {}},
        {"later value wins", {"TypDok:HZC_PROMOCJA\n", "TypDok:HZC_ZMIANA\n"}, {{"TypDok", "HZC_ZMIANA"}}},
        {"value holds further colons", {"NazwaHZC:Cennik: 8:30\n"}, {{"NazwaHZC", "Cennik: 8:30"}}},
        {"last line without a line end", {"TypDok:HZC_ZMIANA"}, {{"TypDok", "HZC_ZMIANA"}}},
        {"only the final line feed goes", {"TypPolskichLiter:a\n\n"}, {{"TypPolskichLiter", "a\n"}}},
        {"letters of the name become the host's",
         {"NazwaHZC:Zmiana cen \xB9\xEA\xB3\x9C\xA3\n"},
         {{"NazwaHZC", "Zmiana cen \x86\x91\x92\x9E\x9C"}}},
        {"letters of the type are kept", {"TypPolskichLiter:\xB9\n"}, {{"TypPolskichLiter", "\xB9"}}},
        {"type of letters cut to 31",
         {"TypPolskichLiter:" + std::string(40, 'w') + "\n"},
         {{"TypPolskichLiter", std::string(31, 'w')}}},
        {"value cut to 511", {"TypDok:" + std::string(600, 't') + "\n"}, {{"TypDok", std::string(511, 't')}}},
        {"name cut to 255", {"NazwaHZC:" + std::string(300, 'n') + "\n"}, {{"NazwaHZC", std::string(255, 'n')}}},
        {"time cut to 27 characters",
         {"DataDoCzas:" + std::string(40, '1') + "\n"},
         {{"DataDoCzas", std::string(27, '1') + ":00"}}},
        {"key longer than 255", {dlugiKlucz + ":x\n", dlugiKlucz + "TypDok:x\n"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opis);
        // A new object for each case, since the check covers every field in the table and would
        // see values left by the case before.
        CImpVelmoranCen o;
        for (const std::string& l : c.linie)
            o.WczytajNaglowek(l.c_str());
        SprawdzNaglowek(o.Dokument, c.pola);
        // Header lines must not add items, whatever their key.
        EXPECT_EQ(o.Dokument.IloscPozycji, 0);
    }
}

// Digits are kept, any other byte becomes a colon, and :00 is added at the end. So 8h30m gives
// 8:30: and then 8:30::00, and 08:30:15 gets a fourth part. An empty text is a case of its own and
// gives 0:00:00.
TEST_F(PriceReaderTest, TimeNormalisation) {
    struct Case {
        std::string zrodlo;
        std::string wynik;
    } cases[] = {
        {"", "0:00:00"},
        {"8:30", "8:30:00"},
        {"08.30", "08:30:00"},
        {"08:30:15", "08:30:15:00"},
        {"8h30m", "8:30::00"},
        {"\xFF\x01", ":::00"},
        {std::string(27, '9'), std::string(27, '9') + ":00"},
        {std::string(5000, '7'), std::string(27, '7') + ":00"},
    };
    for (const Case& c : cases) {
        char cel[40];
        // The field is 32 bytes and the buffer 40, so the last 8 bytes keep their # unless
        // something is written past the field.
        std::memset(cel, '#', sizeof cel);
        CImpVelmoranCen::NormalizujCzas(cel, c.zrodlo.c_str());
        EXPECT_EQ(std::string(cel), c.wynik) << c.zrodlo.substr(0, 40);
        // At most 27 characters are taken from the source; with :00 that makes 30, and the
        // terminator brings it to 31 of the 32 bytes.
        EXPECT_LT(std::strlen(cel), 32u);
        for (std::size_t i = 32; i < sizeof cel; ++i)
            ASSERT_EQ(cel[i], '#') << "written past the 32-byte field";
    }
}

// --- item lines -------------------------------------------------------------

struct Pozycja {
    // The members stand in the order in which the rows below list their values: seven texts, the
    // VAT code, gross, net. Moving one would shift the expected values without a compile error
    // wherever the types agree.
    std::string Nazwa, Kod, Vat, Jm, CenaSpB, CenaSpN, Asortyment;
    // One expected value for two members: the reader must set KodVat1 and KodVat2 alike.
    int KodVat;
    double CenaBrutto, CenaNetto;
    int NrMagazynu = 0;  // a code cut to its field is marked as no host code
};

void SprawdzPozycje(const PozycjaDokumentu& p, const Pozycja& o) {
    EXPECT_EQ(std::string(p.Nazwa), o.Nazwa);
    EXPECT_EQ(std::string(p.Kod), o.Kod);
    EXPECT_EQ(std::string(p.Vat), o.Vat);
    EXPECT_EQ(std::string(p.Jm), o.Jm);
    EXPECT_EQ(std::string(p.CenaSpB), o.CenaSpB);
    EXPECT_EQ(std::string(p.CenaSpN), o.CenaSpN);
    EXPECT_EQ(std::string(p.Asortyment), o.Asortyment);
    EXPECT_EQ(p.KodVat1, o.KodVat);
    EXPECT_EQ(p.KodVat2, o.KodVat);
    EXPECT_EQ(p.CenaBrutto, o.CenaBrutto);
    EXPECT_EQ(p.CenaNetto, o.CenaNetto);
    EXPECT_EQ(p.NrMagazynu, o.NrMagazynu);
    // Still 0 after reading, because the goods are not looked up at this stage.
    EXPECT_EQ(p.NrTowaru, 0);
}

// Expected prices follow the host's documented rules: amounts times 10000,
// rounded to 100 with halves away from zero; VAT 23 % for code 1, 8 % for
// code 2, rate 0 for codes 4, 5, 33 and unknown ones.
TEST_F(PriceReaderTest, ItemLines) {
    const std::string nazwa130(130, 'N');
    struct Case {
        // Some rows turn on counts and widths. At most seven fields are read, unknown names
        // included, so Kod{8} in eighth place is ignored. Texts keep 120 bytes for Nazwa, 16 for
        // Kod, 31 for a price and 9 for VAT, JM and Asortyment.
        const char* opis;
        // A space before a field name makes the name unknown: in the row with " VAT{23}" the rate
        // is lost and the code is 33, yet CenaSp after it is still read. An empty rate also gives
        // 33, an unrecognised one such as 7 gives 99.
        std::string linia;
        // A price is rounded to 100 on the amount times 10000: 0.125 is 1250, which is 12.5
        // hundreds and becomes 1300. A code of 17 characters sets the mark in NrMagazynu, and a
        // later whole code in the same line clears it again.
        Pozycja oczekiwana;
    } cases[] = {
        {"all fields, gross price",
         "Linia:Nazwa{Mleko 2%}Kod{5901234123457}VAT{23}JM{szt}CenaSp{b12.99}Asortyment{NAB}\n",
         {"Mleko 2%", "5901234123457", "23", "szt", "12.99", "", "NAB", 1, 129900, 105600}},  // 129900/1.23=105609.76
        {"both prices: the gross one wins",
         "Linia:CenaSp{n9.00}CenaSp{b12.30}VAT{23}\n",
         {"", "", "23", "", "12.30", "9.00", "", 1, 123000, 100000}},
        {"only net", "Linia:VAT{8}CenaSp{n10.00}\n", {"", "", "8", "", "", "10.00", "", 2, 108000, 100000}},
        {"net rounded to 100",
         "Linia:VAT{23}CenaSp{n1.01}\n",
         {"", "", "23", "", "", "1.01", "", 1, 12400, 10100}},  // 10100*1.23=12423
        {"gross half rounds away from zero",
         "Linia:CenaSp{b0.125}VAT{0}\n",
         {"", "", "0", "", "0.125", "", "", 4, 1300, 1300}},
        {"decimal comma", "Linia:CenaSp{b12,99}VAT{23}\n", {"", "", "23", "", "12,99", "", "", 1, 129900, 105600}},
        {"empty item", "Linia:\n", {"", "", "", "", "", "", "", 33, 0, 0}},
        {"empty item without a line end", "Linia:", {"", "", "", "", "", "", "", 33, 0, 0}},
        {"space between fields",
         "Linia:Kod{1}Nazwa{A} VAT{23}CenaSp{b1.00}\n",
         {"A", "1", "", "", "1.00", "", "", 33, 10000, 10000}},
        {"eighth field is not read",
         "Linia:Nazwa{a}X{1}X{2}X{3}X{4}X{5}JM{kg}Kod{8}\n",
         {"a", "", "", "kg", "", "", "", 33, 0, 0}},
        {"field given twice keeps the later", "Linia:Kod{1}Kod{2}\n", {"", "2", "", "", "", "", "", 33, 0, 0}},
        {"name of 130 keeps 120",
         "Linia:Nazwa{" + nazwa130 + "}Kod{7}\n",
         {std::string(120, 'N'), "7", "", "", "", "", "", 33, 0, 0}},
        {"widths",
         "Linia:Kod{12345678901234567890}VAT{23.000000000}JM{opakowanie}Asortyment{1234567890}\n",
         {"", "1234567890123456", "23.000000", "opakowani", "", "", "123456789", 1, 0, 0,
          velmoran::kMagazynKodZaDlugi}},
        {"a code of 16 is whole",
         "Linia:Kod{1234567890123456}Kod{12345678901234567}Kod{1234567890123456}\n",
         {"", "1234567890123456", "", "", "", "", "", 33, 0, 0}},
        {"gross text cut to 31",
         "Linia:CenaSp{b" + std::string(31, '0') + "12.5}\n",
         {"", "", "", "", std::string(31, '0'), "", "", 33, 0, 0}},
        {"unknown and exempt rates",
         "Linia:VAT{7}CenaSp{b2.00}\n",
         {"", "", "7", "", "2.00", "", "", 99, 20000, 20000}},
        {"exempt", "Linia:VAT{zw}CenaSp{n2.00}\n", {"", "", "zw", "", "", "2.00", "", 5, 20000, 20000}},
        {"field names are compared over their length",
         "Linia:Kodx{1}CenaSp{x1}CenaSp{b}\n",
         {"", "", "", "", "", "", "", 33, 0, 0}},
        {"stops at the line feed", "Linia:Kod{1}\nKod{2}\n", {"", "1", "", "", "", "", "", 33, 0, 0}},
        {"no closing brace keeps the fields before",
         "Linia:Kod{12}VAT{23}CenaSp{b5.00}Nazwa{Chleb",
         {"", "12", "23", "", "5.00", "", "", 1, 50000, 40700}},  // 50000/1.23=40650.4
        {"no closing brace at all", "Linia:Kod{12\n", {"", "", "", "", "", "", "", 33, 0, 0}},
        {"empty values", "Linia:Kod{}VAT{}CenaSp{b}\n", {"", "", "", "", "", "", "", 33, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opis);
        CImpVelmoranCen o;
        // The answer is 0 for odd lines too: a field that cannot be read is left empty and the
        // item is still added.
        EXPECT_EQ(o.DodajPozycjeDoDokumentu(c.linia.c_str()), 0);
        ASSERT_EQ(o.Dokument.IloscPozycji, 1);
        SprawdzPozycje(o.Dokument.Pozycje[0], c.oczekiwana);
    }
    // Checked once after all the rows: none of these lines may bring up a message, since a damaged
    // field is not an error for the user.
    EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
}

// The net price is what the host's own conversion answers, made whole.
TEST_F(PriceReaderTest, HostIsAskedOnlyAboutTheNameAKeyOrAFieldCanBe) {
    // Makes the host count the calls of each of its services and write the counts to this file,
    // which is read after stop().
    Set("call-counts", "counts.txt");
    {
        CImpVelmoranCen o;
        o.WczytajNaglowek("Data4DoCzas:8:00\n");  // the last of the keys
        o.WczytajNaglowek("Nieznany:x\n");
        o.WczytajNaglowek("typdok:HZC_ZMIANA\n");  // this host's comparison counts letter case
        // Asortyment, CenaSp, kod and Kod are each compared once. Inne cannot be any known name,
        // so the host is not asked. The comparison tells kod from Kod, and so K is stored and k is
        // not.
        o.DodajPozycjeDoDokumentu("Linia:Asortyment{A}CenaSp{n1.00}Inne{x}kod{k}Kod{K}\n");
        EXPECT_STREQ(o.Dokument.Data4DoCzas, "8:00:00");
        EXPECT_STREQ(o.Dokument.TypDok, "");
        ASSERT_EQ(o.Dokument.IloscPozycji, 1);
        const PozycjaDokumentu& p = o.Dokument.Pozycje[0];
        EXPECT_STREQ(p.Asortyment, "A");
        EXPECT_STREQ(p.CenaSpN, "1.00");
        EXPECT_STREQ(p.Kod, "K");
    }
    // The object was destroyed at the end of the block above, before the host is stopped.
    ASSERT_EQ(testhost::Api().stop(), 0);
    std::istringstream in(testpaths::ReadFile(data_dir / "counts.txt"));
    std::map<std::string, int> liczby;
    std::string nazwa;
    int n = 0;
    while (in >> nazwa >> n)
        liczby[nazwa] = n;
    // Data4DoCzas, typdok; Asortyment{, CenaSp{n, kod{, Kod{: not each
    // against every name of its table.
    EXPECT_EQ(liczby["text_compare_n"], 2 + 4);
}

TEST_F(PriceReaderTest, ComputedPriceComesFromTheHost) {
    CImpVelmoranCen o;
    o.DodajPozycjeDoDokumentu("Linia:VAT{23}CenaSp{b7.77}\n");
    o.DodajPozycjeDoDokumentu("Linia:VAT{8}CenaSp{n3.33}\n");
    const PozycjaDokumentu& b = o.Dokument.Pozycje[0];
    const PozycjaDokumentu& n = o.Dokument.Pozycje[1];
    // The expected value is worked out with the same host services, so the test follows the host's
    // rounding. The plain numbers below keep both sides from being wrong in the same way.
    EXPECT_EQ(b.CenaBrutto, round_amount(text_to_double("7.77") * 10000.0, 100));
    EXPECT_EQ(b.CenaNetto,
              static_cast<double>(double_to_long(convert_gross_net(1, vat_code_from_text("23"), 77700, 100))));
    EXPECT_EQ(b.CenaNetto, 63200);  // 77700/1.23=63170.7
    // A net price given in the file is stored as it is; the gross one is worked out from it,
    // rounded to 100.
    EXPECT_EQ(n.CenaNetto, 33300);
    EXPECT_EQ(n.CenaBrutto, 36000);  // 33300*1.08=35964
}

TEST_F(PriceReaderTest, FieldsAreReadWholeWhenTheHostsCopyFails) {
    CImpVelmoranCen o;
    // From the first call on, each copy fails. The fields must arrive whole all the same, for a
    // field left empty would look like one the file did not give.
    Fail("copy_text:1:1000000");
    o.DodajPozycjeDoDokumentu("Linia:Nazwa{Kawa}Kod{A1}VAT{23}JM{szt}CenaSp{b7.77}\n");
    o.WczytajNaglowek("NazwaHZC:Ceny\n");
    testhost::Api().clear_failures();
    const PozycjaDokumentu& p = o.Dokument.Pozycje[0];
    EXPECT_STREQ(p.Nazwa, "Kawa");
    EXPECT_STREQ(p.Kod, "A1");
    EXPECT_STREQ(p.Vat, "23");
    EXPECT_STREQ(p.Jm, "szt");
    EXPECT_STREQ(p.CenaSpB, "7.77");
    EXPECT_EQ(p.CenaNetto, 63200);
    EXPECT_STREQ(o.Dokument.NazwaHZC, "Ceny");
}

TEST_F(PriceReaderTest, ItemWithoutItsVatCodeOrAConvertedPriceHasNoPrices) {
    // Either price alone would be written with the other one wrong.
    for (const char* awaria :
         {"vat_code_from_text:1", "vat_code_from_text:2", "convert_gross_net:1", "double_to_long:1"}) {
        // One line gives the gross price and the other the net, so the conversion is broken in
        // both directions.
        for (const char* linia : {"Linia:VAT{23}CenaSp{b7.77}\n", "Linia:VAT{8}CenaSp{n3.33}\n"}) {
            SCOPED_TRACE(std::string(awaria) + " " + linia);
            CImpVelmoranCen o;
            Fail(awaria);
            o.DodajPozycjeDoDokumentu(linia);
            testhost::Api().clear_failures();
            // Even the price written in the line is set to 0, because the pair is either whole or
            // absent.
            EXPECT_EQ(o.Dokument.Pozycje[0].CenaBrutto, 0.0);
            EXPECT_EQ(o.Dokument.Pozycje[0].CenaNetto, 0.0);
        }
    }
}

// --- malformed input ----------------------------------------------------------

TEST_F(PriceReaderTest, MalformedLinesAreReadWithinTheirBounds) {
    // Starts at 1 because the lines are passed as C strings and a zero would end them. The run
    // holds braces, a colon and a line feed, so it also breaks up the structure of a line.
    std::string binarne;
    for (int i = 1; i < 256; ++i)
        binarne += static_cast<char>(i);
    const std::vector<std::string> linie = {
        "Linia:" + std::string(5000, '{'),
        "Linia:" + std::string(5000, '}'),
        "Linia:Nazwa{" + std::string(5000, 'a') + "}Kod{" + std::string(5000, 'b') + "}",
        "Linia:" + binarne,
        "Linia:Nazwa{" + binarne.substr(0, 120) + "}",
        "Linia:CenaSp{b" + std::string(4000, '9') + "}VAT{" + std::string(3000, '2') + "}",
        "Lin",
        "",
    };
    // One object takes all the lines, so damage done by one would show in the items or header
    // fields of the others.
    CImpVelmoranCen o;
    for (const std::string& l : linie) {
        o.DodajPozycjeDoDokumentu(l.c_str());
        // The header reader gets the item lines too; none of them begins with a key it knows, so
        // the header must stay as it was.
        o.WczytajNaglowek(l.c_str());
    }
    // Header lines of any length and content.
    for (const std::string& l :
         {"TypDok:" + std::string(5000, 'z'), "NazwaHZC:" + std::string(5000, '\xB9'), "Data:" + std::string(5000, '1'),
          "DataOdCzas:" + std::string(5000, '.'), std::string(5000, ':'), "NazwaHZC:" + binarne}) {
        o.WczytajNaglowek(l.c_str());
    }
    // Each line adds an item, even "Lin" and the empty one: DodajPozycjeDoDokumentu does not check
    // that the line begins with Linia:.
    ASSERT_EQ(o.Dokument.IloscPozycji, static_cast<int>(linie.size()));
    const PozycjaDokumentu& dlugie = o.Dokument.Pozycje[2];
    EXPECT_EQ(std::string(dlugie.Nazwa), std::string(120, 'a'));
    EXPECT_EQ(std::string(dlugie.Kod), std::string(16, 'b'));
    for (int i = 0; i < o.Dokument.IloscPozycji; ++i) {
        const PozycjaDokumentu& p = o.Dokument.Pozycje[i];
        // strnlen stops at the size of the field, so a result equal to the size would mean that
        // the terminator is missing.
        EXPECT_LT(strnlen(p.Nazwa, sizeof p.Nazwa), sizeof p.Nazwa);
        EXPECT_LT(strnlen(p.Kod, sizeof p.Kod), sizeof p.Kod);
        EXPECT_LT(strnlen(p.Vat, sizeof p.Vat), sizeof p.Vat);
        EXPECT_LT(strnlen(p.CenaSpB, sizeof p.CenaSpB), sizeof p.CenaSpB);
    }
    // The name is whatever the host's conversion makes of the bytes.
    std::string zamienione = binarne;
    // Converted in place, source and target being one buffer. The run has 255 bytes, just what the
    // name field keeps, so no cut comes into the comparison, and the line feed in its middle
    // stays.
    convert_letters(zamienione.data(), zamienione.c_str(), sdk::kLettersPriceFile, sdk::kLettersHost);
    // Data is not listed and so must be empty: 5000 digits are no date. The 5000 dots become
    // colons, of which 27 are kept before :00.
    SprawdzNaglowek(o.Dokument, {{"TypDok", std::string(511, 'z')},
                                 {"NazwaHZC", std::string(zamienione.c_str())},
                                 {"DataOdCzas", std::string(27, ':') + ":00"}});
    // Asks the host's own heap check, which can notice a write past a block that leaves the fields
    // looking right.
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

// --- files ------------------------------------------------------------------

const char kPlik[] =
    "TypPolskichLiter:CP1250\n"
    "TypDok:HZC_ZMIANA\n"
    "NazwaHZC:Zmiana \xB9\n"
    "Data:2024-05-01\n"
    "DataOdCzas:8:00\n"
    "Linia:Nazwa{Mas\xB3o}Kod{111}VAT{23}JM{szt}CenaSp{b6.49}Asortyment{N}\n"
    "Linia:Nazwa{Chleb}Kod{222}VAT{5}JM{szt}CenaSp{n3.00}Asortyment{P}\n"
    "Linia:\n"
    "Linia:Kod{333}";

// Puts a CR before each LF. Meant for text that has no CR yet; the last line of kPlik has no line
// end and stays without one.
std::string NaCrLf(const std::string& s) {
    std::string w;
    for (char c : s) {
        if (c == '\n')
            w += '\r';
        w += c;
    }
    return w;
}

void SprawdzTakieSame(const DokumentCennika& a, const DokumentCennika& b) {
    for (const PoleNaglowka& p : kPolaNaglowka)
        EXPECT_EQ(std::string(Pole(a, p)), std::string(Pole(b, p))) << p.nazwa;
    // Must hold before the loop, which uses the count of the first document to index the items of
    // both.
    ASSERT_EQ(a.IloscPozycji, b.IloscPozycji);
    // Compares the items byte by byte, including what stands behind a text's terminator. Two items
    // pass only if their unused bytes agree too, so nothing of a line's CR may remain there.
    for (int i = 0; i < a.IloscPozycji; ++i)
        EXPECT_EQ(std::memcmp(&a.Pozycje[i], &b.Pozycje[i], sizeof(PozycjaDokumentu)), 0) << "item " << i;
}

TEST_F(PriceReaderTest, CrLfAndLfFilesReadTheSame) {
    CImpVelmoranCen lf, crlf;
    EXPECT_TRUE(Czytaj(lf, "lf.txt", kPlik));
    EXPECT_TRUE(Czytaj(crlf, "crlf.txt", NaCrLf(kPlik)));
    // The name in the header is converted to the host's letters, B9 becoming 86, while the item's
    // name further down keeps the file's own byte B3.
    SprawdzNaglowek(lf.Dokument, {{"TypPolskichLiter", "CP1250"},
                                  {"TypDok", "HZC_ZMIANA"},
                                  {"NazwaHZC", "Zmiana \x86"},
                                  {"Data", "20240501"},
                                  {"DataOdCzas", "8:00:00"}});
    // The bare "Linia:" counts as an item, and so does the last line, which has no line end.
    ASSERT_EQ(lf.Dokument.IloscPozycji, 4);
    SprawdzPozycje(lf.Dokument.Pozycje[0], {"Mas\xB3o", "111", "23", "szt", "6.49", "", "N", 1, 64900, 52800});
    // The rate 5 has code 3, and 3.00 net gives 30000 times 1.05, which is 31500.
    SprawdzPozycje(lf.Dokument.Pozycje[1], {"Chleb", "222", "5", "szt", "", "3.00", "P", 3, 31500, 30000});
    SprawdzPozycje(lf.Dokument.Pozycje[3], {"", "333", "", "", "", "", "", 33, 0, 0});
    SprawdzTakieSame(lf.Dokument, crlf.Dokument);
    // A lone CR is no line end: it stays in the value.
    CImpVelmoranCen cr;
    EXPECT_TRUE(Czytaj(cr, "cr.txt", "TypDok:HZC_ZMIANA\rx\n"));
    EXPECT_STREQ(cr.Dokument.TypDok, "HZC_ZMIANA\rx");
}

TEST_F(PriceReaderTest, ItemLineOfAnotherTypeStopsTheFile) {
    CImpVelmoranCen o;
    // The header lines before the first item have been taken in by the time the file is refused,
    // so TypDok holds the file's type and the list is empty.
    EXPECT_FALSE(Czytaj(o, "zmiana.txt", kPlik, "HZC_PROMOCJA"));
    EXPECT_EQ(o.Dokument.IloscPozycji, 0);
    EXPECT_STREQ(o.Dokument.TypDok, "HZC_ZMIANA");
    // A type set after the items, or never: the first item line stops it.
    EXPECT_FALSE(Czytaj(o, "bez_typu.txt", "Linia:Kod{1}\nTypDok:HZC_ZMIANA\n"));
    EXPECT_EQ(o.Dokument.IloscPozycji, 0);
    // A file with header lines only meets no check.
    EXPECT_TRUE(Czytaj(o, "naglowek.txt", "TypDok:HZC_ZMIANA\n", "HZC_PROMOCJA"));
}

TEST_F(PriceReaderTest, LongLinesAreCutByTheReadLimit) {
    // 3000 bytes in one line: the reader sees it as pieces of 1023 bytes.
    const std::string dluga = "Linia:Kod{9}Nazwa{" + std::string(3000, 'x') + "}VAT{23}\n";
    CImpVelmoranCen o;
    EXPECT_TRUE(Czytaj(o, "dlugie.txt", "TypDok:HZC_ZMIANA\n" + dluga + "Linia:Kod{10}\n"));
    ASSERT_EQ(o.Dokument.IloscPozycji, 2);
    SprawdzPozycje(o.Dokument.Pozycje[0], {"", "9", "", "", "", "", "", 33, 0, 0});
    EXPECT_STREQ(o.Dokument.Pozycje[1].Kod, "10");
    // Binary bytes, zero bytes included, in a file.
    std::string binarne = "TypDok:HZC_ZMIANA\n";
    for (int i = 0; i < 256; ++i)
        binarne += static_cast<char>(i);
    binarne += "\nLinia:Kod{" + std::string("\x00\x01\xFF", 3) + "}\n";
    CImpVelmoranCen b;
    EXPECT_TRUE(Czytaj(b, "binarne.txt", binarne));
    EXPECT_EQ(b.Dokument.IloscPozycji, 1);
}

TEST_F(PriceReaderTest, SecondFileShowsNothingOfTheFirst) {
    // kPlik ends without a line feed, so one is added first; otherwise Data2 would run on from the
    // last item.
    std::string pierwszy = std::string(kPlik) + "\nData2:2024-06-01\nDataDoCzas:20:00\n";
    for (int i = 0; i < 150; ++i)
        pierwszy += "Linia:Kod{A" + std::to_string(i) + "}VAT{23}CenaSp{b1.00}\n";
    CImpVelmoranCen o;
    int bloki = testhost::Api().live_blocks();
    EXPECT_TRUE(Czytaj(o, "pierwszy.txt", pierwszy));
    // Four items of kPlik and 150 more, which takes the list past its first hundred and its second
    // growth.
    EXPECT_EQ(o.Dokument.IloscPozycji, 154);
    EXPECT_TRUE(Czytaj(o, "drugi.txt", "TypDok:HZC_ZMIANA\nLinia:Kod{B1}\nLinia:Kod{B2}\n"));
    SprawdzNaglowek(o.Dokument, {{"TypDok", "HZC_ZMIANA"}});
    ASSERT_EQ(o.Dokument.IloscPozycji, 2);
    // Back to the capacity of a first growth: the list was given up and begun again, not merely
    // emptied.
    EXPECT_EQ(o.Dokument.PojemnoscPozycji, 100);
    EXPECT_STREQ(o.Dokument.Pozycje[0].Kod, "B1");
    EXPECT_STREQ(o.Dokument.Pozycje[1].Kod, "B2");
    // The list is a single block of the host's memory. One more than at the start means that the
    // first file's list was released.
    EXPECT_EQ(testhost::Api().live_blocks(), bloki + 1);
    // A file with no item lines leaves the list empty.
    EXPECT_TRUE(Czytaj(o, "trzeci.txt", "TypDok:HZC_ZMIANA\n"));
    // Clearing the document already released the list, and with no item there was no reason to
    // reserve another.
    EXPECT_EQ(o.Dokument.Pozycje, nullptr);
    EXPECT_EQ(o.Dokument.IloscPozycji, 0);
    EXPECT_EQ(o.Dokument.PojemnoscPozycji, 0);
}

TEST_F(PriceReaderTest, RefusedGrowthEndsTheReadingAndIsSaidOnce) {
    // Nothing of a file that lost a line is applied: the rest is not read,
    // and the refusal is said once, not once per line.
    std::string plik = "TypDok:HZC_ZMIANA\n";
    for (int i = 1; i <= 320; ++i)
        plik += "Linia:Kod{" + std::to_string(i) + "}\n";
    // The first growth brings room for 100 items and the second, wanted for item 101, is refused,
    // as are all later ones.
    Fail("mem_realloc:2:1000000");
    CImpVelmoranCen o;
    // True although lines were lost: the refusal is not a reading failure, and Niepelny below
    // carries the loss to the caller.
    EXPECT_TRUE(Czytaj(o, "wzrost.txt", plik));
    EXPECT_EQ(o.Dokument.IloscPozycji, 100);
    EXPECT_TRUE(o.Dokument.Niepelny);
    const std::string komunikat =
        MessageBoxShown("Błąd rezerwowania pamięci w DodajPozycjeDoDokumentu!\nOperacja niekompletna!");
    auto at = Transcript().find(komunikat);
    ASSERT_NE(at, std::string::npos) << Transcript();
    // Looks for a second copy of the message behind the first. There must be none, though 220 of
    // the 320 lines found no room.
    EXPECT_EQ(Transcript().find(komunikat, at + 1), std::string::npos);
}

}  // namespace
