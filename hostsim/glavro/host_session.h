//===- host_session.h - The host module -------------------------*- C++ -*-===//
//
// The host module as glavro.exe drives it: GLAVRO.dll loaded by its Unicode
// path, its control interface, and a host started on a data directory with
// the command line's settings.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

#include "hostsim/control/control.h"
#include "hostsim/glavro/options.h"

namespace glavro {

class HostSession {
public:
    /// Loads the host module of the options (--host, else GLAVRO.dll beside
    /// glavro.exe) and takes its control interface.
    explicit HostSession(const Options& o);
    /// Starts the host on data_dir (UTF-8) and applies --set, --unattended
    /// and --keys, in that order.
    void Start(const std::string& data_dir);
    /// Arms the --fail failures (calls are counted from here on).
    void ArmFailures();
    /// Stops the host: the leak and fault report; answers its total.
    int Stop();
    /// The host module's handle.
    void* Module() const { return module_; }
    /// The host's control interface.
    const GlavroControlApi& Api() const { return *api_; }

private:
    const Options& options_;
    void* module_ = nullptr;
    const GlavroControlApi* api_ = nullptr;
};

}  // namespace glavro
