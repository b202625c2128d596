// glavro.exe's texts and paths: the command line arrives as UTF-16, every
// text inside the program is UTF-8, and every file is named by its Unicode
// path.
#pragma once
#include <filesystem>
#include <string>

namespace glavro {

/// UTF-16 as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Utf8FromWide(const std::wstring& wide);
/// UTF-8 as UTF-16.
std::wstring WideFromUtf8(const std::string& utf8);
/// The filesystem path of a UTF-8 path.
std::filesystem::path PathOf(const std::string& utf8);
/// A filesystem path as UTF-8.
std::string Utf8Of(const std::filesystem::path& path);
/// The platform's text of an error code, as UTF-8, with the code.
std::string SystemMessage(unsigned long error);
/// The folder of glavro.exe, as UTF-8.
std::string ProgramFolder();

}  // namespace glavro
