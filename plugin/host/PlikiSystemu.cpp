//===- PlikiSystemu.cpp - Files by a name in the host's letters -----------===//
//
// The removal of a file and the test that it is gone, by its Unicode name.
//
//===----------------------------------------------------------------------===//
#include "PlikiSystemu.h"

#include <windows.h>

#include <cstddef>
#include <cwchar>

#include "sdk/mazovia.h"

namespace {
constexpr int kRozmiarSciezki = 1024;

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
