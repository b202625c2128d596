//===- check.cpp - The price-file check -----------------------------------===//
//
// Each file is read by the host's own services, then imported by the plug-in
// into a scratch copy of the shop (of an empty one-warehouse shop when no
// shop is named), alone in the copy's input directory, unattended. What the
// plug-in did there (the file archived or left, the journal's new lines, the
// price-list items, its log) is what the import would do; the real shop and
// the file stay as they were.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/check.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/glavro/check_reader.h"
#include "hostsim/glavro/dry_run.h"
#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/host_session.h"
#include "hostsim/glavro/journal_lines.h"
#include "hostsim/glavro/shop.h"
#include "hostsim/glavro/shop_commands.h"
#include "hostsim/glavro/shop_lock.h"
#include "hostsim/storage/fileio.h"
#include "sdk/price_file.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

namespace pf = sdk::price_file;

#define HOST_SERVICE(position, ordinal, name, ...) constexpr int kOrdinal_##name = ordinal;
#include "sdk/host_services.inc"
#undef HOST_SERVICE

// The host's service by its ordinal, as the plug-in binds it.
template <class F>
void Bind(void* module, int ordinal, F& entry) {
    entry = reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal))));
    if (!entry)
        Fail("the host module lacks service " + std::to_string(ordinal));
}

PriceServices Services(void* module) {
    PriceServices s{};
    Bind(module, kOrdinal_text_compare_n, s.text_compare_n);
    Bind(module, kOrdinal_text_to_double, s.text_to_double);
    Bind(module, kOrdinal_round_amount, s.round_amount);
    Bind(module, kOrdinal_convert_gross_net, s.convert_gross_net);
    Bind(module, kOrdinal_double_to_long, s.double_to_long);
    Bind(module, kOrdinal_vat_code_from_text, s.vat_code_from_text);
    Bind(module, kOrdinal_convert_letters, s.convert_letters);
    Bind(module, kOrdinal_date_text_convert, s.date_text_convert);
    return s;
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    std::string why = ReadWholeFile(path, bytes);
    if (!why.empty())
        Fail("check: " + path + " " + why);
    return bytes;
}

std::string Percent(double p) {
    if (std::isinf(p))
        return "from none";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f %%", p);
    return text;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the plug-in did with the file in the scratch copy.
struct Import {
    bool ran = false;
    std::string why_not;             // why the plug-in could not be tried
    bool left = false;               // the file stayed in the input directory
    std::vector<std::string> added;  // journal records
    std::vector<std::string> items;  // price-list item rows
    std::vector<std::string> said;   // the plug-in's log lines
    bool adds_new_goods = false;     // the configuration adds unknown goods
    std::vector<std::string> known;  // the codes (letter case folded) the selected warehouses know
};

// One price change of the journal, by its gross price.
struct Move {
    std::string code, before, after;
    double percent = 0;
};

std::string ShownMove(const Move& m) {
    return m.code + " " + m.before + " -> " + m.after + " (" + Percent(m.percent) + ")";
}

// A log line without the host's date and time before it.
void AddLogLine(std::vector<std::string>& lines, const std::string& line) {
    std::size_t blank = line.find(' ');
    bool stamped = blank != std::string::npos && blank > 0 && line.find_first_not_of("0123456789-:.", 0) == blank;
    std::string text = stamped ? line.substr(blank + 1) : line;
    if (!text.empty())
        lines.push_back(Shown(text));
}

// The plug-in's log lines past offset, in UTF-8 without the highlighting.
std::vector<std::string> LogLines(const std::string& log, std::size_t offset) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = offset; i < log.size(); ++i) {
        char c = log[i];
        if (c == '\n') {
            AddLogLine(lines, line);
            line.clear();
        } else if (c != '\r' && c != '\x01' && c != '\x02') {
            line += c;
        }
    }
    AddLogLine(lines, line);
    return lines;
}

std::string LogOf(const std::string& data_dir) {
    std::string bytes;
    ReadWholeFile(Utf8Of(FsPath(data_dir) / "VelmoranCenniki.log"), bytes);
    return bytes;
}

// A folder of the system's temporary folder, new.
fs::path NewFolder(const std::wstring& stem) {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        Fail("check finds no folder for its scratch shop (GetTempPath failed)");
    for (int attempt = 0;; ++attempt) {
        fs::path p = fs::path(std::wstring(temp, n)) /
                     (stem + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
        std::error_code ec;
        if (fs::create_directory(p, ec))
            return p;
        if (ec || attempt == 99)
            Fail("check cannot make its scratch folder " + Utf8Of(p) + ": " + ec.message());
    }
}

// An empty shop of one warehouse whose plug-in reads the input directory
// ceny beside it: where a file is tried when no shop is named.
class EmptyShop {
public:
    explicit EmptyShop(HostSession& host) : folder_(NewFolder(L"glavro-check-")) {
        data_ = Utf8Of(folder_ / "data");
        std::error_code ec;
        if (!fs::create_directory(folder_ / "data", ec))
            Fail("check cannot make its scratch shop " + data_ + ": " + ec.message());
        std::string csv = Utf8Of(folder_ / "warehouses.csv");
        if (FILE* f = OpenFile(csv, "wb")) {
            std::fputs("number;name\n1;Sklep\n", f);
            CloseFile(f, false);
        }
        host.Start(data_);
        const GlavroControlApi& api = host.Api();
        int loaded = 0;
        std::string katalog = "katalog=" + Utf8Of(folder_ / "ceny");
        const char* list[] = {katalog.c_str(), "magazyny=1"};
        const char* why = api.load("warehouses", 0, csv.c_str(), &loaded);
        if (!why)
            why = api.config_set(2, list);
        host.Stop();
        if (why)
            Fail(std::string("check cannot make its scratch shop: ") + why);
    }
    ~EmptyShop() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    EmptyShop(const EmptyShop&) = delete;
    EmptyShop& operator=(const EmptyShop&) = delete;
    const std::string& Data() const { return data_; }

private:
    fs::path folder_;
    std::string data_;
};

// The codes that the selected warehouses of the configuration know: their
// goods' own codes and the further codes of the code table that name them.
std::vector<std::string> KnownCodes(const GlavroControlApi& api, const std::string& config) {
    std::vector<int> selected;
    std::size_t at = config.find("\nmagazyny=");
    if (at != std::string::npos)
        for (const char* c = config.c_str() + at + 10; *c >= '0' && *c <= '9';) {
            char* end = nullptr;
            selected.push_back(static_cast<int>(std::strtol(c, &end, 10)));
            c = *end == ',' ? end + 1 : end;
        }
    auto is_selected = [&](const std::string& w) {
        return std::find(selected.begin(), selected.end(), std::atoi(w.c_str())) != selected.end();
    };
    std::vector<std::string> codes;
    int ok = 0;
    for (int w : selected) {
        std::vector<std::string> rows = JournalRecords(api.dump("goods", w, &ok));
        for (std::size_t i = 1; ok && i < rows.size(); ++i)
            codes.push_back(CaseFolded(RecordFields(rows[i]).size() > 1 ? RecordFields(rows[i])[1] : ""));
    }
    std::vector<std::string> rows = JournalRecords(api.dump("codes", 0, &ok));
    for (std::size_t i = 1; ok && i < rows.size(); ++i) {
        std::vector<std::string> f = RecordFields(rows[i]);
        if (f.size() > 1 && is_selected(f[1]))
            codes.push_back(CaseFolded(f[0]));
    }
    return codes;
}

// Imports the file alone (its name, its bytes) into the dry run's copy with
// menu item `command`, unattended and quiet.
Import TryImport(HostSession& host, const Options& o, const DryRun& dry, const std::string& name,
                 const std::string& bytes, int command) {
    const GlavroControlApi& api = host.Api();
    Import im;
    const InputView& input = dry.Input();
    if (!input.none.empty()) {
        im.why_not = input.none;
        return im;
    }
    std::error_code ec;
    fs::path folder = FsPath(input.counted);
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    fs::path copy = folder / FsPath(name);
    FILE* f = OpenFile(Utf8Of(copy), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || !CloseFile(f, false))
        Fail("check cannot write its copy of " + name + " into " + input.counted);
    int ok = 0;
    std::string config = api.config_show(&ok);
    im.adds_new_goods = ok && config.find("dopiszNowe=0") == std::string::npos;
    im.known = KnownCodes(api, ok ? config : "");
    std::string log_before = LogOf(api.data_directory());
    std::string journal_before = api.dump("journal", 0, &ok);
    Options run = o;
    run.command = "run";
    run.item = command;
    // The run's own summary and dry-run report go to the scratch transcript.
    RunPluginCommand(host, run, &dry);
    im.ran = true;
    im.added = AddedJournalRecords(journal_before, api.dump("journal", 0, &ok));
    im.left = fs::exists(copy, ec);
    im.said = LogLines(LogOf(api.data_directory()), log_before.size());
    if (command == 3) {
        std::string lists = api.dump("price-lists", 0, &ok);
        std::vector<std::string> rows = JournalRecords(lists);
        // The scratch copy's lists: the ones past the shop's are the run's.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            int list = std::atoi(rows[i].c_str());
            std::vector<std::string> items = JournalRecords(api.dump("price-list", list, &ok));
            if (ok && items.size() > 1)
                im.items.insert(im.items.end(), items.begin() + 1, items.end());
        }
    }
    return im;
}

const char* TypeName(int command) {
    return command == 2 ? "a price change, taken by run 2" : "a promotion, taken by run 3";
}

class FileCheck {
public:
    FileCheck(const Options& o, const std::string& path, const PriceFileReading& reading, const Import& im)
        : o_(o), path_(path), r_(reading), im_(im) {}

    /// The report; answers the file's status.
    int Report() {
        Line("check: " + path_);
        if (r_.Command() != 0)
            Line("  document type " + r_.type + " (" + TypeName(r_.Command()) + "); " +
                 Plural(static_cast<std::size_t>(r_.item_lines), "item line", "item lines"));
        else
            Line("  document type '" + Shown(r_.type) + "': no command takes it; " +
                 Plural(static_cast<std::size_t>(r_.item_lines), "item line", "item lines"));
        for (const Finding& f : r_.findings)
            Line(std::string("  ") + (f.line ? "line " + std::to_string(f.line) + ": " : "") + f.text +
                 (f.loss ? "" : " (remark)"));
        bool whole = r_.Command() != 0 && !r_.Loses();
        if (im_.ran) {
            whole = Imported() && whole;
        } else if (!im_.why_not.empty()) {
            Line("  the plug-in cannot be tried on the shop: " + im_.why_not);
            whole = false;
        }
        bool crossed = im_.ran && Prices();
        if (whole && !crossed)
            Line("  verdict: imported whole");
        else if (whole)
            Line("  verdict: imported whole, but prices move past the threshold of " + std::to_string(o_.threshold) +
                 " %");
        else
            Line("  verdict: not imported as written");
        Print(out_);
        return !whole ? kExitCheckLoses : crossed ? kExitCheckThreshold : kExitDone;
    }

private:
    void Line(const std::string& text) { out_ += text + "\n"; }

    // What the plug-in did; whether it took the file.
    bool Imported() {
        Line(std::string("  the plug-in on a scratch copy of ") + (o_.data_given ? "the shop" : "an empty shop") +
             ": " + (im_.left ? "the file is left in the input directory" : "the file is archived"));
        for (const std::string& said : im_.said)
            Line("  the plug-in says: " + said);
        if (!o_.data_given)
            return !im_.left;
        // Items no selected warehouse knows: priced items with a host code
        // that neither the goods nor the code table of one has.
        const std::vector<std::string>& reached = im_.known;
        std::vector<std::string> unknown;
        for (const CheckedItem& item : r_.items) {
            if (!item.priced || !item.host_code)
                continue;
            std::string code = CaseFolded(Shown(item.code));
            if (std::find(reached.begin(), reached.end(), code) == reached.end() &&
                std::find(unknown.begin(), unknown.end(), Shown(item.code)) == unknown.end())
                unknown.push_back(Shown(item.code));
        }
        if (!unknown.empty()) {
            std::string list;
            for (std::size_t i = 0; i < unknown.size() && i < kCodesShown; ++i)
                list += (i ? ", " : "") + unknown[i];
            if (unknown.size() > kCodesShown)
                list += ", ...";
            Line("  " + Plural(unknown.size(), "code", "codes") + " no selected warehouse knows" +
                 (im_.adds_new_goods ? " (added as new goods)" : "") + ": " + list);
        }
        return !im_.left;
    }

    // What the run does to the prices; whether one moves past the threshold.
    bool Prices() {
        if (!im_.items.empty())
            Line("  " + Plural(im_.items.size(), "price-list item", "price-list items") + " would be made");
        if (im_.added.empty())
            return false;
        std::vector<Move> moves;
        std::size_t up = 0, down = 0, same = 0;
        for (const std::string& record : im_.added) {
            std::vector<std::string> f = RecordFields(record);
            if (f.size() < 7)
                continue;
            double before = std::strtod(f[4].c_str(), nullptr), after = std::strtod(f[6].c_str(), nullptr);
            up += after > before;
            down += after < before;
            same += after == before;
            // A price set where there was none moves past any threshold.
            double percent = before > 0 ? 100.0 * (after - before) / before : after > 0 ? HUGE_VAL : 0.0;
            moves.push_back({f[2], f[4], f[6], percent});
        }
        Line("  prices: " + std::to_string(up) + " up, " + std::to_string(down) + " down, " + std::to_string(same) +
             " the same");
        std::stable_sort(moves.begin(), moves.end(),
                         [](const Move& a, const Move& b) { return std::fabs(a.percent) > std::fabs(b.percent); });
        std::string largest;
        for (std::size_t i = 0; i < moves.size() && i < kLargestShown && moves[i].percent != 0; ++i)
            largest += (i ? ", " : "") + ShownMove(moves[i]);
        if (!largest.empty())
            Line("  the largest changes: " + largest);
        bool crossed = false;
        for (const Move& m : moves)
            if (std::fabs(m.percent) > o_.threshold) {
                Line("  past the threshold of " + std::to_string(o_.threshold) + " %: " + ShownMove(m));
                crossed = true;
            }
        return crossed;
    }

    static constexpr std::size_t kCodesShown = 10;
    static constexpr std::size_t kLargestShown = 5;

    const Options& o_;
    std::string path_;
    const PriceFileReading& r_;
    const Import& im_;
    std::string out_;
};

}  // namespace

int RunCheck(const Options& o) {
    std::vector<std::string> files;
    for (const std::string& path : o.files)
        files.push_back(ReadBytes(path));
    std::unique_ptr<ShopLock> lock;
    if (o.data_given) {
        RequireShop(o.data);
        lock = std::make_unique<ShopLock>(o.data, o.lock_wait);
    }
    HostSession host(o);
    std::unique_ptr<EmptyShop> empty;
    if (!o.data_given)
        empty = std::make_unique<EmptyShop>(host);
    const std::string& shop = o.data_given ? o.data : empty->Data();
    const PriceServices services = Services(host.Module());
    int status = kExitDone, faults = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        DryRun dry(host.Api(), shop);
        host.Start(dry.DataDirectory());
        int file_status = kExitDone;
        try {
            const GlavroControlApi& api = host.Api();
            for (const char* setting : {"unattended", "quiet"})
                if (const char* why = api.set(setting, "1"))
                    Fail(why);
            dry.Redirect();
            PriceFileReading reading = ReadPriceFile(files[i], services);
            Import im;
            if (reading.Command() != 0)
                im = TryImport(host, o, dry, Utf8Of(FsPath(o.files[i]).filename()), files[i], reading.Command());
            file_status = FileCheck(o, o.files[i], reading, im).Report();
        } catch (const Failure&) {
            host.Stop();
            throw;
        }
        faults += host.Stop();
        // The worse of the files: a loss before a moved price.
        if (file_status == kExitCheckLoses || status == kExitDone)
            status = file_status;
    }
    return faults != 0 && status == kExitDone ? kExitLeaks : status;
}

}  // namespace glavro
