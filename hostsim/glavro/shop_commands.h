//===- shop_commands.h - The commands on a shop -----------------*- C++ -*-===//
//
// The commands that run on a shop: the data commands and config (the host
// without the plug-in), and the plug-in's commands (menu, option,
// unregister, run N, with or without --dry-run).
//
//===----------------------------------------------------------------------===//
#pragma once
#include "hostsim/glavro/host_session.h"
#include "hostsim/glavro/options.h"

namespace glavro {

/// load-*, dump, config show, config set on the started host; answers the
/// exit status (a refusal throws its Failure).
int RunDataCommand(HostSession& host, const Options& o);

/// Loads the plug-in (--plugin, else VelmoranCenniki.dll beside glavro.exe),
/// registers and activates it and runs the command; answers the exit status.
/// dry_run, when given, is the scratch copy the host was started on.
int RunPluginCommand(HostSession& host, const Options& o, const class DryRun* dry_run);

}  // namespace glavro
