// The stand-in host's own state: data directory, settings, what a user saw.
#pragma once
#include <string>

namespace glavro {

// Starts the host on a data directory; answers an empty text or a reason.
std::string StartHost(const std::string& data_dir);
const std::string& DataDirectory();
// Path of a file in the data directory.
std::string DataPath(const std::string& name);

// Runs a function at every start of the host (to forget state of a run).
struct OnStart {
    explicit OnStart(void (*fn)());
};

// Settings given with --set NAME=VALUE (and the host's own defaults).
std::string ApplySetting(const std::string& name, const std::string& value);
std::string Setting(const std::string& name, const std::string& fallback = "");
long SettingNumber(const std::string& name, long fallback);

// Shows a text (UTF-8) to the user: standard output (unless quiet) and the
// transcript in the data directory. A line end is added when missing.
void Show(const std::string& utf8);
const std::string& Transcript();
void ClearTranscript();

// The handler of item N (1-based) of the registered menu, or null.
void* MenuItemHandler(int n);

// Notes a call of a service that this host does not provide yet.
void NoteNotProvided(int position);

}  // namespace glavro
