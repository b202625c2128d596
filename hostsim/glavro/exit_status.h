//===- exit_status.h - glavro.exe's exit statuses ---------------*- C++ -*-===//
//
// glavro.exe's exit statuses, and the failure that ends a command with one.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// What glavro.exe's exit status says (--help lists them).
enum ExitStatus {
    kExitDone = 0,             ///< the command was done
    kExitNotLoaded = 1,        ///< the plug-in refused the host and was not loaded
    kExitUsage = 2,            ///< a usage error, or the host refused the work
    kExitLeaks = 3,            ///< the host's allocator found leaks or faults
    kExitFatal = 4,            ///< the host stopped through fatal_error
    kExitShopBusy = 5,         ///< another host held the shop for longer than the wait
    kExitException = 6,        ///< a structured exception left a menu command; the host caught it
    kExitPartly = 7,           ///< run 2, run 3: done, but something failed (a file stayed in the input directory)
    kExitNotStarted = 8,       ///< run 2, run 3: could not start (no configuration, no input directory)
    kExitKilled = 9,           ///< the host's kill point ended the process (no stop, no report)
    kExitCheckLoses = 10,      ///< check: a file would not be imported whole, as it is written
    kExitCheckThreshold = 11,  ///< check: imported whole, but a price would move past the threshold
};

/// Ends the command: glavro.exe writes "glavro: REASON" on standard error and
/// exits with the status, after every scope has let go of what it holds.
struct Failure {
    std::string reason;
    int status = kExitUsage;
};

/// Throws the failure of a usage or host error.
[[noreturn]] inline void Fail(const std::string& reason, int status = kExitUsage) { throw Failure{reason, status}; }

}  // namespace glavro
