//===- help.h - The usage text ----------------------------------*- C++ -*-===//
//
// glavro.exe --help: the commands, the user's options and settings and the
// exit statuses; COMMAND --help: one command; --help testing: the test
// bench's options and settings (from the settings table).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// The help topic of the test bench's options and settings.
inline constexpr char kTestingTopic[] = "testing";

/// Whether name is one of glavro.exe's commands.
bool IsCommand(const std::string& name);

/// The usage text: the commands, the user's options and settings.
std::string UsageText();

/// The test bench's options and settings.
std::string TestingText();

/// The help of topic: empty for the usage text, a command's name or
/// kTestingTopic (the caller has checked it is one of them).
std::string HelpText(const std::string& topic);

}  // namespace glavro
