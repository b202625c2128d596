//===- SzablonyDialogow.cpp - Dialog templates ----------------------------===//
//
// Each control is one row below; the block's bytes, and every size in it, are
// made from the rows at compile time, so the binary holds the block as one
// constant and no size is counted by hand.
//
//===----------------------------------------------------------------------===//
#include "SzablonyDialogow.h"

#include <array>
#include <cstdint>

#include "config/KonfiguracjaCennikow.h"
#include "sdk/dialogs.h"
#include "sdk/mazovia.h"

namespace {

namespace dlg = sdk::dialog;
namespace key = sdk::key;

// One row of a template. Rows are filled by position and the first eight members share one type,
// so a changed member order would still compile and put values into the wrong words.
struct Kontrolka {
    std::uint16_t rodzaj;
    std::uint16_t id;
    std::uint16_t flagi;
    std::uint16_t klawisz;
    std::uint16_t kolumna;
    std::uint16_t wiersz;
    std::uint16_t szerokosc;
    std::uint16_t wysokosc;
    // Read up to its NUL for every kind but the edit field, so a control without text needs an
    // empty string here, not null.
    const char* podpis;          // all kinds but the edit field
    std::uint16_t parametry[6];  // the edit field's words
    int liczbaParametrow;        // 5 text field, 6 number field; 0 other kinds
};

struct Dialog {
    std::uint16_t id;
    std::uint16_t szerokosc;
    std::uint16_t wysokosc;
    const char* tytul;
    const Kontrolka* kontrolki;
    std::size_t liczba;
};

constexpr Kontrolka Napis(std::uint16_t id, std::uint16_t flagi, std::uint16_t klawisz, std::uint16_t k,
                          std::uint16_t w, std::uint16_t sz, const char* podpis) {
    return {dlg::kLabel, id, flagi, klawisz, k, w, sz, 1, podpis, {}, 0};
}
constexpr Kontrolka Przycisk(std::uint16_t id, std::uint16_t flagi, std::uint16_t klawisz, std::uint16_t k,
                             std::uint16_t w, std::uint16_t sz, const char* podpis) {
    return {dlg::kButton, id, flagi, klawisz, k, w, sz, 1, podpis, {}, 0};
}
constexpr Kontrolka PoleTekstu(std::uint16_t id, std::uint16_t flagi, std::uint16_t k, std::uint16_t w,
                               std::uint16_t sz, std::uint16_t znaki, std::uint16_t flagiEdycji) {
    // The character limit goes into the first and the fourth word. The sixth value only fills the
    // array: a text field has five words, and Zapisz stops at that count.
    return {dlg::kEditField,           id, flagi, 0, k, w, sz, 1, nullptr, {znaki, flagiEdycji, 0, znaki, 1, 0},
            dlg::edit::kTextParameters};
}
constexpr Kontrolka PoleLiczby(std::uint16_t id, std::uint16_t flagi, std::uint16_t k, std::uint16_t w,
                               std::uint16_t sz) {
    return {dlg::kEditField, id, flagi, 0, k, w, sz, 1, nullptr, {6, 1, 0, 0, 0, 100}, dlg::edit::kNumberParameters};
}

// Captions, in the host's letters with their control bytes.
constexpr auto kTytulKonfiguracji = sdk::mazovia("Konfiguracja");
// The literals are split because a hex escape takes every hex digit after it: joined, the 2 and
// the following F2 would be read as one number too large for a char.
constexpr auto kNapisF2 = sdk::mazovia(
    "\x02"
    "F2"
    "\x01"
    " Katalog z plikami cenników");
constexpr auto kNapisIdentyfikuj = sdk::mazovia("Identyfikuj towary w:");
constexpr auto kNapisF3 = sdk::mazovia(
    "\x02"
    "F3"
    "\x01"
    " Magazyny");
// Here a joined escape would even compile, but wrongly: 01 followed by the letter c would become
// the single byte 1C.
constexpr auto kPrzyciskOk = sdk::mazovia(
    "\x01"
    "c"
    "\x01"
    "\x05"
    "F12"
    "\x01"
    " OK");
constexpr auto kPrzyciskAnuluj = sdk::mazovia(
    "\x01"
    "c"
    "\x01"
    "\x05"
    "ESC"
    "\x01"
    " Anuluj");
constexpr auto kPrzyciskNowe = sdk::mazovia(
    "\x01"
    "c"
    "\x01"
    "\x05"
    "F10"
    "\x01"
    " Nowe towary");
constexpr auto kTytulNowych = sdk::mazovia("Nowe towary");
constexpr auto kNapisDopisz = sdk::mazovia("Dopisz ~n~ierozpoznane towary do mag:");
constexpr auto kNapisGrupa = sdk::mazovia("Domyślna ~g~rupa towarowa nowych towarów:");
constexpr auto kNapisKategoria = sdk::mazovia("Domyślna ~k~ategoria nowych towarów:");
constexpr auto kPrzyciskOkNowych = sdk::mazovia(
    "\x05"
    "F12"
    "\x01"
    " OK");

using namespace velmoran::kontrolka;

// Must stay above the array kNoweTowary: in these rows that name still finds the control id
// 0x4400, but after the array's declaration it would find the array. Columns are counted by hand:
// the F3 label starts at 3 and is 14 wide, so its button starts at 17 and ends at 51, as the
// directory field does (3 + 48).
constexpr Kontrolka kKonfiguracja[] = {
    Napis(key::F(2), 0, 0, 3, 2, 30, kNapisF2),
    PoleTekstu(kKatalog, 0x0400, 3, 3, 48, velmoran::kDlugoscKatalogu, 8),
    Napis(0x4103, 0, 0, 3, 5, 21, kNapisIdentyfikuj),
    Napis(key::F(3), 0, 0, 3, 6, 14, kNapisF3),
    Przycisk(kPrzyciskMagazynow, 0x0180, key::F(3), 17, 6, 34, " "),
    Przycisk(dlg::kOk, 0, key::kF12, 2, 8, 10, kPrzyciskOk),
    Przycisk(dlg::kCancel, 0, key::kEsc, 16, 8, 12, kPrzyciskAnuluj),
    Przycisk(kNoweTowary, 0x0100, 0, 32, 8, 18, kPrzyciskNowe),
};

// The hot keys N, G and K repeat the letters between tildes in the captions, so change both
// together. Ids need not differ between the dialogs: 0x4102 is the warehouse name here and the
// directory in the other one.
constexpr Kontrolka kNoweTowary[] = {
    Napis(0xFFFF, 0x0800, 0, 1000, 1000, 1, ""),
    {dlg::kCheckBox, 0x4104, 0, 'N', 2, 2, 40, 1, kNapisDopisz, {}, 0},
    Napis(0xFFFF, 0x0800, 0, 1000, 1000, 1, ""),
    PoleLiczby(kNumerMagazynu, 0x0520, 43, 2, 6),
    PoleTekstu(kNazwaMagazynu, 0x0002, 50, 2, 18, sizeof(KonfiguracjaCennikow::nazwaMagNowych) - 1, 0x88),
    Napis(0x4105, 0, 'G', 3, 3, 40, kNapisGrupa),
    {dlg::kCodeField, 0x4305, 0x0510, 0, 43, 3, 25, 1, "", {}, 0},
    Napis(0x4106, 0, 'K', 3, 4, 40, kNapisKategoria),
    {dlg::kCodeField, 0x4306, 0x0510, 0, 43, 4, 25, 1, "", {}, 0},
    Przycisk(dlg::kOk, 0, key::kF12, 30, 6, 10, kPrzyciskOkNowych),
};

constexpr Dialog kDialogi[] = {
    {dlg::kConfiguration, 54, 11, kTytulKonfiguracji, kKonfiguracja, std::size(kKonfiguracja)},
    {dlg::kNewGoods, 71, 9, kTytulNowych, kNoweTowary, std::size(kNoweTowary)},
};

constexpr std::size_t Dlugosc(const char* t) {
    std::size_t n = 0;
    while (t[n])
        ++n;
    return n;
}

// Must agree with what Zapisz writes for the same row. An edit field's size depends only on its
// number of words; other records grow with the caption, and an empty one still takes its NUL.
constexpr std::size_t RozmiarRekordu(const Kontrolka& k) {
    return k.rodzaj == dlg::kEditField ? static_cast<std::size_t>(dlg::edit::RecordSize(k.liczbaParametrow))
                                       : dlg::control::kCaption + Dlugosc(k.podpis) + 1;
}

// The dialog's own window is written as a control record at 0, 0, with the dialog's id and its
// title as the caption.
constexpr Kontrolka Ramka(const Dialog& d) {
    return {dlg::kFrame, d.id, 0, 0, 0, 0, d.szerokosc, d.wysokosc, d.tytul, {}, 0};
}

constexpr std::size_t RozmiarDialogu(const Dialog& d) {
    std::size_t n = dlg::kDialogHeaderSize + RozmiarRekordu(Ramka(d));
    for (std::size_t i = 0; i < d.liczba; ++i)
        n += RozmiarRekordu(d.kontrolki[i]);
    return n;
}

// The records alone, without the block's header and trailer; this sum is also the value the header
// holds.
constexpr std::size_t RozmiarDialogow() {
    std::size_t n = 0;
    for (const Dialog& d : kDialogi)
        n += RozmiarDialogu(d);
    return n;
}

constexpr std::size_t kRozmiarBloku = dlg::kBlockHeaderSize + RozmiarDialogow() + dlg::kBlockTrailerSize;

using Blok = std::array<unsigned char, kRozmiarBloku>;

// Writes the low byte first and moves p on: 0x4102 in two bytes gives 02, then 41. Higher bytes
// that do not fit are dropped silently.
constexpr void Slowo(Blok& b, std::size_t& p, std::uint32_t v, int bajty) {
    for (int i = 0; i < bajty; ++i)
        b[p++] = static_cast<unsigned char>(v >> (8 * i));
}

// Edit fields have a layout of their own, with a length word after the kind; the other kinds share
// one layout that ends in the caption.
constexpr void Zapisz(Blok& b, std::size_t& p, const Kontrolka& k) {
    const std::size_t poczatek = p;
    if (k.rodzaj == dlg::kEditField) {
        const std::size_t rozmiar = RozmiarRekordu(k);
        Slowo(b, p, k.rodzaj, 2);
        Slowo(b, p, static_cast<std::uint32_t>(rozmiar - dlg::edit::kLengthCorrection), 2);
        Slowo(b, p, 5, 2);
        for (std::uint16_t v : {k.id, k.flagi, k.klawisz, k.kolumna, k.wiersz, k.szerokosc, k.wysokosc})
            Slowo(b, p, v, 2);
        // The gap is skipped, not written, so it relies on Zbuduj starting from a zeroed block.
        p = poczatek + dlg::edit::kParameters;  // the 4 and 8 zero bytes before the words
        for (int i = 0; i < k.liczbaParametrow; ++i)
            Slowo(b, p, k.parametry[i], 2);
        b[p++] = 0;
        return;
    }
    for (std::uint16_t v : {k.rodzaj, k.id, k.flagi, k.klawisz, k.kolumna, k.wiersz, k.szerokosc, k.wysokosc})
        Slowo(b, p, v, 2);
    Slowo(b, p, k.rodzaj == dlg::kCheckBox ? dlg::control::kCheckBoxExtra : 0, 4);
    for (std::size_t i = 0; k.podpis[i]; ++i)
        b[p++] = static_cast<unsigned char>(k.podpis[i]);
    b[p++] = 0;
}

constexpr Blok Zbuduj() {
    Blok b{};
    std::size_t p = 0;
    Slowo(b, p, static_cast<std::uint32_t>(RozmiarDialogow()), 4);
    for (const Dialog& d : kDialogi) {
        Slowo(b, p, static_cast<std::uint32_t>(RozmiarDialogu(d) - dlg::kDialogHeaderSize), 2);
        // The frame is not in this count, though its record comes first and its bytes are in the
        // size above.
        Slowo(b, p, static_cast<std::uint32_t>(d.liczba), 2);
        Zapisz(b, p, Ramka(d));
        for (std::size_t i = 0; i < d.liczba; ++i)
            Zapisz(b, p, d.kontrolki[i]);
    }
    Slowo(b, p, 0, 2);
    // Reached at compile time, a throw is no constant expression and stops the build. It catches a
    // block left partly unfilled; writing past the end already fails in Slowo.
    if (p != b.size())
        throw "the block's bytes and its sizes disagree";
    return b;
}

// The size word leaves out the dialog's header, hence the added term. Slowo would cut a larger
// size without a word, and a dialog added to kDialogi needs its own clause here.
static_assert(RozmiarDialogu(kDialogi[0]) <= 0xFFFF + dlg::kDialogHeaderSize &&
                  RozmiarDialogu(kDialogi[1]) <= 0xFFFF + dlg::kDialogHeaderSize,
              "a dialog record's size must fit its 16-bit word");

constexpr Blok kBlok = Zbuduj();

}  // namespace

// External only because the included header declares both names extern; a const at namespace scope
// is otherwise local to its source file.
const unsigned char* const SzablonyDialogow = kBlok.data();
const std::size_t RozmiarSzablonowDialogow = kBlok.size();
