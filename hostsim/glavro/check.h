//===- check.h - The price-file check ---------------------------*- C++ -*-===//
//
// check FILE...: each price file read as the plug-in will read it, reported
// by line number; with a shop (--data), the plug-in's own import of it on a
// scratch copy of the shop, and what it would do to the prices.
//
//===----------------------------------------------------------------------===//
#pragma once
#include "hostsim/glavro/options.h"

namespace glavro {

/// Runs check on o.files; answers the exit status: kExitDone when every file
/// would be imported whole and no price moves past the threshold,
/// kExitCheckLoses or kExitCheckThreshold otherwise (a refusal throws its
/// Failure). Leaves the shop as it is.
int RunCheck(const Options& o);

}  // namespace glavro
