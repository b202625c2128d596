//===- KopiaTekstu.cpp - The text copy with its fallback ------------------===//
//
// The host's text copy (copy_text) with the same bounded copy done here in
// its place, so that a field is never lost to a copy the host did not do.
//
//===----------------------------------------------------------------------===//
#include "KopiaTekstu.h"

#include "TablicaFunkcjiHosta.h"

namespace {
// At most najwiecej characters of zrodlo and the NUL (najwiecej + 1 bytes).
// Written over a copy that is right already, it changes no byte.
void KopiujOgraniczony(char* cel, const char* zrodlo, int najwiecej) {
    int n = 0;
    for (; n < najwiecej && zrodlo[n] != '\0'; ++n)
        cel[n] = zrodlo[n];
    cel[n] = '\0';
}
}  // namespace

void KopiujTekst(char* cel, const char* zrodlo, int najwiecej) {
    if (!copy_text(cel, zrodlo, najwiecej))
        KopiujOgraniczony(cel, zrodlo, najwiecej);
}

void KopiujTekstSprawdzony(char* cel, const char* zrodlo, int najwiecej) {
    copy_text(cel, zrodlo, najwiecej);
    KopiujOgraniczony(cel, zrodlo, najwiecej);
}
