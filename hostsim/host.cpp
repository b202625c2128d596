#include "host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "control.h"
#include "failures.h"
#include "memory.h"
#include "registry.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

std::string g_data_dir;
std::map<std::string, std::string> g_settings;
std::string g_transcript;

bool KnownSetting(const std::string& name) {
    static const char* const kKnown[] = {
        "interface-level", "handshake", "handshake-reasons", "record-length.49",
        "record-length.319", "record-length.320", "unattended", "keys", "quiet",
        "date", "time",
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
    return *end == '\0';
}

std::vector<void (*)()>& StartHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

}  // namespace

OnStart::OnStart(void (*fn)()) { StartHooks().push_back(fn); }

std::string StartHost(const std::string& data_dir) {
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (!fs::is_directory(data_dir, ec))
        return "cannot make the data directory " + data_dir;
    g_data_dir = fs::absolute(data_dir, ec).string();
    g_transcript.clear();
    g_settings.clear();
    ClearFailures();
    for (auto fn : StartHooks())
        fn();
    return {};
}

const std::string& DataDirectory() { return g_data_dir; }

std::string DataPath(const std::string& name) { return (fs::path(g_data_dir) / name).string(); }

std::string ApplySetting(const std::string& name, const std::string& value) {
    if (!KnownSetting(name))
        return "unknown setting '" + name + "'";
    bool numeric = name == "interface-level" || name == "handshake" || name.rfind("record-length.", 0) == 0 ||
                   name == "unattended" || name == "quiet";
    if (numeric && !IsNumber(value))
        return "setting " + name + " needs a number, not '" + value + "'";
    g_settings[name] = value;
    return {};
}

std::string Setting(const std::string& name, const std::string& fallback) {
    auto it = g_settings.find(name);
    return it == g_settings.end() ? fallback : it->second;
}

long SettingNumber(const std::string& name, long fallback) {
    auto it = g_settings.find(name);
    return it == g_settings.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 10);
}

void Show(const std::string& utf8) {
    std::string text = utf8;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    g_transcript += text;
    if (SettingNumber("quiet", 0) == 0) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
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

const char* Reason(const std::string& r) {
    if (r.empty())
        return nullptr;
    g_reason = r;
    return g_reason.c_str();
}

const char* CtlStart(const char* dir) { return Reason(StartHost(dir ? dir : "")); }
const char* CtlSet(const char* n, const char* v) { return Reason(ApplySetting(n ? n : "", v ? v : "")); }
const char* CtlFail(const char* spec) { return Reason(ArmFailure(spec ? spec : "")); }
void CtlClearFailures() { ClearFailures(); }
void CtlSay(const char* t) { Show(t ? t : ""); }
const char* CtlTranscript() { return Transcript().c_str(); }
void CtlClearTranscript() { ClearTranscript(); }
int CtlLive() { return LiveBlocks(); }
int CtlFaults() { return HeapFaults(); }
int CtlStop() { return ReportHeap(); }
const char* CtlDataDir() { return g_data_dir.c_str(); }
int CtlRunMenuItem(int n, int* answer) {
    using Handler = int (*)();
    auto h = reinterpret_cast<Handler>(MenuItemHandler(n));
    if (!h)
        return -1;
    Show("[host] menu item " + std::to_string(n) + " chosen");
    int a = h();
    if (answer)
        *answer = a;
    return 0;
}

const GlavroControlApi kApi = {
    1,          CtlStart, CtlSet,    CtlFail,  CtlClearFailures, CtlSay, CtlTranscript,
    CtlClearTranscript, CtlLive, CtlFaults, CtlStop, CtlDataDir, CtlRunMenuItem,
};

}  // namespace
}  // namespace glavro

extern "C" const GlavroControlApi* GlavroControl() { return &glavro::kApi; }
