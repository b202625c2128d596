//===- dry_run.h - The dry run ----------------------------------*- C++ -*-===//
//
// --dry-run: `run N` on a scratch copy of the shop and of its input and
// archive directories, so that the journal lines it would add can be shown
// while the real data directory and input files stay byte for byte as they
// were.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <vector>

#include "hostsim/control/control.h"
#include "hostsim/glavro/run_summary.h"

namespace glavro {

class DryRun {
public:
    /// Copies the shop in data_dir (UTF-8; all but its lock file) and the
    /// input and archive directories its configuration names into a new
    /// scratch folder. The host is not started yet.
    DryRun(const GlavroControlApi& api, const std::string& data_dir);
    /// Removes the scratch folder.
    ~DryRun();
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;

    /// The scratch data directory, to start the host on.
    std::string DataDirectory() const;
    /// With the host started on the scratch data directory: points the
    /// scratch configuration's katalog at the scratch input directory.
    void Redirect();
    /// The real input directory, counted in its scratch copy.
    const InputView& Input() const { return input_; }
    /// Shows the journal lines the run would add.
    void Report(const std::vector<std::string>& added) const;
    /// Shows the price lists and items the run would make (dump rows).
    void ReportLists(const std::vector<std::string>& lists, const std::vector<std::string>& items) const;

private:
    const GlavroControlApi& api_;
    std::string scratch_;  // UTF-8
    std::string katalog_;  // the scratch input directory as katalog names it; empty: none
    InputView input_;
};

}  // namespace glavro
