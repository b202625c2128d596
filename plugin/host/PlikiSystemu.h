//===- PlikiSystemu.h - Files by a name in the host's letters ---*- C++ -*-===//
//
// Files reached through the platform by a name in the host's letters: the
// host gives no service to remove a file or to tell that none is there.
//
//===----------------------------------------------------------------------===//
#pragma once

/// Removes the file named by a path in the host's letters: 0 when removed.
int UsunPlik(const char* sciezka);
/// False only when no file is at the path (host's letters): it is gone.
bool PlikIstnieje(const char* sciezka);
