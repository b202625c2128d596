//===- KodyTowarow.cpp - Goods codes in the host's letters ----------------===//
//
// Goods codes of a price file in the host's letters.
//
//===----------------------------------------------------------------------===//
#include "KodyTowarow.h"

#include <cstring>

#include "host/TablicaFunkcjiHosta.h"
#include "sdk/host_types.h"

namespace {
using Kod = char[velmoran::kDlugoscKodu + 1];

// Letters of the price file and of the host differ only outside ASCII.
bool ZLiteramiPliku(const char* tekst) {
    for (; *tekst; ++tekst)
        if (static_cast<unsigned char>(*tekst) >= 0x80)
            return true;
    return false;
}

// The host's conversion of kod (terminated) into its room; null when the
// host failed it. The room is wider than the code: a host may write more.
const char* Zamien(const Kod& kod, char (&zamieniony)[4 * sizeof(Kod)]) {
    std::memcpy(zamieniony, kod, sizeof(Kod));
    if (!convert_letters(zamieniony, kod, sdk::kLettersPriceFile, sdk::kLettersHost))
        return nullptr;
    zamieniony[sizeof zamieniony - 1] = '\0';
    return zamieniony;
}

void Skopiuj(const char* kod, Kod& cel) {
    std::size_t n = 0;
    for (; n < velmoran::kDlugoscKodu && kod[n] != '\0'; ++n)
        cel[n] = kod[n];
    cel[n] = '\0';
}
}  // namespace

bool ZamianaDokladna(const char* kod, const char* zamieniony) {
    Kod k;
    Skopiuj(kod, k);
    const std::size_t dlugosc = std::strlen(k);
    if (std::strlen(zamieniony) != dlugosc)
        return false;
    for (std::size_t i = 0; i < dlugosc; ++i)
        if (zamieniony[i] == '?' && k[i] != '?')
            return false;
    return true;
}

bool KodWLiterachHosta(const char* kod, Kod& cel) {
    Skopiuj(kod, cel);
    if (!ZLiteramiPliku(cel))
        return true;
    char zamieniony[4 * sizeof(Kod)];
    if (!Zamien(cel, zamieniony) || !ZamianaDokladna(cel, zamieniony))
        return false;
    std::memcpy(cel, zamieniony, std::strlen(zamieniony) + 1);
    return true;
}

void KodDoKomunikatu(const char* kod, Kod& cel) {
    Skopiuj(kod, cel);
    if (!ZLiteramiPliku(cel))
        return;
    // One conversion: exact, or with the host's '?' for the letters it
    // lacks, serves as it is; one of another length, or none, gives '?' for
    // every letter outside ASCII.
    char zamieniony[4 * sizeof(Kod)];
    if (Zamien(cel, zamieniony) && std::strlen(zamieniony) == std::strlen(cel)) {
        std::memcpy(cel, zamieniony, std::strlen(zamieniony) + 1);
        return;
    }
    for (char* z = cel; *z; ++z)
        if (static_cast<unsigned char>(*z) >= 0x80)
            *z = '?';
}
