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

/// A file of the input directory that stayed there, and why.
struct StayedFile {
    std::string name;    ///< its name (UTF-8)
    std::string reason;  ///< "other type", "no type", "mixed types", "unreadable" or "archive failed"
};

class RunSummary {
public:
    /// Counts the files and takes the journal and the clock before the run
    /// of menu item `item`; for an import (2, 3) also each file's type and
    /// the items of its type that no selected warehouse knows.
    RunSummary(const GlavroControlApi& api, InputView input, int item);
    /// Takes the clock, the journal and the files after the run; `after` is
    /// the input directory as the configuration names it then.
    void Finish(InputView after);
    /// The journal's records the run added (known after Finish), each with
    /// its line feed.
    std::vector<std::string> Added() const;
    /// The price lists the run made, as rows of `dump price-lists`, and
    /// their items, as rows of `dump price-list N` (known after Finish).
    const std::vector<std::string>& NewLists() const { return new_lists_; }
    const std::vector<std::string>& NewItems() const { return new_items_; }
    /// The summary (after Finish): its lines, the first the counts.
    std::string Line(bool dry_run) const;
    /// The exit status the run earns (after Finish): kExitDone, or for an
    /// import kExitNotStarted or kExitPartly.
    int Status() const;

private:
    const GlavroControlApi& api_;
    int item_;
    InputView input_;
    InputView after_;
    std::vector<std::string> names_before_;  // -1 entries: no directory
    bool listed_before_ = false;
    bool listed_after_ = false;
    std::vector<std::string> names_after_;
    std::vector<const char*> stay_reasons_;  // why each file would stay, from its bytes before the run
    long unknown_items_ = 0;
    std::vector<std::string> unknown_codes_;  // the first few, UTF-8
    bool more_codes_ = false;                 // codes beyond those
    std::vector<StayedFile> stayed_;
    long messages_ = 0;  // the plug-in's messages: before the run, then during it
    long refused_ = 0;   // the price changes the host refused to write: the same
    double seconds_ = 0;
    std::string journal_before_;
    std::string journal_after_;
    std::size_t added_count_ = 0;  // the journal's records the run added
    std::size_t same_ = 0;         // of those, the prices set to the values they had
    std::vector<std::string> lists_before_;
    std::vector<std::string> new_lists_;
    std::vector<std::string> new_items_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace glavro
