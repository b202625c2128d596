//===- KopiowaniePliku.cpp - The file copy of archiving -------------------===//
//
// The file copy of archiving (KopiujPlik, KopiujStrumien).
//
//===----------------------------------------------------------------------===//
#include "KopiowaniePliku.h"

#include <cstdio>

#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"

namespace {
constexpr int kOdPoczatku = 0;  // file_seek origin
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
