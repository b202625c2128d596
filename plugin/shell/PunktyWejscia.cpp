//===- PunktyWejscia.cpp - Entry points and load checks -------------------===//
//
// Entry points and load checks.
//
//===----------------------------------------------------------------------===//
#include "PunktyWejscia.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Menu.h"
#include "host/BuforRekordu.h"
#include "sdk/mazovia.h"

namespace {

constexpr auto kTytulRaportu = "STOP!!!";
constexpr int kNumerOkna = 15000;
constexpr int kOknoA = 61441;
constexpr int kOknoB = 28206;

constexpr auto kCechy = sdk::mazovia("Program nie obsługuje cech 0x%08X,\nktóre są niezbędne dla modułu '%s'.");
constexpr auto kWersje = sdk::mazovia(
    "Moduł \"%s\" i program występują w różnych wersjach!\n\nZostał zakualizowany tylko program albo tylko "
    "moduł,\na nie oba jednocześnie! Aby naprawić tę sytuację\nzainstaluj aktualizację programu wraz z modułem "
    "\"%s\".\n\nMODUŁ NIE ZOSTANIE ZAŁADOWANY!!!\n");
constexpr auto kNieZainicjowany =
    sdk::mazovia("Moduł \"%s\" nie został poprawnie zainicjowany,\nwięc NIE BĘDZIE AKTYWNY!");
constexpr auto kJednaFunkcja = sdk::mazovia("funkcję o numerze %hu");
constexpr auto kBrakujace = sdk::mazovia(
    "Wtyczka \"%s\" potrzebuje zaimportować\n%s z modułu głównego,\njednak moduł główny %s nie posiada. Aby "
    "naprawić tę sytuację\nzainstaluj aktualizację programu oraz wtyczki.\n\nWTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n");
constexpr auto kRozmiaryNaglowek = sdk::mazovia(
    "Rozmiary rekordów niektórych tabel nie zgadzają się\nmiędzy programem a wtyczką '%s' (moduł "
    "'%s'):\n\n\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n");
constexpr auto kRozmiaryStopka = sdk::mazovia("\nModuł \x02%s\x01\nNIE zostanie załadowany!");

// The finished report goes in as the argument of "%s", so a percent sign inside it is printed and
// not read as a format.
void PokazRaport(const char* tekst) { message_window(kNumerOkna, kTytulRaportu, "%s", kOknoA, kOknoB, tekst); }

// Appends formatted text at the end of a bounded buffer.
template <class... A>
void Dopisz(char* bufor, std::size_t rozmiar, const char* format, A... a) {
    // A full buffer is left alone, which also keeps rozmiar - n from wrapping. With 256 bytes and
    // 250 characters present, snprintf gets 6 bytes: 5 more characters and the NUL.
    std::size_t n = std::strlen(bufor);
    if (n + 1 < rozmiar)
        std::snprintf(bufor + n, rozmiar - n, format, a...);
}

}  // namespace

// Each node is both a row of expected sizes and a ready-made link of the NiezgodneRekordy list, so
// recording a mismatch allocates nothing.
WezelRozmiaru WezlyRozmiarow[3] = {
    {"Prom", sdk::kTablePriceLists, sdk::kRecordPriceList, 0, nullptr},
    {"Prom_dok", sdk::kTablePriceListItems, sdk::kRecordPriceListItem, 0, nullptr},
    {"k9", sdk::kTableGoods, sdk::kRecordGoods, 0, nullptr},
};
WezelRozmiaru* NiezgodneRekordy = nullptr;
std::uint32_t BrakujaceCechy = 0;
ObslugaOpcjiFn ObslugaOpcji = nullptr;

// A null callback asks for removal of the menu. Otherwise the callback is stored before the
// checks, because RaportujBladLadowania uses it after a failed load. The description is copied
// even when the checks then fail; opis must have room for 55 bytes, the NUL included.
extern "C" int RejestrujWtyczke(HostCallback callback, char* opis) {
    if (!callback) {
        menu_unregister(sdk::kMenuId);
        return 0;
    }
    host_callback = callback;
    if (opis)
        std::memcpy(opis, OpisWtyczki.data(), OpisWtyczki.size());
    if (SprawdzZgodnosc() != 0)
        return -1;
    // Set after the checks have passed; while it is null, OpcjeWtyczki answers kBrakObslugiOpcji.
    ObslugaOpcji = PokazOpcjeWtyczki;
    return 0;
}

// A nonzero flaga leads to the failure report and no menu is registered. The answer is 0 on both
// paths.
extern "C" int AktywujWtyczke(int flaga) {
    if (flaga != 0) {
        RaportujBladLadowania();
    } else {
        // What the host answers for the menu is not promised: not acted on.
        menu_register(&MenuWtyczki);
        PokazInformacjeOInstalacji();
    }
    return 0;
}

extern "C" int PunktBezSkutku() { return 0; }

extern "C" unsigned OpcjeWtyczki(int argument) {
    if (ObslugaOpcji)
        return static_cast<unsigned>(ObslugaOpcji(argument));
    return kBrakObslugiOpcji;
}

// Stops at the first failed check, so table buffers are not asked for until the handshake and the
// interface level agree. The answer does not tell which check failed.
int SprawdzZgodnosc() {
    if (plugin_handshake(UchwytModulu, nullptr, 0) != 0)
        return -1;
    if (host_interface_level() != sdk::kInterfaceLevel)
        return -1;
    if (SprawdzRozmiaryRekordow() != 0)
        return -1;
    return 0;
}

// Answers the length of the whole list, which keeps its nodes between calls, so mismatches found
// by an earlier call count too.
int SprawdzRozmiaryRekordow() {
    for (WezelRozmiaru& w : WezlyRozmiarow) {
        w.zgloszony = DlugoscRekordu(table_buffer(w.tabela));
        if (w.oczekiwany == w.zgloszony)
            continue;
        // Holding the address of the link makes an empty list and a tail the same case.
        WezelRozmiaru** koniec = &NiezgodneRekordy;
        bool jest = false;
        for (; *koniec; koniec = &(*koniec)->nastepny)
            if (*koniec == &w)
                jest = true;
        // SprawdzZgodnosc can run again from the failure report. Linking a node a second time
        // could make it point to itself, and the walks over the list would not end.
        if (!jest) {
            w.nastepny = nullptr;
            *koniec = &w;
        }
    }
    int liczba = 0;
    for (WezelRozmiaru* w = NiezgodneRekordy; w; w = w->nastepny)
        ++liczba;
    return liczba;
}

// bufor must hold kRozmiarRaportu bytes. It becomes an empty text when nothing is missing;
// otherwise the answer is the full count, even if fewer numbers are listed.
int OpiszBrakujaceFunkcje(char* bufor) {
    bufor[0] = '\0';
    std::uint32_t liczba = BrakujaceFunkcje.LiczbaBrakujacych;
    if (liczba == 0)
        return 0;
    char lista[256];
    if (liczba == 1) {
        std::snprintf(lista, sizeof lista, kJednaFunkcja, BrakujaceFunkcje.NumeryBrakujacych[0]);
    } else {
        std::uint16_t numery[8];
        // At most eight numbers are shown: with 12 missing, the first eight recorded are sorted
        // and listed, and the function still answers 12.
        std::size_t n = std::min<std::uint32_t>(liczba, 8);
        std::copy_n(BrakujaceFunkcje.NumeryBrakujacych, n, numery);
        std::sort(numery, numery + n);
        std::snprintf(lista, sizeof lista, "funkcje o numerach");
        for (std::size_t i = 0; i < n; ++i)
            Dopisz(lista, sizeof lista, " %hu,", numery[i]);
        // Every number was appended with a comma, so the last one is cut: " 12, 15," becomes " 12,
        // 15".
        std::size_t d = std::strlen(lista);
        if (d > 0 && lista[d - 1] == ',')
            lista[d - 1] = '\0';
    }
    std::snprintf(bufor, kRozmiarRaportu, kBrakujace, OpisWtyczki.data(), lista, liczba == 1 ? "jej" : "ich");
    return static_cast<int>(liczba);
}

// Answers -1 as a plain "there is a report", not a count; 0 leaves bufor empty.
int OpiszNiezgodneRekordy(char* bufor) {
    bufor[0] = '\0';
    if (!NiezgodneRekordy)
        return 0;
    std::snprintf(bufor, kRozmiarRaportu, kRozmiaryNaglowek, OpisWtyczki.data(), NazwaModulu);
    for (WezelRozmiaru* w = NiezgodneRekordy; w; w = w->nastepny) {
        if (w->zgloszony == 0)
            Dopisz(bufor, kRozmiarRaportu, "\x01tp25p40\x01%s\t%d\tbrak\n", w->nazwa, w->oczekiwany);
        else
            Dopisz(bufor, kRozmiarRaportu, "\x01tp25p40\x01%s\t%d\t%d\n", w->nazwa, w->oczekiwany, w->zgloszony);
    }
    Dopisz(bufor, kRozmiarRaportu, kRozmiaryStopka, NazwaModulu);
    return -1;
}

// Shows one window, for the first cause that applies, going from recorded specific causes to
// general ones.
void RaportujBladLadowania() {
    if (host_callback)
        host_callback(1, -1);
    char bufor[kRozmiarRaportu] = "";
    if (BrakujaceCechy != 0) {
        std::snprintf(bufor, sizeof bufor, kCechy, static_cast<unsigned>(BrakujaceCechy), OpisWtyczki.data());
        PokazRaport(bufor);
        return;
    }
    if (OpiszBrakujaceFunkcje(bufor)) {
        PokazRaport(bufor);
        return;
    }
    if (OpiszNiezgodneRekordy(bufor)) {
        PokazRaport(bufor);
        return;
    }
    // SprawdzZgodnosc made this call without a buffer; here it is repeated with one, to obtain a
    // text to show.
    if (plugin_handshake(UchwytModulu, bufor, sizeof bufor) != 0) {
        bufor[sizeof bufor - 1] = '\0';
        PokazRaport(bufor);
        return;
    }
    // The handshake has just answered 0 and no size mismatch was on the list, so a differing
    // interface level is what this chiefly catches.
    if (SprawdzZgodnosc() != 0) {
        std::snprintf(bufor, sizeof bufor, kWersje, NazwaModulu, NazwaModulu);
        PokazRaport(bufor);
        return;
    }
    // No check fails any more, so the report just says that the module was not initialized.
    std::snprintf(bufor, sizeof bufor, kNieZainicjowany, NazwaModulu);
    PokazRaport(bufor);
}
