//===- shop_commands.cpp - The commands on a shop -------------------------===//
//
// What each shop command asks of the host and of the plug-in.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/shop_commands.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "hostsim/glavro/dry_run.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/run_summary.h"
#include "hostsim/glavro/system.h"
#include "hostsim/storage/fileio.h"
#include "sdk/host_types.h"

namespace glavro {
namespace {

using RegisterFn = int (*)(void (*)(int, int), char*);
using ActivateFn = int (*)(int);
using OptionsFn = unsigned (*)(int);

// The ordinal takes the place of the export's name in the lookup. The result is null when the
// module exports nothing under it, and is usable only while the module stays loaded.
void* Entry(HMODULE m, int ordinal) { return reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))); }

// Writes by length and not through a format, so a percent sign in a dump or a configuration value
// comes out as it is.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Every o.what other than "show" is handled as a set of o.assignments.
int Config(const GlavroControlApi& api, const Options& o) {
    if (o.what == "show") {
        int ok = 0;
        const char* text = api.config_show(&ok);
        if (!ok)
            Fail(text);
        Print(text);
        return kExitDone;
    }
    // The pointers in list borrow the strings of o.assignments, which must stay unchanged until
    // config_set has returned.
    std::vector<const char*> list;
    std::string names;
    for (const std::string& a : o.assignments) {
        list.push_back(a.c_str());
        // For the confirmation only the part before '=' is kept: "a=1" and "b=2" give "a, b".
        // Without a '=' the whole text is kept, as find then gives npos.
        names += (names.empty() ? "" : ", ") + a.substr(0, a.find('='));
    }
    // config_set and load answer null on success and otherwise the reason, unlike config_show and
    // dump, which report through ok and return the text or the reason.
    if (const char* r = api.config_set(static_cast<int>(list.size()), list.data()))
        Fail(r);
    Print("glavro: the plug-in's configuration is written (" + names + ")\n");
    return kExitDone;
}

}  // namespace

int RunDataCommand(HostSession& host, const Options& o) {
    const GlavroControlApi& api = host.Api();
    if (o.kind == CommandKind::kConfig)
        return Config(api, o);
    if (o.command == "dump") {
        int ok = 0;
        const char* text = api.dump(o.what.c_str(), o.warehouse, &ok);
        if (!ok)
            Fail(text);
        Print(text);
        return kExitDone;
    }
    int loaded = 0;
    if (const char* r = api.load(o.what.c_str(), o.warehouse, o.file.c_str(), &loaded))
        Fail(r);
    std::string what = o.what;
    if (loaded == 1 && what != "goods")
        what.pop_back();  // "1 warehouse", "1 code"
    std::string line = "glavro: loaded " + std::to_string(loaded) + " " + what;
    if (o.what == "goods")
        line += " into warehouse " + std::to_string(o.warehouse);
    Print(line + "\n");
    return kExitDone;
}

// Loads the plug-in, finds its entry points, registers and activates it, carries out the command
// and unloads it. A null dry_run means a real run. The steps after each Fail count on it not
// returning.
int RunPluginCommand(HostSession& host, const Options& o, const DryRun* dry_run) {
    const GlavroControlApi& api = host.Api();
    std::string path = o.plugin.empty() ? Utf8Of(FsPath(ProgramFolder()) / "VelmoranCenniki.dll") : o.plugin;
    HMODULE plugin = LoadLibraryW(FsPath(path).c_str());
    if (!plugin)
        Fail("cannot load the plug-in " + path);
    auto reg = reinterpret_cast<RegisterFn>(Entry(plugin, sdk::kEntryRegister));
    auto act = reinterpret_cast<ActivateFn>(Entry(plugin, sdk::kEntryActivate));
    auto opt = reinterpret_cast<OptionsFn>(Entry(plugin, sdk::kEntryOptions));
    // All three entry points are required before the first is called, even for unregister, which
    // uses just one.
    if (!reg || !act || !opt)
        Fail(path + " lacks the plug-in entry points 30001, 30008, 30010");

    int status = kExitDone;
    if (o.command == "unregister") {
        int r = reg(nullptr, nullptr);
        api.say(("[host] 30001 without a callback answered " + std::to_string(r)).c_str());
    } else {
        auto callback =
            reinterpret_cast<void (*)(int, int)>(Entry(static_cast<HMODULE>(host.Module()), sdk::kHostCallbackOrdinal));
        char description[256] = {};
        // Zero means accepted. After a refusal the plug-in gets act(1) and nothing more; act(0)
        // comes only after a successful registration.
        if (reg(callback, description) != 0) {
            api.say("[host] the plug-in refused registration (30001 answered -1)");
            act(1);
            status = kExitNotLoaded;
        } else {
            act(0);
            // Any command but option and run is finished once the plug-in is registered and
            // activated, with kExitDone.
            if (o.command == "option") {
                unsigned a = opt(0);
                api.say(("[host] option (30010) answered " + std::to_string(a)).c_str());
            } else if (o.command == "run") {
                // Must be built before the menu item runs: the constructor takes the journal, file
                // names, price lists and message counts that Finish compares with, and starts the
                // clock last.
                RunSummary summary(api, dry_run ? dry_run->Input() : ConfiguredInput(api, api.data_directory()),
                                   o.item);
                int answer = 0;
                int ran = api.run_menu_item(o.item, &answer);
                // On -1 or an exception Finish is skipped, so the summary has no state after the
                // run and none of its results may be asked for.
                if (ran == -1) {
                    status = kExitUsage;  // the host has said which items there are
                } else if (ran != 0) {
                    // The host caught it and said so; the run ends cleanly.
                    status = kExitException;
                } else {
                    api.say(
                        ("[host] menu item " + std::to_string(o.item) + " answered " + std::to_string(answer)).c_str());
                    // The input directory as the run left the configuration
                    // (the dialog of item 1 may name another one).
                    summary.Finish(dry_run ? dry_run->Input() : ConfiguredInput(api, api.data_directory()));
                    // Finish has to come first, since it fills what Added, NewLists and NewItems
                    // return.
                    if (dry_run) {
                        dry_run->Report(summary.Added());
                        dry_run->ReportLists(summary.NewLists(), summary.NewItems());
                    }
                    api.say(summary.Line(dry_run != nullptr).c_str());
                    // An import can end normally and still not earn kExitDone: in run 2, a file
                    // left as "no type" gives kExitPartly, while one left as "other type" does not
                    // by itself.
                    status = summary.Status();
                }
            }
        }
    }
    // Comes after the last call through reg, act or opt, whose addresses lie in the plug-in.
    FreeLibrary(plugin);
    return status;
}

}  // namespace glavro
