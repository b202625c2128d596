//===- dry_run.cpp - The dry run ------------------------------------------===//
//
// The scratch copy of a dry run. The input directory is the one the
// configuration names wherever it lies (inside the data directory or not), so
// it is copied on its own and the scratch configuration names the copy.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/dry_run.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/shop_lock.h"
#include "hostsim/shop/plugin_config.h"
#include "hostsim/storage/fileio.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// A path for comparison: absolute, normal, without a trailing separator, and
// in lower case (Windows names ignore letter case).
std::wstring Key(const fs::path& p) {
    std::error_code ec;
    std::wstring k = fs::absolute(p, ec).lexically_normal().wstring();
    while (k.size() > 3 && (k.back() == L'\\' || k.back() == L'/'))
        k.pop_back();
    std::transform(k.begin(), k.end(), k.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return k;
}

// Copies the folder from into to, every file byte for byte, leaving out the
// entries whose keys are in skip.
void CopyFolder(const fs::path& from, const fs::path& to, const std::vector<std::wstring>& skip) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec)
        Fail("the dry run cannot make " + Utf8Of(to) + ": " + ec.message());
    fs::directory_iterator it(from, ec), end;
    if (ec)
        Fail("the dry run cannot read " + Utf8Of(from) + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (std::find(skip.begin(), skip.end(), Key(p)) != skip.end())
            continue;
        std::error_code kind;
        if (it->is_directory(kind))
            CopyFolder(p, to / p.filename(), skip);
        else if (!fs::copy_file(p, to / p.filename(), fs::copy_options::overwrite_existing, kind))
            Fail("the dry run cannot copy " + Utf8Of(p) + ": " + kind.message());
    }
    if (ec)
        Fail("the dry run cannot read " + Utf8Of(from) + ": " + ec.message());
}

fs::path NewScratchFolder() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        Fail("the dry run finds no folder for its scratch copy (GetTempPath failed)");
    for (int attempt = 0;; ++attempt) {
        fs::path p = fs::path(std::wstring(temp, n)) /
                     (L"glavro-dry-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
        std::error_code ec;
        if (fs::create_directory(p, ec))
            return p;
        if (ec || attempt == 99)
            Fail("the dry run cannot make its scratch folder " + Utf8Of(p) + ": " + ec.message());
    }
}

// Removes what it can of dir and passes by the rest: the C++ library's
// remove_all spins for ever here on a directory whose file is open with
// delete sharing (removed, but not gone until it is closed).
void RemoveScratch(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path& p : entries) {
        std::error_code kind;
        if (fs::is_directory(fs::symlink_status(p, kind)))
            RemoveScratch(p);
        else
            fs::remove(p, kind);
    }
    fs::remove(dir, ec);
}

bool EndsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

}  // namespace

DryRun::DryRun(const GlavroControlApi& api, const std::string& data_dir) : api_(api) {
    InputView real = ConfiguredInput(api, data_dir);
    fs::path scratch = NewScratchFolder();
    scratch_ = Utf8Of(scratch);
    try {
        fs::path data = FsPath(data_dir);
        std::vector<std::wstring> skip = {Key(data / kLockFile)};
        input_ = real;
        if (real.none.empty()) {
            // The archive directory is the input directory's text with _arch:
            // beside it, or inside it when the text ends with a separator.
            fs::path input = FsPath(real.shown), archive = FsPath(real.shown + kArchiveSuffix);
            fs::path copy = scratch / "in";
            skip.push_back(Key(input));
            skip.push_back(Key(archive));
            std::error_code ec;
            if (fs::is_directory(input, ec))
                CopyFolder(input, copy, {});
            if (!EndsWithSeparator(real.shown) && fs::is_directory(archive, ec))
                CopyFolder(archive, scratch / (std::string("in") + kArchiveSuffix), {});
            katalog_ = Utf8Of(copy) + (EndsWithSeparator(real.shown) ? "\\" : "");
            input_.counted = katalog_;  // its archive lies where the plug-in's text puts it
        }
        CopyFolder(data, scratch / "data", skip);
    } catch (...) {
        RemoveScratch(scratch);
        throw;
    }
}

DryRun::~DryRun() { RemoveScratch(FsPath(scratch_)); }

std::string DryRun::DataDirectory() const { return Utf8Of(FsPath(scratch_) / "data"); }

void DryRun::Redirect() {
    api_.say(("[host] dry run on a scratch copy in " + scratch_ + "; the shop is left as it is").c_str());
    if (katalog_.empty())
        return;
    std::string assignment = "katalog=" + katalog_;
    const char* list[] = {assignment.c_str()};
    if (const char* r = api_.config_set(1, list))
        Fail("the dry run cannot point the plug-in at its copy of the input directory: " + std::string(r));
}

void DryRun::Report(const std::vector<std::string>& added) const {
    std::string text = added.empty() ? "[host] dry run: the journal would get no lines"
                                     : "[host] dry run: the journal would get " + std::to_string(added.size()) +
                                           (added.size() == 1 ? " line:\n" : " lines:\n");
    for (const std::string& record : added)
        text += record;
    api_.say(text.c_str());
}

void DryRun::ReportLists(const std::vector<std::string>& lists, const std::vector<std::string>& items) const {
    // Said only when there are some: the summary counts them in every case.
    if (lists.empty())
        return;
    std::string text = "[host] dry run: " + std::to_string(lists.size()) +
                       (lists.size() == 1 ? " price list" : " price lists") + " would be made:\n";
    for (const std::string& row : lists)
        text += row;
    text += std::to_string(items.size()) + (items.size() == 1 ? " item:\n" : " items:\n");
    for (const std::string& row : items)
        text += row;
    api_.say(text.c_str());
}

}  // namespace glavro
