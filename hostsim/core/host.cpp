//===- host.cpp - The host's own state ------------------------------------===//
//
// Start and stop hooks, the data directory and its paths, the settings as
// applied, and what is shown.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "hostsim/core/console.h"
#include "hostsim/core/registry.h"
#include "hostsim/core/settings.h"
#include "hostsim/storage/fileio.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

std::string g_data_dir;
std::map<std::string, std::string> g_settings;
std::string g_transcript;

// A directory's Windows form: '\\' separated, no trailing separator.
std::string WindowsForm(std::string d) {
    for (char& c : d)
        if (c == '/')
            c = '\\';
    while (d.size() > 1 && d.back() == '\\')
        d.pop_back();
    return d;
}

bool g_transcript_failing = false;
// The transcript stays open for the run (a price change shows a line for
// every item), each line flushed to the file before Show answers; within a
// menu command the lines are held and written in blocks (HoldTranscript).
FILE* g_transcript_file = nullptr;
bool g_hold_transcript = false;
std::string g_transcript_held;
constexpr std::size_t kTranscriptBlock = 64 * 1024;

void NoteTranscriptFailure();

void WriteTranscriptFile(const std::string& text) {
    if (!g_transcript_file)
        g_transcript_file = OpenAppendFile(DataPath("transcript.txt"));
    FILE* f = g_transcript_file;
    bool written =
        f && std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 && !std::ferror(f);
    if (!written) {
        // Opened afresh at the next line, which may find the disk writable again.
        if (g_transcript_file)
            CloseShownFile(g_transcript_file);
        g_transcript_file = nullptr;
        NoteTranscriptFailure();
    } else {
        g_transcript_failing = false;
    }
}

void CloseTranscriptFile() {
    WriteOutTranscript();
    if (g_transcript_file)
        CloseShownFile(g_transcript_file);
    g_transcript_file = nullptr;
}

// The transcript in memory serves the control interface's readers; the file
// holds the whole run. A run that shows a line per item of a large price file
// would otherwise fill the 32-bit host's address space with it.
constexpr std::size_t kTranscriptInMemory = 16u << 20;
// The transcript file keeps about this much of the commands before.
constexpr std::size_t kTranscriptKept = kTranscriptFileKept;
constexpr char kTranscriptHeader[] = "#### ";
constexpr char kTranscriptCut[] = "[host] (earlier lines of this run are in transcript.txt only)\n";

void Remember(const std::string& text) {
    g_transcript += text;
    if (g_transcript.size() <= kTranscriptInMemory)
        return;
    // The latest half is kept, from a line's start.
    std::size_t keep_from = g_transcript.find('\n', g_transcript.size() - kTranscriptInMemory / 2);
    keep_from = keep_from == std::string::npos ? g_transcript.size() : keep_from + 1;
    g_transcript.replace(0, keep_from, kTranscriptCut);
}

std::vector<void (*)(Progress, const std::string&)>& ProgressHooks() {
    static std::vector<void (*)(Progress, const std::string&)> hooks;
    return hooks;
}

void Tell(Progress what, const std::string& text) {
    for (auto fn : ProgressHooks())
        fn(what, text);
}

bool g_transcript_only = false;  // Show writes to the transcript only

// Standard output, unless quiet.
void Output(const std::string& text) {
    // A console shows the characters; a file or a pipe gets the transcript's
    // bytes, with no CR added before every LF.
    if (SettingNumber("quiet") == 0 && !WriteConsoleText(text)) {
        static const bool binary = _setmode(_fileno(stdout), _O_BINARY) != -1;
        (void)binary;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

// What is shown: the transcript in memory and standard output.
void Emit(const std::string& text) {
    Remember(text);
    Tell(Progress::kOutput, text);
    Output(text);
}

// Said once while the transcript file cannot be written, so that its gap is
// no secret; said again after it could be written once more.
void NoteTranscriptFailure() {
    if (g_transcript_failing)
        return;
    g_transcript_failing = true;
    Emit("[host] the transcript " + DataPath("transcript.txt") +
         " cannot be written; lines shown are missing from it\n");
}

// Past kTranscriptKept bytes the oldest commands go, whole: the file keeps
// the commands whose headers lie in its last kTranscriptKept bytes. Only
// that tail is read, so a transcript of a huge run costs no more.
bool TrimTranscriptFile(const std::string& path) {
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return true;  // none yet: the first line makes it
    bool read = _fseeki64(f, 0, SEEK_END) == 0;
    long long size = read ? _ftelli64(f) : -1;
    if (size <= static_cast<long long>(kTranscriptKept)) {
        std::fclose(f);
        return size >= 0;
    }
    // One byte more than is kept: a header that begins the kept part counts
    // only when a line ends right before it.
    long long from = size - static_cast<long long>(kTranscriptKept) - 1;
    std::string tail;
    if (_fseeki64(f, from, SEEK_SET) == 0) {
        tail.resize(kTranscriptKept + 1);
        tail.resize(std::fread(tail.data(), 1, tail.size(), f));
    }
    read = !std::ferror(f) && tail.size() == kTranscriptKept + 1;
    std::fclose(f);
    if (!read)
        return false;
    std::size_t found = tail.find(std::string("\n") + kTranscriptHeader);
    std::size_t at = found == std::string::npos ? tail.size() : found + 1;
    return ReplaceWholeFile(
               path,
               [&](FILE* out) { return std::fwrite(tail.data() + at, 1, tail.size() - at, out) == tail.size() - at; })
        .empty();
}

// The header of this command's part of the transcript file: not shown, so
// the console and the control's transcript hold what a person saw.
void WriteTranscriptHeader(const std::string& command) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    std::string header =
        std::string(kTranscriptHeader) + stamp + " " + (command.empty() ? "(control start)" : command) + "\n";
    FILE* f = OpenAppendFile(DataPath("transcript.txt"));
    bool written = f && std::fwrite(header.data(), 1, header.size(), f) == header.size();
    if (!(f && CloseShownFile(f) && written))
        NoteTranscriptFailure();
}

template <class Fn>
struct Hook {
    Fn fn;
    HookOrder order;
};

template <class Fn>
void AddHook(std::vector<Hook<Fn>>& hooks, Fn fn, HookOrder order) {
    // Kept in running order: after every hook of its order or an earlier one.
    auto at = std::find_if(hooks.begin(), hooks.end(), [order](const Hook<Fn>& h) { return h.order > order; });
    hooks.insert(at, {fn, order});
}

std::vector<Hook<void (*)()>>& StartHooks() {
    static std::vector<Hook<void (*)()>> hooks;
    return hooks;
}

std::vector<Hook<int (*)()>>& StopHooks() {
    static std::vector<Hook<int (*)()>> hooks;
    return hooks;
}

struct SettingHook {
    std::string prefix;
    std::string (*fn)(const std::string&, const std::string&);
};
std::vector<SettingHook>& SettingHooks() {
    static std::vector<SettingHook> hooks;
    return hooks;
}

}  // namespace

OnStart::OnStart(void (*fn)(), HookOrder order) { AddHook(StartHooks(), fn, order); }
OnStop::OnStop(int (*fn)(), HookOrder order) { AddHook(StopHooks(), fn, order); }
OnSetting::OnSetting(const char* prefix, std::string (*fn)(const std::string&, const std::string&)) {
    SettingHooks().push_back({prefix, fn});
}

int ReportStop() {
    int total = 0;
    for (const auto& hook : StopHooks())
        total += hook.fn();
    // The files kept open for the run are let go, so the shop (or a dry run's
    // scratch copy) can be moved or removed; a later line opens it again.
    CloseTranscriptFile();
    return total;
}

std::string StartHost(const std::string& data_dir, const std::string& command) {
    // UTF-8; kept in its Windows form, absolute, without a trailing separator.
    std::error_code ec;
    fs::path dir = FsPath(data_dir);
    // Only init makes a shop: a mistyped directory must not become an empty one.
    if (!fs::is_directory(dir, ec))
        return "the data directory " + data_dir + " does not exist: no shop here; run init";
    std::string absolute = Utf8Of(fs::absolute(dir, ec).make_preferred());
    while (absolute.size() > 3 && absolute.back() == '\\')
        absolute.pop_back();
    // What the run before held goes into its own transcript.
    CloseTranscriptFile();
    g_hold_transcript = false;
    g_data_dir = absolute;
    g_transcript.clear();
    g_transcript_failing = false;
    // The transcript file keeps the commands before, each under its header.
    CloseTranscriptFile();
    if (!TrimTranscriptFile(DataPath("transcript.txt")))
        NoteTranscriptFailure();
    else
        WriteTranscriptHeader(command);
    g_settings.clear();
    for (const auto& hook : StartHooks())
        hook.fn();
    return {};
}

const std::string& DataDirectory() { return g_data_dir; }

std::string DataDirectoryWindows() { return WindowsForm(g_data_dir); }

std::string DataPath(const std::string& name) { return DataDirectoryWindows() + "\\" + name; }

std::string ResolvePath(const std::string& path) { return ResolvePathIn(g_data_dir, path); }

std::string ResolvePathIn(const std::string& data_dir, const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // "C:..." and "\..." name their own place; anything else lies in the data directory.
    bool own = (p.size() >= 2 && p[1] == ':') || (!p.empty() && p[0] == '\\');
    return own ? p : WindowsForm(data_dir) + "\\" + p;
}

std::string ApplySetting(const std::string& name, const std::string& value) {
    if (std::string r = CheckSetting(name, value); !r.empty())
        return r;
    for (const SettingHook& h : SettingHooks())
        if (name.rfind(h.prefix, 0) == 0)
            if (std::string r = h.fn(name, value); !r.empty())
                return r;
    g_settings[name] = value;
    return {};
}

std::string Setting(const std::string& name, const std::string& fallback) {
    auto it = g_settings.find(name);
    return it == g_settings.end() ? fallback : it->second;
}

bool HasSetting(const std::string& name) { return g_settings.count(name) != 0; }

long SettingNumber(const std::string& name) {
    if (auto it = g_settings.find(name); it != g_settings.end())
        return static_cast<long>(SettingValueNumber(it->second));
    const SettingInfo* row = SettingByName(name);
    return row ? static_cast<long>(SettingDefault(*row, name)) : 0;
}

void Show(const std::string& utf8) {
    // Copied only to end it: a price change shows a line per item.
    std::string ended;
    if (utf8.empty() || utf8.back() != '\n')
        ended.append(utf8).append("\n");
    const std::string& text = ended.empty() ? utf8 : ended;
    if (g_transcript_only)
        Remember(text);
    else
        Emit(text);
    if (g_data_dir.empty())
        return;
    if (g_hold_transcript) {
        g_transcript_held += text;
        if (g_transcript_held.size() >= kTranscriptBlock)
            WriteOutTranscript();
        return;
    }
    WriteTranscriptFile(text);
}

void HoldTranscript(bool hold) {
    if (!hold)
        WriteOutTranscript();
    g_hold_transcript = hold;
}

void WriteOutTranscript() {
    if (g_transcript_held.empty() || g_data_dir.empty())
        return;
    std::string block;
    block.swap(g_transcript_held);
    WriteTranscriptFile(block);
}

void ShowInTranscript(const std::string& utf8) {
    g_transcript_only = true;
    Show(utf8);
    g_transcript_only = false;
}

void ShowStep(const std::string& utf8) {
    ShowInTranscript(utf8);
    Tell(Progress::kStep, utf8);
}

void ShowOnOutput(const std::string& utf8) {
    std::string text = utf8;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    Output(text);
}

void NoteFileRead(const std::string& path) { Tell(Progress::kFileRead, path); }

OnProgress::OnProgress(void (*fn)(Progress, const std::string&)) { ProgressHooks().push_back(fn); }

const std::string& Transcript() { return g_transcript; }
void ClearTranscript() { g_transcript.clear(); }

void NoteNotProvided(int position) {
    Show("[host] service " + std::string(NameAt(position)) + " (ordinal " + std::to_string(OrdinalAt(position)) +
         ") is not provided yet");
}

}  // namespace glavro
