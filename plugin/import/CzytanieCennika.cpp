//===- CzytanieCennika.cpp - The price-file reader ------------------------===//
//
// The price-file reader: header lines, item lines and time values.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <iterator>

#include "CImpVelmoranCen.h"
#include "host/KopiaTekstu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "sdk/price_file.h"

namespace {
namespace pf = sdk::price_file;

// Working space of the header reader; a longer key is no known key, a longer
// value is cut (no field keeps more that means anything to the plug-in).
constexpr std::size_t kNajdluzszyKlucz = pf::kLongestKey;
constexpr std::size_t kNajdluzszaWartosc = pf::kLongestValue;
// A time is cut to this many characters so that its normalised form fits.
constexpr std::size_t kNajdluzszyCzas = pf::kLongestTime;
constexpr std::size_t kPoleCzasu = 32;
constexpr int kPolaLinii = pf::kFieldsRead;
constexpr const char* kPrefiksPozycji = pf::kItemPrefix;
constexpr std::size_t kDlugoscPrefiksu = pf::kItemPrefixLength;

using Rodzaj = pf::HeaderKind;

struct KluczNaglowka {
    const pf::HeaderKey& klucz;
    std::size_t polozenie;  // of the field in DokumentCennika
    int dlugosc;            // characters the field keeps
    const char* pole;       // the field's name, which is the key's
};

// The document's fields of the shared keys, in their order; a field of
// another name or width than its key's stops the build.
#define POLE(n, nazwa)                                                                                              \
    {                                                                                                               \
        pf::kHeaderKeys[n], offsetof(DokumentCennika, nazwa), static_cast<int>(sizeof(DokumentCennika::nazwa) - 1), \
            #nazwa                                                                                                  \
    }
constexpr KluczNaglowka kKlucze[] = {
    POLE(0, TypPolskichLiter), POLE(1, TypDok), POLE(2, NazwaHZC),     POLE(3, Data),
    POLE(4, DataOdCzas),       POLE(5, Data2),  POLE(6, DataDoCzas),   POLE(7, Data3),
    POLE(8, Data3OdCzas),      POLE(9, Data4),  POLE(10, Data4DoCzas),
};
#undef POLE

constexpr bool RowneNazwy(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool PolaZgodne() {
    if (std::size(kKlucze) != std::size(pf::kHeaderKeys))
        return false;
    for (const KluczNaglowka& k : kKlucze)
        if (k.dlugosc != k.klucz.width || !RowneNazwy(k.pole, k.klucz.name))
            return false;
    return true;
}
static_assert(PolaZgodne(), "the document's header fields are not the price file's");

struct PoleLinii {
    const pf::ItemField& pole;
    std::size_t polozenie;  // of the field in PozycjaDokumentu
    int dlugoscNazwy;       // characters of the field's name
};

constexpr int DlugoscNazwy(const char* nazwa) {
    int n = 0;
    while (nazwa[n] != '\0')
        ++n;
    return n;
}

#define POLE(n, nazwa) \
    { pf::kItemFields[pf::n], offsetof(PozycjaDokumentu, nazwa), DlugoscNazwy(pf::kItemFields[pf::n].name) }
const PoleLinii kPola[] = {
    POLE(kName, Nazwa),
    POLE(kCode, Kod),
    POLE(kVat, Vat),
    POLE(kUnit, Jm),
    POLE(kGross, CenaSpB),
    POLE(kNet, CenaSpN),
    POLE(kAssortment, Asortyment),
};
#undef POLE
static_assert(sizeof(PozycjaDokumentu::Nazwa) - 1 == pf::kItemFields[pf::kName].width &&
                  sizeof(PozycjaDokumentu::Kod) - 1 == pf::kItemFields[pf::kCode].width &&
                  sizeof(PozycjaDokumentu::Vat) - 1 == pf::kItemFields[pf::kVat].width &&
                  sizeof(PozycjaDokumentu::Jm) - 1 == pf::kItemFields[pf::kUnit].width &&
                  sizeof(PozycjaDokumentu::CenaSpB) - 1 == pf::kItemFields[pf::kGross].width &&
                  sizeof(PozycjaDokumentu::CenaSpN) - 1 == pf::kItemFields[pf::kNet].width &&
                  sizeof(PozycjaDokumentu::Asortyment) - 1 == pf::kItemFields[pf::kAssortment].width,
              "the item record's fields are not the price file's");
static_assert(velmoran::kKodVatBrak == pf::kNoVatCode && velmoran::kGranicaCeny == pf::kPriceLimit &&
              velmoran::kRozmiarLiniiPliku == pf::kLineBuffer);

static_assert(sizeof(DokumentCennika::Data) == kPoleCzasu && sizeof(DokumentCennika::DataOdCzas) == kPoleCzasu);

constexpr unsigned char Male(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// Whether the first n characters of tekst are nazwa's (which holds no NUL
// among them), A-Z counted as a-z: whatever the host's rule of letter case,
// only such a name can be the one its comparison finds equal, so the host
// is asked about that name alone and not about every name of the table.
bool MozeRowne(const char* tekst, const char* nazwa, int n) {
    for (int i = 0; i < n; ++i)
        if (Male(tekst[i]) != Male(nazwa[i]))
            return false;
    return true;
}

// For each byte as Male counts it, the first item field whose name begins
// with it, -1 for none: a field is held against those names alone.
struct PierwszeLitery {
    signed char pole[256];
    constexpr PierwszeLitery() : pole() {
        for (signed char& p : pole)
            p = -1;
        for (int i = pf::kItemFieldCount - 1; i >= 0; --i)
            pole[Male(pf::kItemFields[i].name[0])] = static_cast<signed char>(i);
    }
};
constexpr PierwszeLitery kPierwszeLitery;

// Names of one first letter are neighbours in the table, so the fields
// that begin with a letter are the ones from its first on while it lasts.
constexpr bool SasiedniePierwszeLitery() {
    for (int i = 0; i < pf::kItemFieldCount; ++i)
        for (int j = i + 2; j < pf::kItemFieldCount; ++j)
            if (Male(pf::kItemFields[i].name[0]) == Male(pf::kItemFields[j].name[0]) &&
                Male(pf::kItemFields[i + 1].name[0]) != Male(pf::kItemFields[i].name[0]))
                return false;
    return true;
}
static_assert(SasiedniePierwszeLitery(), "item fields of one first letter are not neighbours");

// The first closing brace from tekst on, null when the text ends first.
const char* Klamra(const char* tekst) {
    for (; *tekst != '\0'; ++tekst)
        if (*tekst == '}')
            return tekst;
    return nullptr;
}

// Copies at most limit characters of src into dest (limit + 1 bytes).
void KopiujOgraniczone(char* dest, const char* src, std::size_t dlugosc, std::size_t limit) {
    if (dlugosc > limit)
        dlugosc = limit;
    std::memcpy(dest, src, dlugosc);
    dest[dlugosc] = '\0';
}

}  // namespace

bool CImpVelmoranCen::RowneTeksty(const char* a, const char* b, int dlugosc) {
    if (text_compare_n(a, b, dlugosc) == 0)
        return true;
    // Texts equal byte for byte are equal whatever the host's rule of letter
    // case: another answer for them is a failed call, and the line is not
    // read as the file has it.
    if (std::strncmp(a, b, static_cast<std::size_t>(dlugosc)) == 0)
        NieodczytanaLinia = true;
    return false;
}

void CImpVelmoranCen::NormalizujCzas(char* cel, const char* zrodlo) {
    if (!zrodlo || zrodlo[0] == '\0') {
        std::memcpy(cel, "0:00:00", sizeof "0:00:00");
        return;
    }
    std::size_t i = 0;
    for (; i < kNajdluzszyCzas && zrodlo[i] != '\0'; ++i)
        cel[i] = (zrodlo[i] >= '0' && zrodlo[i] <= '9') ? zrodlo[i] : ':';
    std::memcpy(cel + i, ":00", sizeof ":00");
}

void CImpVelmoranCen::WczytajNaglowek(const char* linia) {
    const char* dwukropek = std::strchr(linia, ':');
    if (!dwukropek)
        return;
    std::size_t dlugoscKlucza = static_cast<std::size_t>(dwukropek - linia);
    if (dlugoscKlucza > kNajdluzszyKlucz)
        return;
    char klucz[kNajdluzszyKlucz + 1];
    KopiujOgraniczone(klucz, linia, dlugoscKlucza, kNajdluzszyKlucz);

    const char* poczatek = dwukropek + 1;
    std::size_t dlugoscWartosci = std::strlen(poczatek);
    if (dlugoscWartosci > 0 && poczatek[dlugoscWartosci - 1] == '\n')
        --dlugoscWartosci;
    char wartosc[kNajdluzszaWartosc + 1];
    KopiujOgraniczone(wartosc, poczatek, dlugoscWartosci, kNajdluzszaWartosc);

    for (const KluczNaglowka& k : kKlucze) {
        // Over the name and its terminator: equal keys only.
        const std::size_t dlugoscNazwy = std::strlen(k.klucz.name);
        if (dlugoscNazwy != dlugoscKlucza || !MozeRowne(klucz, k.klucz.name, static_cast<int>(dlugoscNazwy)) ||
            !RowneTeksty(klucz, k.klucz.name, static_cast<int>(dlugoscNazwy) + 1))
            continue;
        char* pole = reinterpret_cast<char*>(&Dokument) + k.polozenie;
        switch (k.klucz.kind) {
        case Rodzaj::kText:
            pole[0] = '\0';
            KopiujTekst(pole, wartosc, k.dlugosc);
            break;
        case Rodzaj::kLetters: {
            // Converted into a buffer of its own, so a conversion that changes
            // the length can still be cut to the field's width.
            char zamienione[4 * (kNajdluzszaWartosc + 1)];
            std::memcpy(zamienione, wartosc, std::strlen(wartosc) + 1);
            // A name left in the file's letters would name another list.
            if (!convert_letters(zamienione, wartosc, sdk::kLettersPriceFile, sdk::kLettersHost))
                NieodczytanaLinia = true;
            zamienione[sizeof zamienione - 1] = '\0';
            pole[0] = '\0';
            KopiujTekst(pole, zamienione, k.dlugosc);
            break;
        }
        case Rodzaj::kDate:
            pole[0] = '\0';
            date_text_convert(pole, wartosc);
            break;
        case Rodzaj::kTime:
            NormalizujCzas(pole, wartosc);
            break;
        }
        pole[k.dlugosc] = '\0';
        return;
    }
}

int CImpVelmoranCen::DodajPozycjeDoDokumentu(const char* linia) {
    PozycjaDokumentu pozycja;
    std::memset(&pozycja, 0, sizeof pozycja);

    const char* r = linia;
    for (std::size_t i = 0; i < kDlugoscPrefiksu && *r != '\0'; ++i)
        ++r;
    bool kluczUciety = false;
    for (int n = 0; n < kPolaLinii; ++n) {
        if (*r == '\n')
            break;
        // A field without its closing brace ends the fields; those read so
        // far are kept and the item is appended all the same.
        const char* klamra = Klamra(r);
        if (!klamra)
            break;
        const unsigned char litera = Male(*r);
        for (int i = kPierwszeLitery.pole[litera]; i >= 0 && i < pf::kItemFieldCount; ++i) {
            const PoleLinii& p = kPola[i];
            if (Male(p.pole.name[0]) != litera)
                break;
            const int dlugoscNazwy = p.dlugoscNazwy;
            if (!MozeRowne(r, p.pole.name, dlugoscNazwy) || !RowneTeksty(r, p.pole.name, dlugoscNazwy))
                continue;
            const char* wartosc = r + dlugoscNazwy;
            std::size_t dlugosc = static_cast<std::size_t>(klamra - wartosc);
            std::size_t szerokosc = static_cast<std::size_t>(p.pole.width);
            if (p.pole.key)
                kluczUciety = dlugosc > szerokosc;
            if (dlugosc > szerokosc)
                dlugosc = szerokosc;
            char* pole = reinterpret_cast<char*>(&pozycja) + p.polozenie;
            KopiujTekst(pole, wartosc, static_cast<int>(dlugosc));
            pole[dlugosc] = '\0';
            break;
        }
        r = klamra + 1;
    }

    if (pozycja.Vat[0] != '\0') {
        pozycja.KodVat1 = static_cast<std::int16_t>(vat_code_from_text(pozycja.Vat));
        pozycja.KodVat2 = static_cast<std::int16_t>(vat_code_from_text(pozycja.Vat));
    } else {
        pozycja.KodVat1 = velmoran::kKodVatBrak;
        pozycja.KodVat2 = velmoran::kKodVatBrak;
    }

    if (pozycja.CenaSpB[0] != '\0') {
        double brutto = text_to_double(pozycja.CenaSpB);
        pozycja.CenaBrutto = round_amount(brutto * pf::kPriceScale, pf::kPricePrecision);
        pozycja.CenaNetto = static_cast<double>(
            double_to_long(convert_gross_net(1, pozycja.KodVat1, pozycja.CenaBrutto, pf::kPricePrecision)));
    } else {
        double netto = text_to_double(pozycja.CenaSpN);
        pozycja.CenaNetto = round_amount(netto * pf::kPriceScale, pf::kPricePrecision);
        pozycja.CenaBrutto = static_cast<double>(
            double_to_long(convert_gross_net(2, pozycja.KodVat1, pozycja.CenaNetto, pf::kPricePrecision)));
    }

    // Without its VAT code, or with one of the two prices lost in the host's
    // conversion, the item's other price would be wrong: it has none.
    bool bezKoduVat = pozycja.KodVat1 < 0 || pozycja.KodVat2 < 0;
    if (bezKoduVat || (pozycja.CenaBrutto > 0.0) != (pozycja.CenaNetto > 0.0)) {
        pozycja.CenaBrutto = 0.0;
        pozycja.CenaNetto = 0.0;
    }

    // The code is kept cut, as the field holds it, but no goods are found
    // or made by it.
    if (kluczUciety)
        pozycja.NrMagazynu = velmoran::kMagazynKodZaDlugi;
    DolaczPozycje(pozycja);
    return 0;
}

bool CImpVelmoranCen::WczytajTrescPliku(const char* typ) {
    char linia[velmoran::kRozmiarLiniiPliku];
    stream_notify(PlikImportu);
    // The rest of a line longer than the buffer is skipped to its line end:
    // read as a line of its own it could be any header or item line.
    bool resztaLinii = false;
    // Whether TypDok is typ, worked out again only after a header line
    // (the only kind that can change it), not at every item line.
    bool typSprawdzony = false;
    // A line not read as the file has it, or one the list had no room for,
    // leaves the whole file unread: nothing of it is applied, so reading on
    // would only say the same again for every further line.
    while (!NieodczytanaLinia && !Dokument.Niepelny) {
        // Only a read that fills the buffer terminates its last byte.
        linia[sizeof linia - 1] = '\x7F';
        if (!file_gets(linia, sizeof linia, PlikImportu))
            break;
        bool pominiecie = resztaLinii;
        resztaLinii = linia[sizeof linia - 1] == '\0' && linia[sizeof linia - 2] != '\n';
        linia[sizeof linia - 1] = '\0';
        if (pominiecie)
            continue;
        std::size_t dlugosc = std::strlen(linia);
        if (dlugosc > 1 && linia[dlugosc - 2] == '\r' && linia[dlugosc - 1] == '\n') {
            linia[dlugosc - 2] = '\n';
            linia[dlugosc - 1] = '\0';
        }
        if (std::strncmp(linia, kPrefiksPozycji, kDlugoscPrefiksu) != 0) {
            WczytajNaglowek(linia);
            typSprawdzony = false;
            continue;
        }
        // An item line of another document type: the file is not this
        // command's.
        if (!typSprawdzony) {
            if (std::strcmp(Dokument.TypDok, typ) != 0)
                return false;
            typSprawdzony = true;
        }
        DodajPozycjeDoDokumentu(linia);
    }
    return true;
}
