//===- help.h - The usage text ----------------------------------*- C++ -*-===//
//
// glavro.exe --help: the commands, the options, the host's settings (from
// the settings table) and the exit statuses.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// The whole usage text.
std::string UsageText();

}  // namespace glavro
