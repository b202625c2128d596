//===- main.cpp - The stand-in host program -------------------------------===//
//
// glavro.exe: the stand-in host program. It loads GLAVRO.dll and the
// plug-in, registers and activates the plug-in, shows its menu and runs its
// commands, attended or unattended. Its data commands set up a shop from CSV
// files, list the host's tables and set the plug-in's configuration, without
// the plug-in. The command line is taken as Unicode.
//
//===----------------------------------------------------------------------===//
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/glavro/check.h"
#include "hostsim/glavro/dry_run.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/help.h"
#include "hostsim/glavro/host_session.h"
#include "hostsim/glavro/options.h"
#include "hostsim/glavro/shop.h"
#include "hostsim/glavro/shop_commands.h"
#include "hostsim/glavro/shop_lock.h"
#include "hostsim/glavro/shop_tables.h"
#include "hostsim/storage/fileio.h"

namespace glavro {
namespace {

// Every command but init: one host on the shop at a time, for the whole run.
int RunOnShop(const Options& o) {
    RequireShop(o.data);
    ShopLock lock(o.data, o.lock_wait);
    if (o.kind == CommandKind::kPlugin && o.command == "run")
        CheckShopTables(o.data, o.item);
    HostSession host(o);
    std::unique_ptr<DryRun> dry_run;
    if (o.dry_run)
        dry_run = std::make_unique<DryRun>(host.Api(), o.data);
    host.Start(dry_run ? dry_run->DataDirectory() : o.data);
    int status = kExitDone;
    try {
        if (dry_run)
            dry_run->Redirect();
        host.ArmFailures();
        status = o.kind == CommandKind::kPlugin ? RunPluginCommand(host, o, dry_run.get()) : RunDataCommand(host, o);
    } catch (const Failure&) {
        // The host lets go of the files it holds (a dry run's copy among
        // them, which is removed next) before the failure is said.
        host.Stop();
        throw;
    }
    // Leaks and faults of the host outrank what the run itself answered.
    if (host.Stop() != 0 && (status == kExitDone || status == kExitPartly || status == kExitNotStarted))
        status = kExitLeaks;
    return status;
}

// The command line as the transcript's header names it: the data directory
// is the transcript's own, so it is left out.
std::string CommandLine(const std::vector<std::string>& args) {
    std::string line = "glavro.exe";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data") {
            ++i;
            continue;
        }
        line += " " + args[i];
    }
    return line;
}

int Run(const std::vector<std::string>& args) {
    Options o = ParseOptions(args);
    o.line = CommandLine(args);
    if (o.help) {
        std::fputs(HelpText(o.help_topic).c_str(), stdout);
        return kExitDone;
    }
    if (o.version) {
        std::puts("glavro.exe (Velmoran) " VELMORAN_VERSION);
        return kExitDone;
    }
    if (o.kind == CommandKind::kInit) {
        InitShop(o.data);
        return kExitDone;
    }
    if (o.kind == CommandKind::kCheck)
        return RunCheck(o);
    return RunOnShop(o);
}

}  // namespace
}  // namespace glavro

int wmain(int argc, wchar_t** argv) {
    // UTF-8 bytes as they are, LF line ends, as the transcript holds them.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(glavro::Utf8Of(std::filesystem::path(argv[i])));
    try {
        return glavro::Run(args);
    } catch (const glavro::Failure& f) {
        std::fflush(stdout);
        std::fprintf(stderr, "glavro: %s\n", f.reason.c_str());
        return f.status;
    }
}
