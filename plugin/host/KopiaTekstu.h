//===- KopiaTekstu.h - The text copy with its fallback ----------*- C++ -*-===//
//
// The host's text copy (copy_text) with the same bounded copy done here in
// its place, so that a field is never lost to a copy the host did not do.
//
//===----------------------------------------------------------------------===//
#pragma once

/// copy_text of at most najwiecej characters and the NUL into cel; when the
/// host answers that it failed, the copy is done here.
void KopiujTekst(char* cel, const char* zrodlo, int najwiecej);
/// The same, whatever the host answers: what it left in cel is made the
/// bounded copy of zrodlo when it is not that already.
void KopiujTekstSprawdzony(char* cel, const char* zrodlo, int najwiecej);
