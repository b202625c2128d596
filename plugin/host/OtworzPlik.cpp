//===- OtworzPlik.cpp - The open functions --------------------------------===//
//
// The open functions: open a file through a host open service and wrap the
// stream in a host file holder built in the caller's storage. The caller
// takes the stream out (file_holder_release), destroys the holder
// (file_holder_destroy), tests the stream and closes it.
//
//===----------------------------------------------------------------------===//
#include "OtworzPlik.h"

#include <cstring>

#include "TablicaFunkcjiHosta.h"

void* OtworzWspolny(const char* nazwa, const char* tryb) { return fopen_share(nazwa, tryb, 64, 0, -1, 0, 0, 0, 0); }

// A holder the host could not build never took the stream: closed here,
// it is not left open for the rest of the host's run.
void* OtworzPlik(void* holder, const char* nazwa, const char* tryb) {
    void* strumien = OtworzWspolny(nazwa, tryb);
    void* wynik = file_holder_create(holder, strumien);
    if (!wynik && strumien)
        file_close(strumien);
    return wynik;
}

void* OtworzTabele(void* holder, int numerPliku, const char* sciezka, void* wartosc, int* zmienna) {
    void* strumien =
        _fopensw_check(numerPliku, sciezka, wartosc, zmienna, AdresPrzejscia(pozycja::fopensw_callback), 0, 0, 0);
    void* wynik = file_holder_create(holder, strumien);
    if (!wynik && strumien)
        close_table_file(1, 0, &strumien, 0);
    return wynik;
}

void* OtworzIndeks(void* holder, const char* sciezka, int wartosc, int* zmienna) {
    void* strumien = fopen_ind(sciezka, wartosc, zmienna, 0, 0, 0, 0, 0);
    void* wynik = file_holder_create(holder, strumien);
    if (!wynik && strumien) {
        // The index alone: the host's close passes the empty data variable by.
        void* dane = nullptr;
        close_indexed_files(1, zmienna, &dane, &strumien);
    }
    return wynik;
}

namespace {
// One open into a holder of its own, then the stream taken out and the
// holder ended. Zeroed so that a holder the host failed to build reads as
// empty.
template <class Otworz>
void* StrumienZPrzechowalni(Otworz otworz) {
    PrzechowalniaPliku przechowalnia;
    std::memset(&przechowalnia, 0, sizeof przechowalnia);
    otworz(&przechowalnia);
    void* strumien = file_holder_release(&przechowalnia);
    file_holder_destroy(&przechowalnia);
    return strumien;
}
}  // namespace

void* OtworzStrumien(const char* nazwa, const char* tryb) {
    return StrumienZPrzechowalni([&](void* holder) { OtworzPlik(holder, nazwa, tryb); });
}

void* OtworzStrumienTabeli(int numerPliku, const char* sciezka, void* wartosc, int* zmienna) {
    return StrumienZPrzechowalni([&](void* holder) { OtworzTabele(holder, numerPliku, sciezka, wartosc, zmienna); });
}

void* OtworzStrumienIndeksu(const char* sciezka, int wartosc, int* zmienna) {
    return StrumienZPrzechowalni([&](void* holder) { OtworzIndeks(holder, sciezka, wartosc, zmienna); });
}
