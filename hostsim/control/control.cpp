//===- control.cpp - The control interface --------------------------------===//
//
// The control interface (control.h): what glavro.exe and the tests call to
// start, set up, drive and stop the host, each entry a thin call into the
// unit that does the work.
//
//===----------------------------------------------------------------------===//
#include "hostsim/control/control.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/control/command_frame.h"
#include "hostsim/core/failures.h"
#include "hostsim/core/host.h"
#include "hostsim/core/memory.h"
#include "hostsim/core/tally.h"
#include "hostsim/dialogs/menu.h"
#include "hostsim/shop/data_commands.h"
#include "hostsim/shop/plugin_config.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/tables/journal.h"

namespace glavro {
namespace {

std::string g_reason;
std::string g_text;

const char* Reason(const std::string& r) {
    if (r.empty())
        return nullptr;
    g_reason = r;
    return g_reason.c_str();
}

// The text, or the reason in its place; *ok tells which.
const char* TextOrReason(const std::string& why, int* ok) {
    if (ok)
        *ok = why.empty() ? 1 : 0;
    if (!why.empty())
        g_text = why;
    return g_text.c_str();
}

const char* CtlStartCommand(const char* dir, const char* command) {
    for (long& n : g_seen)
        n = 0;
    return Reason(StartHost(dir ? dir : "", command ? command : ""));
}
const char* CtlStart(const char* dir) { return CtlStartCommand(dir, nullptr); }
long CtlSeen(int what) { return what >= 0 && what < static_cast<int>(Seen::kCount) ? g_seen[what] : 0; }
const char* CtlSet(const char* n, const char* v) { return Reason(ApplySetting(n ? n : "", v ? v : "")); }
const char* CtlFail(const char* failure) { return Reason(ArmFailure(failure ? failure : "")); }
void CtlClearFailures() { ClearFailures(); }
const char* CtlKill(const char* kill) { return Reason(ArmKill(kill ? kill : "")); }
void CtlSay(const char* t) { Show(t ? t : ""); }
const char* CtlTranscript() { return Transcript().c_str(); }
void CtlClearTranscript() { ClearTranscript(); }
int CtlLive() { return LiveBlocks(); }
int CtlFaults() { return HeapFaults(); }
int CtlStop() { return ReportStop(); }
const char* CtlDataDir() { return DataDirectory().c_str(); }
long long CtlLiveBytes() { return LiveBytes(); }

// What a menu command runs within: the journal held open for its lines, and
// at its end the last durable point, so what it wrote is on the disk.
void BeginCommand() { HoldJournalOpen(true); }

void EndCommand(const std::string& what) {
    HoldJournalOpen(false);
    if (!SyncFiles())
        Show("[host] " + what + ": the shop's writes cannot all be put on the disk");
}

int CtlRunMenuItem(int n, int* answer) {
    using Handler = int (*)();
    auto h = reinterpret_cast<Handler>(MenuItemHandler(n));
    if (!h) {
        // Named with the items there are, so that the right one can be run.
        const int count = MenuItemCount();
        std::string items;
        for (int i = 1; i <= count; ++i)
            items += (i > 1 ? ", " : "") + std::to_string(i);
        Show("[host] the menu has no item " + std::to_string(n) +
             (count > 0 ? " (its items: " + items + ")" : " (no menu is registered)"));
        return -1;
    }
    Show("[host] menu item " + std::to_string(n) + " chosen");
    // A command runs in the data directory: the plug-in removes files with
    // the C runtime, which resolves a relative name in the current
    // directory, where the host's services resolve it in the data directory.
    wchar_t before[MAX_PATH + 1];
    DWORD kept = GetCurrentDirectoryW(MAX_PATH + 1, before);
    SetCurrentDirectoryW(FsPath(DataDirectory()).c_str());
    int a = 0;
    unsigned code = 0;
    BeginCommand();
    bool finished = RunInExceptionFrame(h, a, code);
    EndCommand("menu item " + std::to_string(n));
    if (kept > 0 && kept <= MAX_PATH)
        SetCurrentDirectoryW(before);
    if (!finished) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", code);
        Show("[host] menu item " + std::to_string(n) + ": exception " + hex + " left the command; the host goes on");
        if (answer)
            *answer = static_cast<int>(code);
        return -2;
    }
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

const char* CtlDump(const char* what, int warehouse, int* ok) {
    return TextOrReason(DumpCsv(what ? what : "", warehouse, g_text), ok);
}

const char* CtlConfigShow(int* ok) { return TextOrReason(ShowConfig(g_text), ok); }

const char* CtlConfigSet(int count, const char* const* assignments) {
    std::vector<std::string> list;
    for (int i = 0; i < count && assignments; ++i)
        list.emplace_back(assignments[i] ? assignments[i] : "");
    return Reason(SetConfig(list));
}

const char* CtlInputDirectory(const char* data_dir, int* ok) {
    return TextOrReason(InputDirectory(data_dir ? data_dir : DataDirectory(), g_text), ok);
}

void CtlCommandScope(int begin) {
    if (begin)
        BeginCommand();
    else
        EndCommand("command");
}

const GlavroControlApi kApi = {
    kGlavroControlVersion,
    CtlStart,
    CtlSet,
    CtlFail,
    CtlClearFailures,
    CtlSay,
    CtlTranscript,
    CtlClearTranscript,
    CtlLive,
    CtlFaults,
    CtlStop,
    CtlDataDir,
    CtlRunMenuItem,
    CtlLoad,
    CtlDump,
    CtlLiveBytes,
    CtlConfigShow,
    CtlConfigSet,
    CtlInputDirectory,
    CtlCommandScope,
    CtlKill,
    CtlStartCommand,
    CtlSeen,
};

}  // namespace
}  // namespace glavro

extern "C" const GlavroControlApi* GlavroControl() { return &glavro::kApi; }
