//===- run_summary.cpp - The run summary ----------------------------------===//
//
// Counting what a run changed, from outside the plug-in: the input
// directory's files (as the plug-in's listing sees them: normal files, no
// directories) and the price-change journal.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/run_summary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hostsim/glavro/exit_status.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/glavro/journal_lines.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// The files directly in dir; -1 when it is no directory that can be read.
int CountFiles(const std::string& dir) {
    if (dir.empty())
        return -1;
    std::error_code ec;
    fs::directory_iterator it(FsPath(dir), ec), end;
    if (ec)
        return -1;
    int n = 0;
    for (; it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind))
            ++n;
    }
    return ec ? -1 : n;
}

std::string Journal(const GlavroControlApi& api) {
    int ok = 0;
    const char* text = api.dump("journal", 0, &ok);
    if (!ok)
        Fail(std::string("the journal cannot be read: ") + text);
    return text;
}

// The rows of a dump after its header line.
std::vector<std::string> DumpRows(const GlavroControlApi& api, const char* what, int number) {
    int ok = 0;
    const char* text = api.dump(what, number, &ok);
    if (!ok)
        Fail(std::string("the ") + what + " cannot be read: " + text);
    std::vector<std::string> rows;
    std::string all = text;
    std::size_t at = all.find('\n');
    while (at != std::string::npos && at + 1 < all.size()) {
        std::size_t end = all.find('\n', at + 1);
        rows.push_back(all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return rows;
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Files(int n) { return n < 0 ? "no directory" : n == 1 ? "1 file" : std::to_string(n) + " files"; }

}  // namespace

InputView ConfiguredInput(const GlavroControlApi& api, const std::string& data_dir) {
    int ok = 0;
    std::string text = api.input_directory(data_dir.c_str(), &ok);
    return ok ? InputView{text, text, {}} : InputView{{}, {}, text};
}

RunSummary::RunSummary(const GlavroControlApi& api, InputView input)
    : api_(api), input_(std::move(input)), files_before_(CountFiles(input_.counted)), journal_before_(Journal(api)),
      lists_before_(DumpRows(api, "price-lists", 0)),
      start_(std::chrono::steady_clock::now()) {}

void RunSummary::Finish() {
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    added_ = AddedJournalRecords(journal_before_, Journal(api_));
    files_after_ = CountFiles(input_.counted);
    // Lists are only ever appended: the rows past the ones before are new.
    std::vector<std::string> lists = DumpRows(api_, "price-lists", 0);
    for (std::size_t i = lists_before_.size(); i < lists.size(); ++i) {
        new_lists_.push_back(lists[i]);
        int number = std::atoi(lists[i].c_str());
        for (std::string& item : DumpRows(api_, "price-list", number))
            new_items_.push_back(std::move(item));
    }
}

std::string RunSummary::Line(int item, bool dry_run) const {
    std::string line = "[host] run " + std::to_string(item) + (dry_run ? " (dry run)" : "") + ": ";
    if (!input_.none.empty())
        line += "no input directory (" + input_.none + ")";
    else if (files_before_ < 0 && files_after_ < 0)
        line += "the input directory " + input_.shown + " does not exist";
    else
        line += "input directory " + input_.shown + ": " + Files(files_before_) + " before, " + Files(files_after_) +
                " after";
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds_);
    // A price set to the value it had is no change: counted apart.
    std::size_t same = 0;
    for (const std::string& record : added_)
        same += SamePrices(record) ? 1 : 0;
    std::string changed = std::to_string(added_.size() - same) + " goods changed";
    if (same > 0)
        changed += ", " + std::to_string(same) + " already at " + (same == 1 ? "its price" : "their prices");
    return line + "; " + changed + "; " +
           Counted(new_lists_.size(), "price list", "price lists") + " made with " +
           Counted(new_items_.size(), "item", "items") + "; " + time;
}

}  // namespace glavro
