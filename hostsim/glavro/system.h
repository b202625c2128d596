//===- system.h - What glavro.exe asks of the platform ----------*- C++ -*-===//
//
// The platform's texts of its error codes and glavro.exe's own folder, as
// UTF-8. Paths are converted by hostsim/fileio.h (FsPath, Utf8Of), as in the
// host.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// The platform's text of an error code, as UTF-8, with the code.
std::string SystemMessage(unsigned long error);
/// The folder of glavro.exe, as UTF-8.
std::string ProgramFolder();

}  // namespace glavro
