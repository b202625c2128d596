//===- run_summary.cpp - The run summary ----------------------------------===//
//
// Counting what a run changed, from outside the plug-in: the input
// directory's files (as the plug-in's listing sees them: normal files, no
// directories) and the price-change journal.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/run_summary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>
#include <string_view>

#include "hostsim/glavro/check_reader.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/journal_lines.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// The names (UTF-8, in name order) of the files directly in dir; listed is
// false when it is no directory that can be read.
std::vector<std::string> ListFiles(const std::string& dir, bool& listed) {
    std::vector<std::string> names;
    listed = false;
    if (dir.empty())
        return names;
    std::error_code ec;
    fs::directory_iterator it(FsPath(dir), ec), end;
    if (ec)
        return names;
    for (; it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind))
            names.push_back(Utf8Of(it->path().filename()));
    }
    std::sort(names.begin(), names.end());
    listed = !ec;
    return names;
}

// How many codes of unknown items the summary names.
constexpr std::size_t kCodesShown = 5;

bool IsImport(int item) { return item == 2 || item == 3; }

// Why a file of the input directory would stay there after run `item`
// (2, 3), from its reading before the run.
const char* StayReason(const PriceFileType& reading, int item) {
    if (reading.ImportedBy(item))
        return "archive failed";
    if (reading.ImportedBy(item == 2 ? 3 : 2))
        return "other type";
    // Item lines of another type than the one it ends with: no command
    // takes it.
    bool mixed = reading.left_at != 0 || (reading.item_lines > 0 && reading.type != reading.final_type);
    return mixed ? "mixed types" : "no type";
}

// The warehouses the configuration selects (config show's magazyny=1,2).
std::set<int> SelectedWarehouses(const GlavroControlApi& api) {
    std::set<int> selected;
    int ok = 0;
    std::string text = api.config_show(&ok);
    std::size_t at = ok ? text.find("\nmagazyny=") : std::string::npos;
    if (at == std::string::npos)
        return selected;
    std::string list = text.substr(at + 10, text.find('\n', at + 1) - at - 10);
    for (std::size_t i = 0; i < list.size();) {
        std::size_t comma = list.find(',', i);
        selected.insert(std::atoi(list.substr(i, comma - i).c_str()));
        i = comma == std::string::npos ? list.size() : comma + 1;
    }
    return selected;
}

// The keys of the items, each with whether a selected warehouse knows it:
// open addressing in one array that holds the keys themselves, so that a
// million keys cost no allocation each and a lookup touches one entry. The
// entries sought are fetched a batch ahead: the array is far larger than
// the caches, and each lookup would otherwise wait for memory in turn.
class KnownKeys {
public:
    explicit KnownKeys(const std::vector<ScannedKey>& items) : slot_of_(items.size(), kNone) {
        std::size_t size = 16;
        while (size < 2 * items.size())
            size *= 2;
        slots_.assign(size, Entry{});
        marked_.assign(size, false);
        for (std::size_t first = 0; first < items.size(); first += kBatch) {
            const std::size_t n = std::min(kBatch, items.size() - first);
            for (std::size_t i = 0; i < n; ++i)
                Fetch(batch_[i], items[first + i].key, items[first + i].key_size, false);
            for (std::size_t i = 0; i < n; ++i) {
                if (batch_[i].entry.size == 0)
                    continue;
                std::size_t slot = Slot(batch_[i]);
                if (slots_[slot].size == 0) {
                    slots_[slot] = batch_[i].entry;
                    ++unmarked_;
                }
                slot_of_[first + i] = static_cast<std::uint32_t>(slot);
            }
        }
    }

    /// Whether some key is not marked yet.
    bool Unmarked() const { return unmarked_ > 0; }

    /// Marks the key of a code of the host (width bytes, at least
    /// kLongestItemKey, NUL-ended when shorter), by the batch: MarkBatch marks
    /// what is left.
    void Mark(const unsigned char* text, std::size_t width) {
        const std::size_t size = strnlen(reinterpret_cast<const char*>(text), width);
        if (size == 0 || size > kLongestItemKey)
            return;  // no item has such a key
        Fetch(batch_[batched_++], reinterpret_cast<const char*>(text), size, true);
        if (batched_ == kBatch)
            MarkBatch();
    }

    void MarkBatch() {
        for (std::size_t i = 0; i < batched_; ++i)
            if (std::size_t slot = Slot(batch_[i]); slots_[slot].size != 0 && !marked_[slot]) {
                marked_[slot] = true;
                --unmarked_;
            }
        batched_ = 0;
    }

    /// Whether a selected warehouse knows item i's key (false: it has none).
    bool Known(std::size_t i) const { return slot_of_[i] != kNone && marked_[slot_of_[i]]; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    static constexpr std::size_t kBatch = 16;

    // A key, padded with NULs; size 0: a free entry.
    struct Entry {
        char key[kLongestItemKey] = {};
        unsigned char size = 0;
        bool operator==(const Entry& e) const { return size == e.size && std::memcmp(key, e.key, sizeof key) == 0; }
    };
    // A key sought, with where its search begins.
    struct Probe {
        Entry entry;
        std::size_t hash = 0;
    };

    // Takes the key of size bytes at text (kLongestItemKey bytes readable)
    // into p, case folded when fold, and fetches the entry where its search
    // begins. Copies and hashes of a fixed size are made in line.
    void Fetch(Probe& p, const char* text, std::size_t size, bool fold) const {
        std::memcpy(p.entry.key, text, kLongestItemKey);
        for (std::size_t i = size; i < kLongestItemKey; ++i)
            p.entry.key[i] = '\0';
        if (fold)
            FoldCase(p.entry.key, size);
        p.entry.size = static_cast<unsigned char>(size);
        std::uint32_t hash = static_cast<std::uint32_t>(size);
        for (std::size_t at = 0; at < kLongestItemKey; at += 4) {
            std::uint32_t word;
            std::memcpy(&word, p.entry.key + at, sizeof word);
            hash = (hash ^ word) * 0x9E3779B1u;
            hash ^= hash >> 15;
        }
        hash *= 0xC2B2AE35u;
        p.hash = hash ^ (hash >> 16);
        if (size > 0)
            __builtin_prefetch(&slots_[p.hash & (slots_.size() - 1)]);
    }

    // The slot that holds p's key, or the free one where it would go.
    std::size_t Slot(const Probe& p) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = p.hash & mask;; slot = (slot + 1) & mask)
            if (slots_[slot].size == 0 || slots_[slot] == p.entry)
                return slot;
    }

    std::vector<Entry> slots_;
    std::vector<bool> marked_;            // by slot: small enough to stay in the cache
    std::vector<std::uint32_t> slot_of_;  // by item
    std::size_t unmarked_ = 0;
    Probe batch_[kBatch];
    std::size_t batched_ = 0;
};

// Marks the keys that a selected warehouse knows: a code of its goods or
// one of its rows of the code table. Once every key is known no further
// file is read.
void MarkKnown(const GlavroControlApi& api, KnownKeys& keys) {
    static_assert(sdk::k9::kCodeWidth >= kLongestItemKey && sdk::code_record::kCodeWidth >= kLongestItemKey);
    const std::set<int> warehouses = SelectedWarehouses(api);
    // By the warehouse number as a code row holds it (16 bits).
    std::vector<bool> selected(1 << 16);
    for (int w : warehouses)
        if (w == static_cast<std::int16_t>(w))
            selected[static_cast<std::uint16_t>(w)] = true;
    const std::string dir = api.data_directory();
    // A file that cannot be read gives no codes: the import is refused on a
    // damaged one before it runs.
    for (int w : warehouses) {
        if (!keys.Unmarked())
            return;
        EachTableRecord(dir + "\\" + GoodsFileName(w), sdk::kTableGoods, sdk::k9::kSize,
                        [&](const unsigned char* r) { keys.Mark(r + sdk::k9::kCode, sdk::k9::kCodeWidth); });
        keys.MarkBatch();
    }
    if (!keys.Unmarked())
        return;
    EachTableRecord(dir + "\\" + kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, [&](const unsigned char* r) {
        if (selected[static_cast<std::uint16_t>(RecordShort(r, sdk::code_record::kWarehouse))])
            keys.Mark(r + sdk::code_record::kCode, sdk::code_record::kCodeWidth);
    });
    keys.MarkBatch();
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

RunSummary::RunSummary(const GlavroControlApi& api, InputView input, int item)
    : api_(api),
      item_(item),
      input_(std::move(input)),
      journal_before_(Journal(api)),
      lists_before_(DumpRows(api, "price-lists", 0)) {
    names_before_ = ListFiles(input_.counted, listed_before_);
    if (IsImport(item_)) {
        // Why each file would stay, and the items that no selected warehouse
        // knows of the files the command reads through, taken before the run
        // adds new goods. Read by the rules alone: the summary calls no
        // service, so a run's call counts are the plug-in's own.
        std::deque<std::string> files;  // what the codes are views into
        std::vector<ScannedKey> items;
        for (const std::string& name : names_before_) {
            const fs::path path = FsPath(input_.counted) / FsPath(name);
            std::string& bytes = files.emplace_back();
            if (!ReadWholeFile(Utf8Of(path), bytes).empty()) {
                stay_reasons_.push_back("unreadable");
                files.pop_back();
                continue;
            }
            PriceFileKeys reading = ScanPriceFileKeys(bytes);
            stay_reasons_.push_back(StayReason(reading, item_));
            if (!reading.ImportedBy(item_))
                files.pop_back();
            else if (items.empty())
                items = std::move(reading.items);
            else
                items.insert(items.end(), reading.items.begin(), reading.items.end());
        }
        KnownKeys known(items);
        if (known.Unmarked())
            MarkKnown(api_, known);
        std::vector<std::string_view> named;  // the codes named, at most kCodesShown
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (known.Known(i))
                continue;
            ++unknown_items_;
            const std::string_view code = items[i].given_code;
            if (std::find(named.begin(), named.end(), code) != named.end())
                continue;
            if (unknown_codes_.size() < kCodesShown) {
                named.push_back(code);
                unknown_codes_.push_back(Shown(code));
            } else {
                more_codes_ = true;
            }
        }
    }
    messages_ = api_.seen(0);
    refused_ = api_.seen(1);
    start_ = std::chrono::steady_clock::now();
}

void RunSummary::Finish(InputView after) {
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    journal_after_ = Journal(api_);
    // A price set to the value it had is no change: counted apart.
    EachAddedJournalRecord(journal_before_, journal_after_, [&](std::string_view record) {
        ++added_count_;
        same_ += SamePrices(record) ? 1 : 0;
    });
    messages_ = api_.seen(0) - messages_;
    refused_ = api_.seen(1) - refused_;
    after_ = std::move(after);
    names_after_ = ListFiles(after_.counted, listed_after_);
    // Lists are only ever appended: the rows past the ones before are new.
    std::vector<std::string> lists = DumpRows(api_, "price-lists", 0);
    for (std::size_t i = lists_before_.size(); i < lists.size(); ++i) {
        new_lists_.push_back(lists[i]);
        int number = std::atoi(lists[i].c_str());
        for (std::string& item : DumpRows(api_, "price-list", number))
            new_items_.push_back(std::move(item));
    }
    if (!IsImport(item_) || after_.counted != input_.counted)
        return;
    for (std::size_t i = 0; i < names_before_.size(); ++i)
        if (std::binary_search(names_after_.begin(), names_after_.end(), names_before_[i]))
            stayed_.push_back({names_before_[i], stay_reasons_[i]});
}

std::vector<std::string> RunSummary::Added() const { return AddedJournalRecords(journal_before_, journal_after_); }

int RunSummary::Status() const {
    if (!IsImport(item_))
        return kExitDone;
    if (!input_.none.empty() || !listed_before_)
        return kExitNotStarted;
    for (const StayedFile& f : stayed_)
        if (f.reason != std::string("other type"))
            return kExitPartly;
    return refused_ > 0 ? kExitPartly : kExitDone;
}

std::string RunSummary::Line(bool dry_run) const {
    const std::string run = "[host] run " + std::to_string(item_) + (dry_run ? " (dry run)" : "") + ": ";
    std::string lines;
    if (unknown_items_ > 0) {
        lines += run + Counted(static_cast<std::size_t>(unknown_items_), "item", "items") +
                 " that no selected warehouse knows (";
        for (std::size_t i = 0; i < unknown_codes_.size(); ++i)
            lines += (i ? ", " : "") + unknown_codes_[i];
        lines += std::string(more_codes_ ? ", ...)" : ")") + "\n";
    }
    if (!stayed_.empty()) {
        lines += run + Counted(stayed_.size(), "file", "files") + (dry_run ? " would stay" : " stayed") +
                 " in the input directory:";
        for (std::size_t i = 0; i < stayed_.size(); ++i)
            lines += std::string(i ? ", " : " ") + stayed_[i].name + " (" + stayed_[i].reason + ")";
        lines += "\n";
    }
    if (messages_ > 0 || refused_ > 0) {
        lines += run;
        if (messages_ > 0)
            lines += Counted(static_cast<std::size_t>(messages_), "message", "messages") + " of the plug-in" +
                     (refused_ > 0 ? "; " : "");
        if (refused_ > 0)
            lines += Counted(static_cast<std::size_t>(refused_), "price change", "price changes") +
                     " the host refused to write";
        lines += "\n";
    }
    if (int status = Status(); status != kExitDone)
        lines += run + (status == kExitPartly ? "done, but something failed" : "could not start") + " (exit status " +
                 std::to_string(status) + ")\n";
    std::string line = run;
    const int before = listed_before_ ? static_cast<int>(names_before_.size()) : -1;
    const int after = listed_after_ ? static_cast<int>(names_after_.size()) : -1;
    if (!input_.none.empty() && after_.none.empty() && !after_.shown.empty())
        line += "input directory " + after_.shown + " (none before): " + Files(after);
    else if (!input_.none.empty())
        line += "no input directory (" + input_.none + ")";
    else if (after_.shown != input_.shown)
        // The configuration dialog named another one: shown as it is now.
        line +=
            (after_.none.empty() ? "input directory " + after_.shown + " (was " + input_.shown + "): " + Files(after)
                                 : "no input directory (" + after_.none + "; was " + input_.shown + ")");
    else if (before < 0 && after < 0)
        line += "the input directory " + input_.shown + " does not exist";
    else if (dry_run && !IsImport(item_))
        line += "input directory " + input_.shown + ": " + Files(before);
    else if (dry_run)
        line += "input directory " + input_.shown + ": " + Files(before) + ", of which the import would archive " +
                std::to_string(std::max(0, before - static_cast<int>(stayed_.size()))) + " and leave " +
                std::to_string(stayed_.size());
    else
        line += "input directory " + input_.shown + ": " + Files(before) + " before, " + Files(after) + " after";
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds_);
    std::string changed = std::to_string(added_count_ - same_) + " goods changed";
    if (same_ > 0)
        changed += ", " + std::to_string(same_) + " already at " + (same_ == 1 ? "its price" : "their prices");
    return lines + line + "; " + changed + "; " + Counted(new_lists_.size(), "price list", "price lists") +
           " made with " + Counted(new_items_.size(), "item", "items") + "; " + time;
}

}  // namespace glavro
