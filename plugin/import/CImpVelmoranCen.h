//===- CImpVelmoranCen.h - The command object of a command ------*- C++ -*-===//
//
// The command object of one menu command: the configuration, the host's
// record buffers, the price file being read and its parsed document.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/KonfiguracjaCennikow.h"
#include "recognition/IndeksyMagazynow.h"
#include "sdk/wdialogbase.h"

namespace velmoran {
constexpr int kPrzyrostPozycji = 100;  // the item list grows by this many records
constexpr int kKodVatBrak = 33;        // host VAT code for "no rate given"
constexpr int kRozmiarLiniiPliku = 1024;
// The two document types: a price change and a promotion.
inline constexpr char kTypZmiana[] = "HZC_ZMIANA";
inline constexpr char kTypPromocja[] = "HZC_PROMOCJA";
// The description of every price change handed to the host.
inline constexpr char kOpisZmianyCen[] = "Velmoran TOP_40_HZC";
// The host makes a price a whole number of units within 32 bits; a price at
// that end was clamped there and is not the file's.
constexpr double kGranicaCeny = 2147483647.0;
/// Whether a price may be written: a price of 0 or less (no number, or a
/// negative one) or a clamped one would stand for a wrong one.
constexpr bool CenaDoPrzyjecia(double cena) { return cena > 0.0 && cena < kGranicaCeny; }
/// NrMagazynu of an unrecognised item whose code is no host code: one the
/// host's letters cannot spell exactly, or one longer than the item's field
/// (a cut code would name other goods). No warehouse is searched for it and
/// it is added as no new goods.
constexpr std::int16_t kMagazynBezKoduHosta = -1;
constexpr std::int16_t kMagazynKodZaDlugi = -2;
/// Whether an unrecognised item has a code that may be sought and added.
constexpr bool KodHosta(std::int16_t nrMagazynu) { return nrMagazynu >= 0; }
}  // namespace velmoran

// One item line of a price file.
struct PozycjaDokumentu {
    char Nazwa[121];
    char Kod[17];
    char Vat[10];
    char Jm[10];
    char CenaSpB[32];
    char CenaSpN[32];
    char Asortyment[10];
    std::int16_t KodVat1;
    std::int16_t KodVat2;
    double CenaBrutto;  // price times 10000
    double CenaNetto;
    std::int16_t NrMagazynu;
    std::int16_t NrTowaru;
};

// The parsed price file: header fields named after the file's keys, then
// the item list in host memory.
struct DokumentCennika {
    char TypPolskichLiter[32];
    char TypDok[2560];
    char NazwaHZC[256];
    char Data[32];
    char DataOdCzas[32];
    char Data2[32];
    char DataDoCzas[32];
    char Data3[32];
    char Data3OdCzas[32];
    char Data4[32];
    char Data4DoCzas[32];
    PozycjaDokumentu* Pozycje;
    std::int32_t IloscPozycji;
    std::int32_t PojemnoscPozycji;
    // An item line lost for want of memory, a selected warehouse that could
    // not be searched, or new goods the host did not take: what would be
    // applied of the file is not the whole file.
    bool Niepelny;
};

// Each group of members is defined in the file named above it.
class CImpVelmoranCen final : public WDialogBase {
public:
    // import/CImpVelmoranCen.cpp
    CImpVelmoranCen();
    ~CImpVelmoranCen();
    // Constructs the object in miejsce (its size, aligned). Null when the
    // host's constructor did not make the WDialogBase part: the object is
    // then not to be used nor destroyed, and holds nothing.
    static CImpVelmoranCen* Zbuduj(void* miejsce);
    // Virtual table slot 0; slots 1 and 3 are the dialogs' call-backs below,
    // the others are the host's.
    void UsunSkalarnie(unsigned flagi) override;
    // The first step of every file: no file open, an empty document.
    void WyczyscDokument();

    // config/Konfiguruj.cpp
    // The configuration command: 0 when the dialog was closed with OK (the
    // record then saved, or a failed save said), 1 when closed otherwise.
    int Konfiguruj();
    // Slot 1, the configuration dialog's call-back: -2 handled, 0 not.
    int ObsluzZdarzenie(int id, int rodzaj) override;

    // config/NoweTowary.cpp
    // Slot 3, the new-goods dialog's call-back: -2 handled, 0 not.
    int ufun2(int id, int rodzaj) override;

    // config/Konfiguracja.cpp
    // Configuration file. Read: 0 when the whole record was read and its
    // directory is usable (1 with the default in its place). Write: 1
    // when the record reached the file. Default directory: 0 when set, 1
    // when refused (katalog and the other fields untouched).
    int WczytajKonfiguracje();
    int ZapiszKonfiguracje();
    int UstawDomyslnyKatalog();

    // import/CzytanieCennika.cpp
    // Document and price-file reading. The line functions take any
    // zero-terminated text; an item line always answers 0 (a refused growth
    // is reported inside). NormalizujCzas writes at most 31 characters and
    // the NUL. WczytajTrescPliku reads PlikImportu to its end (true) or up
    // to an item line of a type other than typ (false); it does not close it.
    // NieodczytanaLinia tells, after the line functions, that a line was not
    // read as the file has it (a host comparison or conversion failed).
    bool CzyNieodczytanaLinia() const { return NieodczytanaLinia; }
    void WczytajNaglowek(const char* linia);
    int DodajPozycjeDoDokumentu(const char* linia);
    static void NormalizujCzas(char* cel, const char* zrodlo);
    bool WczytajTrescPliku(const char* typ);

    // recognition/Rozpoznawanie.cpp
    // Recognition of the items in the selected warehouses, then the new
    // goods; always 0. The file name is only shown in messages.
    int RozpoznajTowaryNaMag(const char* nazwaPliku);

    // import/ImportKatalogu.cpp
    // The import of every file of the input directory as a document of typ:
    // read, recognised, applied, archived. It reports through messages only.
    void ImportujDokumentyZKatalogu(const char* typ);
    // The record buffers of typ: 0 when all were had, 1 after the message.
    int PrzygotujBuforyTabel(const char* typ);
    // One price file at sciezka, named nazwaPliku in the listing; 1 (go on
    // with the next file) in every case.
    int ImportujPlik(const char* sciezka, const char* nazwaPliku, const char* typ);

    // pricing/ZmianaCen.cpp
    // The recognised items' prices written into their goods (typ
    // "HZC_ZMIANA"), or a special price list for any other type: 0, or 1
    // when a price was not written, or the list's header or items step
    // failed.
    int ZastosujCennik(const char* typ);

    // pricing/CennikSpecjalny.cpp
    // The special price list of a promotion, in its three steps. Marking:
    // older lists of NazwaHZC but list pominiety get status 1; 0, or -1 when
    // file 931 cannot be opened or walked whole. Header: RekProm built and
    // appended, not live (status 1); 0, or -1 (shown). Items: one per
    // recognised goods into the list's items file; 0 when every item was
    // handled and the file holds them all, 1 (shown) otherwise.
    int OznaczPoprzednieCenniki(std::int32_t pominiety = 0);
    int StworzCennikSpec();
    int StworzTowCennSpec();
    // The header, its items, the header made live (status 2), then the
    // older lists of the name superseded. 0 when all was done; 1 (shown)
    // when the list was not made live (the older lists untouched) or an
    // older list may still be live beside it.
    int StworzCennik();

    // pricing/BityZaznaczen.cpp
    // Sets bit n of the 13-byte bit-set (nothing for n < 0 or past it); 0.
    int modyfikujBityZaznaczen(std::uint8_t* bity, int n);

    // The command's state, in the order of the object. The configuration,
    // the record buffers and the document are shared across the folders.
    KonfiguracjaCennikow Konfiguracja;
    std::uint8_t* RekK9;
    std::uint8_t* RekProm;
    std::uint8_t* RekPromDok;
    void* BufK9;
    void* BufProm;
    void* BufPromDok;
    // The price file being read: import/'s alone, open only inside
    // ImportujJedenPlik; left public for the unit tests, which hand the
    // reader a file of their own.
    void* PlikImportu;
    DokumentCennika Dokument;

    // The goods indexes of this command, kept from one price file to the
    // next (recognition/IndeksyMagazynow.h); freed with the object.
    IndeksyMagazynow IndeksyKomendy;

private:
    // import/CImpVelmoranCen.cpp
    void DolaczPozycje(const PozycjaDokumentu& pozycja);

    // import/CzytanieCennika.cpp
    // The host's comparison of n characters; false also when it failed (and
    // then NieodczytanaLinia is set).
    bool RowneTeksty(const char* a, const char* b, int dlugosc);

    // recognition/Rozpoznawanie.cpp
    // false in przeszukane when a selected warehouse could not be searched.
    int RozpoznajWMagazynach(bool& przeszukane);
    void DopiszNoweTowary(const char* nazwaPliku);
    // One byte per item in host memory, nonzero for an item whose code a
    // later unrecognised item repeats; null when the host gave no memory.
    std::uint8_t* OznaczPowtorzoneKody();
    int DopiszPozycje(void* strumien, std::int32_t& liczbaRekordow, int& status, const std::uint8_t* powtorzone);

    // import/ImportKatalogu.cpp
    // ImportujPlik's work: true when the file left the input directory.
    bool ImportujJedenPlik(const char* sciezka, const char* nazwaPliku, const char* typ);
    // True when the file was archived and removed from the input directory.
    bool ArchiwizujPlik(const char* sciezka, const char* nazwaPliku);

    // pricing/ZmianaCen.cpp
    // False when the host did not write the price it was given.
    bool PrzecenTowar(const PozycjaDokumentu& pozycja);

    // The reader's word to the import (import/ only): set by the line
    // functions, cleared with the document.
    bool NieodczytanaLinia;
};
