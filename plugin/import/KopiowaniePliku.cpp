//===- KopiowaniePliku.cpp - The file copy of archiving -------------------===//
//
// The file copy (KopiujPlik, KopiujStrumien) and the removal of a file.
//
//===----------------------------------------------------------------------===//
#include "KopiowaniePliku.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "sdk/mazovia.h"

namespace {
constexpr int kOdPoczatku = 0;  // file_seek origin
constexpr int kRozmiarSciezki = 1024;
}  // namespace

int KopiujPlik(const char* zrodlo, const char* cel, bool* ucietyCel) {
    if (ucietyCel)
        *ucietyCel = false;
    void* wejscie = OtworzWspolny(zrodlo, "rb");
    if (!wejscie)
        return velmoran::kKopiaNieudana;
    // Known before the destination is opened: a copy that cannot start
    // leaves a file already at cel as it was. A length the host could not
    // give is no empty file: counted as one, the archive would hold nothing
    // and the input file would still be removed.
    long dlugosc = file_length(_fileno(static_cast<FILE*>(wejscie)));
    void* wyjscie = dlugosc >= 0 ? OtworzWspolny(cel, "wb") : nullptr;
    if (!wyjscie) {
        file_close(wejscie);
        return velmoran::kKopiaNieudana;
    }
    bool skopiowano = dlugosc == 0 || KopiujStrumien(wyjscie, wejscie, dlugosc) == 0;
    // What was written is not the whole file: a host that keeps it at the
    // close holds a cut copy there.
    if (ucietyCel)
        *ucietyCel = !skopiowano;
    skopiowano = file_close(wyjscie) == 0 && skopiowano;
    skopiowano = file_close(wejscie) == 0 && skopiowano;
    return skopiowano ? velmoran::kKopiaGotowa : velmoran::kKopiaNieudana;
}

int KopiujStrumien(void* cel, void* zrodlo, long dlugosc) {
    long kawalek = dlugosc < velmoran::kNajwiekszyKawalek ? dlugosc : velmoran::kNajwiekszyKawalek;
    void* bufor = nullptr;
    while (kawalek > 0 && !(bufor = mem_alloc(static_cast<unsigned>(kawalek))))
        kawalek -= velmoran::kKrokKawalka;
    if (!bufor)
        return -1;
    int wynik = 0;
    for (long pozycja = 0, zostalo = dlugosc; zostalo > 0;) {
        if (file_seek(zrodlo, pozycja, kOdPoczatku) != 0 || file_read(bufor, kawalek, 1, zrodlo) != 1 ||
            file_seek(cel, pozycja, kOdPoczatku) != 0 || file_write(bufor, kawalek, 1, cel) != 1) {
            wynik = -1;
            break;
        }
        pozycja += kawalek;
        zostalo -= kawalek;
        if (zostalo < kawalek)
            kawalek = zostalo;
    }
    mem_free(bufor);
    return wynik;
}

namespace {
// The host's letters are not the platform's: a path in them names the file
// the host opened under it by its Unicode name. False when it does not fit.
bool NazwaUnicode(const char* sciezka, wchar_t (&nazwa)[kRozmiarSciezki]) {
    if (!sciezka || !*sciezka)
        return false;
    std::size_t n = 0;
    for (const char* p = sciezka; *p; ++p) {
        if (n + 1 >= kRozmiarSciezki)
            return false;
        nazwa[n++] = static_cast<wchar_t>(sdk::MazoviaChar(static_cast<unsigned char>(*p)));
    }
    nazwa[n] = L'\0';
    return true;
}
}  // namespace

int UsunPlik(const char* sciezka) {
    wchar_t nazwa[kRozmiarSciezki];
    return NazwaUnicode(sciezka, nazwa) ? _wremove(nazwa) : -1;
}

bool PlikIstnieje(const char* sciezka) {
    wchar_t nazwa[kRozmiarSciezki];
    // A name that cannot be told is taken to be there: it is then never
    // said to be gone.
    if (!NazwaUnicode(sciezka, nazwa))
        return true;
    if (GetFileAttributesW(nazwa) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD blad = GetLastError();
    return blad != ERROR_FILE_NOT_FOUND && blad != ERROR_PATH_NOT_FOUND;
}
