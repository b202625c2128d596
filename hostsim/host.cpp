/*
 * Keeps the state of one host run (data directory, settings, transcript and registered hooks) and
 * offers it to outside callers as a table of C functions. Starting comes first: it fixes the data
 * directory, empties the transcript and settings and then runs the start hooks, so a setting
 * applied earlier is lost. Settings are checked, offered to the hooks whose prefix matches and
 * only then stored. Shown text goes to the transcript in memory, to the console unless quiet, and
 * to a file in the data directory. The C functions turn null strings into empty ones and hand back
 * pointers into buffers held here.
 */
#include "host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "control.h"
#include "data.h"
#include "failures.h"
#include "fileio.h"
#include "memory.h"
#include "registry.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// Empty until StartHost has succeeded once; Show relies on that to know whether there is a place
// for the transcript file.
std::string g_data_dir;
std::map<std::string, std::string> g_settings;
std::string g_transcript;

// ApplySetting asks this before any hook, so a hook for a new name is never reached until the name
// is listed here.
bool KnownSetting(const std::string& name) {
    static const char* const kKnown[] = {
        "interface-level", "handshake", "handshake-reasons", "record-length.48", "record-length.49",
        "record-length.117", "record-length.319", "record-length.320", "unattended", "keys", "quiet",
        "date", "time", "state-flags", "warehouse",
    };
    for (const char* k : kKnown)
        if (name == k)
            return true;
    return false;
}

bool IsNumber(const std::string& v) {
    if (v.empty())
        return false;
    char* end = nullptr;
    std::strtol(v.c_str(), &end, 10);
    // The whole text must be consumed: "12x" stops at the x and is refused. Size is not checked
    // here; ApplySetting tests the ranges where it needs them.
    return *end == '\0';
}

// A 32-bit unsigned number, decimal or 0x hexadecimal.
bool IsFlags(const std::string& v) {
    // strtoull accepts a minus sign and negates the value as unsigned, so signs are refused
    // beforehand.
    if (v.empty() || v[0] == '-' || v[0] == '+' || v[0] == ' ')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good value.
    errno = 0;
    unsigned long long n = std::strtoull(v.c_str(), &end, 0);
    return *end == '\0' && errno == 0 && n <= 0xFFFFFFFFull;
}

// A static inside the function exists from its first use on. Hooks are registered by global
// objects in other source files, whose order of construction is not fixed, so a plain global
// vector might not be built yet.
std::vector<void (*)()>& StartHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

std::vector<int (*)()>& StopHooks() {
    static std::vector<int (*)()> hooks;
    return hooks;
}

// The function gets the setting's name and value and answers an empty string to accept them, or
// the reason for refusing.
struct SettingHook {
    std::string prefix;
    std::string (*fn)(const std::string&, const std::string&);
};
std::vector<SettingHook>& SettingHooks() {
    static std::vector<SettingHook> hooks;
    return hooks;
}

}  // namespace

OnStart::OnStart(void (*fn)()) { StartHooks().push_back(fn); }
OnStop::OnStop(int (*fn)()) { StopHooks().push_back(fn); }
OnSetting::OnSetting(const char* prefix, std::string (*fn)(const std::string&, const std::string&)) {
    SettingHooks().push_back({prefix, fn});
}

// The heap is reported last, so it is seen as the stop hooks leave it.
int ReportStop() {
    int total = 0;
    for (auto fn : StopHooks())
        total += fn();
    return total + ReportHeap();
}

// Answers an empty string on success, else the reason; a refusal leaves the previous run's state
// untouched.
std::string StartHost(const std::string& data_dir) {
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    // The outcome is judged by whether the directory is there, so one that already existed is as
    // good as a new one.
    if (!fs::is_directory(data_dir, ec))
        return "cannot make the data directory " + data_dir;
    // Made absolute because CtlRunMenuItem changes the current directory, and a relative path
    // would then point elsewhere.
    g_data_dir = fs::absolute(data_dir, ec).string();
    g_transcript.clear();
    // The transcript file holds what this run showed, like the console.
    if (FILE* f = std::fopen(DataPath("transcript.txt").c_str(), "wb"))
        std::fclose(f);
    // Cleared before the start hooks run, so they cannot pick up settings of the previous run.
    g_settings.clear();
    ClearFailures();
    for (auto fn : StartHooks())
        fn();
    return {};
}

const std::string& DataDirectory() { return g_data_dir; }

std::string DataDirectoryWindows() {
    std::string d = g_data_dir;
    for (char& c : d)
        if (c == '/')
            c = '\\';
    while (d.size() > 1 && d.back() == '\\')
        d.pop_back();
    return d;
}

std::string DataPath(const std::string& name) { return (fs::path(g_data_dir) / name).string(); }

std::string ResolvePath(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // "C:..." and "\..." name their own place; anything else lies in the data directory.
    bool own = (p.size() >= 2 && p[1] == ':') || (!p.empty() && p[0] == '\\');
    // "lists/a.csv" becomes lists\a.csv under the data directory, while "C:/x.csv" comes back as
    // C:\x.csv.
    return own ? p : (fs::path(g_data_dir) / p).string();
}

// Answers an empty string when the value is taken, else the reason. The value is stored last, so a
// refused one leaves the earlier value in force.
std::string ApplySetting(const std::string& name, const std::string& value) {
    if (!KnownSetting(name))
        return "unknown setting '" + name + "'";
    bool numeric = name == "interface-level" || name == "handshake" || name.rfind("record-length.", 0) == 0 ||
                   name == "unattended" || name == "quiet" || name == "warehouse";
    if (numeric && !IsNumber(value))
        return "setting " + name + " needs a number, not '" + value + "'";
    if (name.rfind("record-length.", 0) == 0) {
        long n = std::strtol(value.c_str(), nullptr, 10);
        if (n < 0 || n > 32767)
            return "setting " + name + " needs a record length from 0 to 32767, not '" + value + "'";
    }
    if (name == "warehouse") {
        long n = std::strtol(value.c_str(), nullptr, 10);
        if (n < 0 || n > 999)
            return "setting warehouse needs a warehouse number from 0 to 999, not '" + value + "'";
    }
    if (name == "state-flags" && !IsFlags(value))
        return "setting state-flags needs a 32-bit number (decimal or 0x...), not '" + value + "'";
    // The callers' buffers for these texts are 256 bytes.
    if ((name == "date" || name == "time") && value.size() > 255)
        return "setting " + name + " is longer than 255 characters";
    // rfind at position 0 tests for a prefix. The first refusal ends the loop, though hooks called
    // before it have already seen the value; during these calls Setting still answers the old one.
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

long SettingNumber(const std::string& name, long fallback) {
    auto it = g_settings.find(name);
    return it == g_settings.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 10);
}

void Show(const std::string& utf8) {
    std::string text = utf8;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    g_transcript += text;
    // Quiet silences the console only; both transcripts still get the text.
    if (SettingNumber("quiet", 0) == 0) {
        // Bytes as in the transcript: no CR added before every LF.
        static const bool binary = _setmode(_fileno(stdout), _O_BINARY) != -1;
        (void)binary;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    // Opened and closed for each text, so what was shown is already in the file if the plug-in
    // later brings the process down.
    if (!g_data_dir.empty())
        if (FILE* f = std::fopen(DataPath("transcript.txt").c_str(), "ab")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
}

const std::string& Transcript() { return g_transcript; }
void ClearTranscript() { g_transcript.clear(); }

void NoteNotProvided(int position) {
    Show("[host] service " + std::string(NameAt(position)) + " (ordinal " + std::to_string(OrdinalAt(position)) +
         ") is not provided yet");
}

// ---------------------------------------------------------------------------
namespace {

std::string g_reason;

// Null means success. A reason stays valid only until the next failing call overwrites the shared
// buffer, so callers must copy it to keep it.
const char* Reason(const std::string& r) {
    if (r.empty())
        return nullptr;
    g_reason = r;
    return g_reason.c_str();
}

const char* CtlStart(const char* dir) { return Reason(StartHost(dir ? dir : "")); }
const char* CtlSet(const char* n, const char* v) { return Reason(ApplySetting(n ? n : "", v ? v : "")); }
const char* CtlFail(const char* failure) { return Reason(ArmFailure(failure ? failure : "")); }
void CtlClearFailures() { ClearFailures(); }
void CtlSay(const char* t) { Show(t ? t : ""); }
// Points into the live transcript: a later Show or clear can invalidate it.
const char* CtlTranscript() { return Transcript().c_str(); }
void CtlClearTranscript() { ClearTranscript(); }
int CtlLive() { return LiveBlocks(); }
int CtlFaults() { return HeapFaults(); }
int CtlStop() { return ReportStop(); }
const char* CtlDataDir() { return g_data_dir.c_str(); }
long long CtlLiveBytes() { return LiveBytes(); }
// The return value says whether a handler was found (0) or not (-1); the handler's own result goes
// to answer, which stays unset when there is none.
int CtlRunMenuItem(int n, int* answer) {
    using Handler = int (*)();
    auto h = reinterpret_cast<Handler>(MenuItemHandler(n));
    if (!h)
        return -1;
    Show("[host] menu item " + std::to_string(n) + " chosen");
    // A command runs in the data directory: the plug-in removes files with
    // the C runtime, which resolves a relative name in the current
    // directory, where the host's services resolve it in the data directory.
    wchar_t before[MAX_PATH + 1];
    DWORD kept = GetCurrentDirectoryW(MAX_PATH + 1, before);
    SetCurrentDirectoryW(FsPath(g_data_dir).c_str());
    int a = h();
    // A result of 0 or above MAX_PATH means the old directory was not captured in the buffer, so
    // there is nothing to go back to.
    if (kept > 0 && kept <= MAX_PATH)
        SetCurrentDirectoryW(before);
    if (answer)
        *answer = a;
    return 0;
}

const char* CtlLoad(const char* what, int warehouse, const char* csv_path, int* loaded) {
    int n = 0;
    const char* r = Reason(LoadCsv(what ? what : "", warehouse, csv_path ? csv_path : "", n));
    if (loaded)
        *loaded = n;
    return r;
}

std::string g_dump;
// One buffer carries either the dump or the reason for its failure; only ok tells them apart. The
// next dump replaces it.
const char* CtlDump(const char* what, int warehouse, int* ok) {
    std::string why = DumpCsv(what ? what : "", warehouse, g_dump);
    if (ok)
        *ok = why.empty() ? 1 : 0;
    if (!why.empty())
        g_dump = why;
    return g_dump.c_str();
}

// Filled by position, so the order must match GlavroControlApi. CtlLive, CtlFaults and CtlStop
// share a signature, and swapping them would still compile.
const GlavroControlApi kApi = {
    kGlavroControlVersion, CtlStart, CtlSet,    CtlFail,  CtlClearFailures, CtlSay, CtlTranscript,
    CtlClearTranscript, CtlLive, CtlFaults, CtlStop, CtlDataDir, CtlRunMenuItem, CtlLoad, CtlDump,
    CtlLiveBytes,
};

}  // namespace
}  // namespace glavro

// C linkage keeps the exported name unmangled; the table is static, so callers must not free it.
extern "C" const GlavroControlApi* GlavroControl() { return &glavro::kApi; }
