//===- run_summary.h - The run summary --------------------------*- C++ -*-===//
//
// The one-line summary that ends `run N`: the files in the plug-in's input
// directory before and after, the goods changed (the journal's records
// added), the special price lists made with their items and the time the
// menu item took.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "hostsim/control/control.h"

namespace glavro {

/// The plug-in's input directory as a run sees it.
struct InputView {
    std::string shown;    ///< the directory the configuration names, resolved (UTF-8)
    std::string counted;  ///< where its files are counted: itself, or its scratch copy in a dry run
    std::string none;     ///< why there is no input directory (no configuration); empty when there is one
};

/// The input directory that the shop in data_dir (UTF-8) configures.
InputView ConfiguredInput(const GlavroControlApi& api, const std::string& data_dir);

class RunSummary {
public:
    /// Counts the files and takes the journal and the clock before the run.
    RunSummary(const GlavroControlApi& api, InputView input);
    /// Takes the clock, the journal and the files after the run.
    void Finish();
    /// The journal's records the run added (known after Finish).
    const std::vector<std::string>& Added() const { return added_; }
    /// The price lists the run made, as rows of `dump price-lists`, and
    /// their items, as rows of `dump price-list N` (known after Finish).
    const std::vector<std::string>& NewLists() const { return new_lists_; }
    const std::vector<std::string>& NewItems() const { return new_items_; }
    /// The summary of menu item `item` (after Finish).
    std::string Line(int item, bool dry_run) const;

private:
    const GlavroControlApi& api_;
    InputView input_;
    int files_before_;
    int files_after_ = -1;
    double seconds_ = 0;
    std::string journal_before_;
    std::vector<std::string> added_;
    std::vector<std::string> lists_before_;
    std::vector<std::string> new_lists_;
    std::vector<std::string> new_items_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace glavro
