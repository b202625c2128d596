//===- host_session.cpp - The host module ---------------------------------===//
//
// Loading GLAVRO.dll and starting it as the command line asks.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/host_session.h"

#include <windows.h>

#include <filesystem>

#include "hostsim/core/failures.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/system.h"
#include "hostsim/storage/fileio.h"

namespace fs = std::filesystem;

namespace glavro {

// A killed host ends inside GLAVRO.dll, with the status glavro.exe names.
static_assert(kExitKilled == kKillExitStatus);

// Keeps a reference to o, not a copy: o must outlive the session, since Start and ArmFailures read
// it later.
HostSession::HostSession(const Options& o) : options_(o) {
    std::string path = o.host.empty() ? Utf8Of(FsPath(ProgramFolder()) / "GLAVRO.dll") : o.host;
    HMODULE m = LoadLibraryW(FsPath(path).c_str());
    if (!m)
        Fail("cannot load the host module " + path);
    module_ = m;
    auto control = reinterpret_cast<GlavroControlFn>(reinterpret_cast<void*>(GetProcAddress(m, "GlavroControl")));
    if (!control)
        Fail(path + " is not the stand-in host (no GlavroControl)");
    api_ = control();
    // Null is tested first, so the version is never read through it. An older interface is
    // refused, a newer one is accepted.
    if (!api_ || api_->version < kGlavroControlVersion)
        Fail(path + " is not the stand-in host of this version");
}

void HostSession::Start(const std::string& data_dir) {
    // A control call answers null when it worked, otherwise the reason, which ends the start as a
    // Failure.
    if (const char* r = api_->start_command(data_dir.c_str(), options_.line.c_str()))
        Fail(r);
    // A name given twice is set twice, the later value last.
    for (auto& [name, value] : options_.settings)
        if (const char* r = api_->set(name.c_str(), value.c_str()))
            Fail(r);
    if (options_.unattended)
        if (const char* r = api_->set("unattended", "1"))
            Fail(r);
    if (!options_.keys.empty()) {
        std::error_code ec;
        fs::path keys = FsPath(options_.keys);
        // With ec a file system error reads as "no such file" here rather than throwing a type
        // main does not catch.
        if (!fs::is_regular_file(keys, ec))
            Fail("no keys file " + options_.keys);
        // The path is made absolute, so it no longer depends on the current directory.
        if (const char* r = api_->set("keys", Utf8Of(fs::absolute(keys, ec)).c_str()))
            Fail(r);
    }
}

// Arms the --kill requests too, after the failures. RunOnShop calls it after Start, so the calls
// made while starting are not counted.
void HostSession::ArmFailures() {
    for (const std::string& failure : options_.failures)
        if (const char* r = api_->fail(failure.c_str()))
            Fail(r);
    for (const std::string& kill : options_.kills)
        if (const char* r = api_->kill(kill.c_str()))
            Fail(r);
}

int HostSession::Stop() { return api_->stop(); }

}  // namespace glavro
