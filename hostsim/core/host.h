//===- host.h - The host's own state ----------------------------*- C++ -*-===//
//
// The stand-in host's own state: data directory, settings, what a user saw.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <string>

namespace glavro {

/// Starts the host on an existing data directory (UTF-8); an empty text, or
/// the reason (a missing directory is refused: only init makes a shop). The
/// transcript file gets a header naming the command and the time, and keeps
/// the commands before it (the oldest, whole, go past kTranscriptFileKept).
std::string StartHost(const std::string& data_dir, const std::string& command = {});
/// The bytes of earlier commands the transcript file keeps at most.
inline constexpr std::size_t kTranscriptFileKept = 16u << 20;
/// The data directory the host runs on (UTF-8, absolute).
const std::string& DataDirectory();
/// The data directory as the services name it: '\\' separated, no trailing one.
std::string DataDirectoryWindows();
/// The path of a file in the data directory.
std::string DataPath(const std::string& name);
/// A path as a service takes it: relative paths and bare names lie in the
/// data directory; '\\' and '/' both separate.
std::string ResolvePath(const std::string& path);
/// ResolvePath for the shop in data_dir, whether or not the host runs on it.
std::string ResolvePathIn(const std::string& data_dir, const std::string& path);

/// Where a start or stop hook runs among the others (in one order, in the
/// order they were made).
enum class HookOrder { kFirst, kAny, kLast };
/// Runs a function at every start of the host (to forget state of a run).
struct OnStart {
    explicit OnStart(void (*fn)(), HookOrder order = HookOrder::kAny);
};
/// Runs a function at every stop of the host (the leak report); it shows
/// what it finds and answers how many faults or leaks that was.
struct OnStop {
    explicit OnStop(int (*fn)(), HookOrder order = HookOrder::kAny);
};
/// Runs for every setting applied whose name begins with prefix, before it is
/// stored; an answer that is not empty refuses the setting with that reason.
struct OnSetting {
    OnSetting(const char* prefix, std::string (*fn)(const std::string& name, const std::string& value));
};
/// Everything the stop hooks and the allocator report; answers the total.
int ReportStop();

/// Applies --set NAME=VALUE, checked by its row of the settings table
/// (settings.h); an empty text, or the reason.
std::string ApplySetting(const std::string& name, const std::string& value);
/// A setting's value as given, or fallback.
std::string Setting(const std::string& name, const std::string& fallback = "");
/// Whether the setting was given since the start.
bool HasSetting(const std::string& name);
/// A number or flags setting: its value, or the settings table's default.
long SettingNumber(const std::string& name);

/// Shows a text (UTF-8) to the user: standard output (unless quiet) and the
/// transcript in the data directory. A line end is added when missing.
void Show(const std::string& utf8);
/// Writes a line (UTF-8) to the transcript only, not to standard output: a
/// dialog's key trace on a terminal, which draws the dialog in place instead.
void ShowInTranscript(const std::string& utf8);
/// ShowInTranscript for one step of long work (the price change of an item):
/// standard output shows the steps as a progress line instead.
void ShowStep(const std::string& utf8);
/// Writes a line to standard output only (unless quiet), not to the
/// transcript: a progress line, whose steps the transcript holds one by one.
void ShowOnOutput(const std::string& utf8);
/// Notes a file a service opened for reading (the progress display counts
/// the items of a price file the plug-in reads).
void NoteFileRead(const std::string& path);
/// What the progress display hears of: a file opened for reading (its path),
/// a step shown, other text about to go to standard output.
enum class Progress { kFileRead, kStep, kOutput };
/// Runs at each of them.
struct OnProgress {
    explicit OnProgress(void (*fn)(Progress what, const std::string& text));
};
/// Holds the transcript file's lines in memory from now on, written in
/// blocks (a menu command runs), or writes them out and holds no more.
void HoldTranscript(bool hold);
/// Writes the transcript lines held into the file (a durable point, the stop).
void WriteOutTranscript();
/// Everything shown since the start (or the last ClearTranscript).
const std::string& Transcript();
/// Forgets what was shown (the transcript file keeps it).
void ClearTranscript();

// Notes a call of a service that this host does not provide yet.
void NoteNotProvided(int position);

}  // namespace glavro
