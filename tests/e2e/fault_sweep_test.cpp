//===- fault_sweep_test.cpp - Every host call failing in turn -------------===//
//
// The plug-in's commands run on a prepared shop, first once to count every
// host call by service, then again from the same shop with each call number
// K of each service failing (--fail SERVICE:K) and failing from then on
// (--fail SERVICE:K:1000000). After every run nothing may have crashed,
// hung or leaked, every file is its old or its new self, every goods record
// holds its old or its new bytes, and what was not done was said.
//
// The CI size sweeps the first call numbers and a spread; with
// VELMORAN_SWEEP=full in the environment every call number is swept.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"
#include "sdk/host_types.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::wstring, std::string>;  // path below the data directory: bytes

// The input directory's files: two price changes (one with new goods) and a
// promotion that stays where it is.
const std::map<std::string, std::string> kPriceFiles = {
    {"a.txt",
     "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny tygodnia\r\n"
     "Linia:Nazwa{Kawa mielona}Kod{5900001000028}VAT{23}JM{szt}CenaSp{b17.99}\r\n"
     "Linia:Nazwa{Herbata}Kod{5900001000042}VAT{23}CenaSp{b10.49}\r\n"},
    {"b.txt",
     "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Nowe\r\n"
     "Linia:Nazwa{M\xB9ka}Kod{maka-1}VAT{5}JM{kg}CenaSp{b3.19}\r\n"
     "Linia:Nazwa{\xAF"
     "urek}Kod{\xAFUR-1}VAT{5}JM{l}CenaSp{b4.99}\r\n"},
    {"c.txt", "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja\r\nLinia:Kod{5900001000035}CenaSp{b1.00}\r\n"},
};

// An older promotion of c.txt's name, imported before the sweep: the list
// it makes is superseded by c.txt's, so the walk over file 931 is swept.
const char kOlderPromotion[] =
    "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja\r\nLinia:Kod{5900001000028}CenaSp{b16.00}\r\n"
    "Linia:Kod{5900001000035}CenaSp{b3.00}\r\n";

// The notice, then the configuration dialog: another directory, warehouse 2
// dropped, new goods into warehouse 2 with group 12, saved.
const char kConfigurationKeys[] = "Enter\nDelete \"inne\"\nF3 Down Space Enter\nF10 Tab \"2\" Tab \"12\" F12\nF12\n";

// How a run's special price lists stand beside those before it and those
// of the run without failures.
struct Lists {
    // The older lists as before it, every list it stored withdrawn (status 1)
    // with the first items the run without failures gives it.
    bool withdrawn = false;
    // The lists as after the run without failures, a new one lacking items
    // that run gives it (the others in their order).
    bool fewer_items = false;
    // The new lists live and whole as after the run without failures, some
    // older ones of the name not yet superseded, the file kept.
    bool older_left_live = false;
};

struct Command {
    const char* name;
    std::vector<std::string> args;
    bool keys;                   // takes kConfigurationKeys: a dialog that fails sends the
                                 // keys after it elsewhere, so any whole record may be saved
    const char* open = nullptr;  // findings shown, not failed, and why
    // Which findings `open` covers (run's failure, finding, the run's lists);
    // null: all.
    bool (*open_for)(const std::string& failure, const std::string& what, const Lists& lists) = nullptr;
};
// Every command of the plug-in; a new menu item is one more row.
const Command kCommands[] = {
    {"menu", {"menu"}, false},
    {"option", {"option"}, false},
    {"run 1", {"run", "1"}, true},
    {"run 2", {"run", "2"}, false},
    {"run 2 unattended", {"--unattended", "run", "2"}, false},
    {"run 3",
     {"--unattended", "--set", "stamp=1", "run", "3"},
     false,
     "no host service takes a list header back: a call failing before the list is whole leaves it not live "
     "(status 1) with the items made so far, one failing while the older lists are superseded leaves the new "
     "list live and whole beside older ones not yet superseded; each said, the file kept for the next import; "
     "an item whose price the host's conversion lost, or whose goods the host does not read, is passed by",
     // Only lists that stand so: a list not live, one lacking items, or
     // older ones left live beside a whole new one; goods the host does not
     // read are passed by without a word.
     [](const std::string& failure, const std::string& what, const Lists& lists) {
         if (what.rfind("pricelist", 0) == 0)
             return lists.withdrawn || lists.fewer_items || lists.older_left_live;
         return failure.rfind("goods_record:", 0) == 0 && what.rfind("the shop is not as", 0) == 0 && lists.fewer_items;
     }},
};

template <class S>
struct Answer;
template <class R, class... A>
struct Answer<R(A...)> {
    using type = R;
};
template <class R, class... A>
struct Answer<R(A..., ...)> {
    using type = R;
};

// A release (mem_free, the *_destroy services, the destructor) answers
// nothing, so its caller cannot see a failure: failing one only leaves the
// object behind, which the host rightly reports as a leak. Not swept.
bool AnswersNothing(const std::string& service) {
    static const std::set<std::string> releases = [] {
        std::set<std::string> names;
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) \
    if (std::is_void_v<Answer<sig>::type>)                 \
        names.insert(#nazwa);
#include "sdk/host_services.inc"
#undef HOST_SERVICE
        return names;
    }();
    return releases.count(service) != 0;
}

// Every service whose answer its caller can see; the base class's
// constructor too, for the command object is built so that a base the host
// did not make is refused.
bool Swept(const std::string& service) { return !AnswersNothing(service); }

// Faults the sweep finds that are not mended yet: shown on every run, not
// failed, until they are. A row here is a fault, never an excuse.
struct KnownOpen {
    const char* failure;  // SERVICE (any call of it) or one failure as armed
    const char* what;
};
const std::vector<KnownOpen> kKnownOpen = {
    {"find_next:1:1000000",
     "every find_next failing from the first on: the listing and the look after it both end at the first file, "
     "which stays rightly (another type), so the plug-in cannot tell that the listing stopped; the files left "
     "stay for the next import"},
};

const KnownOpen* Known(const std::string& failure) {
    for (const KnownOpen& k : kKnownOpen)
        if (failure == k.failure || failure.rfind(std::string(k.failure) + ":", 0) == 0)
            return &k;
    return nullptr;
}

// Services whose result the plug-in is not given, or is told not to use: the plug-in
// does not act on their answers, so their failure is one the host cannot
// signal to it, and what a run with one failing leaves is shown, not
// failed. These are limits of the host's interface, not faults; each is
// said in hostsim/README.md ("Fault injection"). A finding of any other
// service fails.
struct KnownLimit {
    const char* service;
    const char* what;
};
const KnownLimit kKnownLimits[] = {
    {"register_price_change", "the change is not handed to the host: the goods are written without a journal line"},
    {"write_record_count", "the new goods' count is not written: they are not in the table"},
    {"fill_price_list_item", "the item is not filled"},
    {"warehouse_file_path", "no path of the new goods' warehouse"},
    {"menu_register", "the menu is not registered"},
    {"menu_unregister", "the menu is not removed"},
    {"host_dialog", "the notice is not shown"},
    {"host_state_flags", "the host's state flags are not given"},
    {"set_host_state_flags", "the command's state bit is not set or cleared"},
    {"ini_access", "an ini write (\"Pytaj\") is not made; a read answers as a missing key"},
    {"progress_begin", "the walk is not shown"},
    {"progress_step", "the walk is not shown"},
    {"progress_tick", "the walk is not shown"},
    {"progress_end", "the walk is not shown"},
    {"finish_appending", "the items' counts are not written"},
    {"close_indexed_files", "the items files are not closed"},
    {"host_stamp", "the header gets no stamp"},
    {"table_file_path", "no path of the price lists' files"},
    {"select_warehouses", "the warehouse choice is not made"},
};

const KnownLimit* Limit(const std::string& failure) {
    for (const KnownLimit& k : kKnownLimits)
        if (failure.rfind(std::string(k.service) + ":", 0) == 0)
            return &k;
    return nullptr;
}

bool Full() {
    const char* v = std::getenv("VELMORAN_SWEEP");
    return v && std::string(v) == "full";
}

// VELMORAN_SWEEP_ONLY="run 3" sweeps that one command; unset or empty: all.
bool Chosen(const Command& c) {
    const char* v = std::getenv("VELMORAN_SWEEP_ONLY");
    return !v || !*v || std::string(v) == c.name;
}

// The call numbers swept of a service called n times: all of them up to a
// bound, then a spread that ends at the last.
std::vector<long> CallNumbers(long n) {
    const long bound = Full() ? n : 3;
    std::set<long> ks;
    for (long k = 1; k <= std::min(n, bound); ++k)
        ks.insert(k);
    for (long part = 1; part <= 4; ++part)
        ks.insert(std::max(1L, n * part / 4));
    return {ks.begin(), ks.end()};
}

// The shop every run starts from, made through the data commands.
fs::path PrepareShop() {
    auto dir = FreshShop("sweep-shop");
    two_warehouse_shop::Load(dir);
    GlavroRun r = RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1,2", "dopiszNowe=1", "magNowych=1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    fs::create_directories(dir / "ceny");
    testpaths::WriteFile(dir / "ceny" / "starsza.txt", kOlderPromotion);
    r = RunGlavro(dir, {"--unattended", "--set", "stamp=1", "run", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "ceny_arch" / "starsza.txt")) << r.transcript;
    for (const auto& [name, bytes] : kPriceFiles)
        testpaths::WriteFile(dir / "ceny" / name, bytes);
    fs::remove(dir / "transcript.txt");
    fs::remove(dir / "VelmoranCenniki.log");
    return dir;
}

using shop::CopyOf;

// What a run leaves, by path below the data directory; what is shown and
// logged is compared on its own.
Files State(const fs::path& dir) { return shop::Below(dir, {L"transcript.txt", L"VelmoranCenniki.log"}); }

std::string Show(const std::wstring& w) { return Utf8(fs::path(w)); }

// The items shown that say something to a person: message boxes, message
// windows and log lines, each whole.
std::multiset<std::string> Messages(const std::string& transcript) {
    std::multiset<std::string> said;
    std::string item;
    auto keep = [&] {
        // A log line that the host could not write was said all the same.
        for (const char* kind : {"[message box", "[message window", "[log ", "[host] log "})
            if (item.rfind(kind, 0) == 0)
                said.insert(item);
        item.clear();
    };
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[')
            keep();
        item += line + "\n";
    }
    keep();
    return said;
}

using shop::CodeOf;

// A record without its goods number: new goods may be numbered otherwise.
std::string Unnumbered(std::string record) {
    record[sdk::k9::kGoodsNumber] = record[sdk::k9::kGoodsNumber + 1] = 0;
    return record;
}

class Sweep {
public:
    Sweep(const Command& c, const fs::path& shop) : command_(c), shop_(shop) {}

    // The run with nothing armed, counting the calls; answers the counts.
    std::map<std::string, long> Reference() {
        auto dir = CopyOf(shop_, "sweep-reference");
        reference_ = dir;
        auto counts = dir.parent_path() / (dir.filename().wstring() + L"-counts.txt");
        GlavroRun r = Run(dir, {"--set", "call-counts=" + Utf8(counts)});
        EXPECT_EQ(r.exit_code, 0) << command_.name << "\n" << r.err << r.transcript;
        before_ = State(shop_);
        after_ = State(dir);
        said_ = Messages(r.transcript);
        std::map<std::string, long> calls = shop::CallCounts(counts);
        EXPECT_FALSE(calls.empty()) << command_.name;
        return calls;
    }

    // One run with the failure armed, and every check of its end state.
    void Check(const std::string& failure) {
        auto dir = CopyOf(shop_, "sweep-run");
        GlavroRun r = Run(dir, {"--fail", failure});
        ++runs_;
        std::string where = std::string(command_.name) + " --fail " + failure;
        const KnownOpen* known = Known(failure);
        const KnownLimit* limit = Limit(failure);
        const char* open = known ? known->what : command_.open;
        std::optional<Lists> lists;
        auto fault = [&](const std::string& what) {
            if (limit) {
                std::printf("[sweep] known limit (%s): %s: %s\n", limit->what, where.c_str(), what.c_str());
                return;
            }
            if (open && !known && command_.open_for && !lists)
                lists = ListsOf(dir);
            if (open && (known || !command_.open_for || command_.open_for(failure, what, *lists))) {
                std::printf("[sweep] known open (%s): %s: %s\n", open, where.c_str(), what.c_str());
                return;
            }
            ADD_FAILURE() << where << ": " << what << "\n--- stderr\n"
                          << r.err << "--- transcript\n"
                          << r.transcript.substr(0, 6000);
        };
        // 0 done; 1 the plug-in refused the host; 2 the host refused the work;
        // 4 the plug-in stopped the host (fatal_error: no memory for its
        // index); 7 an import done in part, 8 one that could not start. Not
        // 3 (leaks, heap faults), 5, 6 (an exception), a crash's code or a hang.
        if (r.exit_code < 0 || r.exit_code == 3 || r.exit_code == 5 || r.exit_code == 6 || r.exit_code > 8)
            fault("exit status " + std::to_string(r.exit_code));
        Files after = State(dir);
        // The notice's "do not show again" is a preference, not the shop's.
        auto without_preference = [](Files f) {
            f.erase(L"VelmoranCenniki.ini");
            return f;
        };
        bool as_reference = without_preference(after) == without_preference(after_);
        std::set<std::wstring> paths;
        for (const Files* f : {&before_, &after_, &after})
            for (const auto& [p, bytes] : *f)
                paths.insert(p);
        for (const std::wstring& p : paths) {
            auto old_it = before_.find(p), new_it = after_.find(p), now = after.find(p);
            bool in_old = old_it != before_.end(), in_new = new_it != after_.end(), in_now = now != after.end();
            fs::path rel(p);
            if (glavro::IsTableFileName(glavro::Table(sdk::kTableGoods), Utf8(rel))) {
                CheckGoods(dir / rel, fault);
                continue;
            }
            if (p == Wide(glavro::kJournalFile)) {
                CheckJournal(in_old ? old_it->second : "", in_new ? new_it->second : "", in_now ? now->second : "",
                             fault);
                continue;
            }
            bool whole_record = command_.keys && p == L"VelmoranCenniki.cnf" && in_old && in_now &&
                                now->second.size() == old_it->second.size();
            // A directory made (the default input directory when the
            // configuration could not be read) holds no one's data.
            bool new_directory = in_now && !in_old && now->second == "<directory>";
            if (in_now && !whole_record && !new_directory && !(in_old && now->second == old_it->second) &&
                !(in_new && now->second == new_it->second))
                fault(Show(p) + " is neither its old nor its new self (" + std::to_string(now->second.size()) +
                      " bytes)");
            if (!in_now && in_old && in_new)
                fault(Show(p) + " is gone");
        }
        CheckJournalHoldsGoods(dir, after, fault);
        for (const auto& [name, bytes] : kPriceFiles) {
            auto in = after.find(L"ceny\\" + Wide(name)), archived = after.find(L"ceny_arch\\" + Wide(name));
            if (in == after.end() && archived == after.end())
                fault("the price file " + name + " is lost");
        }
        // The tables read back with dump; one byte for byte as before or as
        // after the run without failures reads as that one did.
        struct Dump {
            std::vector<std::string> args;
            std::string file;
        };
        const Dump dumps[] = {
            {{"dump", "codes"}, glavro::kCodesFile},
            {{"dump", "warehouses"}, glavro::kWarehousesFile},
            {{"dump", "journal"}, glavro::kJournalFile},
            {{"dump", "goods", "1"}, glavro::GoodsFileName(1)},
            {{"dump", "goods", "2"}, glavro::GoodsFileName(2)},
            {{"dump", "price-lists"}, glavro::TableFileName(glavro::Table(sdk::kTablePriceLists))},
            {{"dump", "price-list", "1"}, glavro::TableFileName(glavro::Table(sdk::kTablePriceListItems), 1)},
            {{"dump", "price-list", "2"}, glavro::TableFileName(glavro::Table(sdk::kTablePriceListItems), 2)}};
        for (const Dump& d : dumps) {
            auto now = after.find(Wide(d.file)), old_it = before_.find(Wide(d.file)),
                 new_it = after_.find(Wide(d.file));
            bool known = now != after.end() && ((old_it != before_.end() && now->second == old_it->second) ||
                                                (new_it != after_.end() && now->second == new_it->second));
            if (known || (now == after.end() && old_it == before_.end()))
                continue;
            GlavroRun listed = RunGlavro(dir, d.args);
            if (listed.exit_code != 0)
                fault(d.args[1] + (d.args.size() > 2 ? " " + d.args[2] : "") + " does not list: " + listed.err);
        }
        // What a keys script saves when a dialog misbehaves is what that
        // dialog showed when OK was pressed.
        bool shown = command_.keys && without_preference(after).count(L"VelmoranCenniki.cnf") && [&] {
            Files a = without_preference(after), b = without_preference(after_);
            a.erase(L"VelmoranCenniki.cnf");
            b.erase(L"VelmoranCenniki.cnf");
            return a == b;
        }();
        if (!as_reference && !shown && r.err.empty() && r.exit_code == 0) {
            // Something was not done: a message must say so.
            std::multiset<std::string> said = Messages(r.transcript), extra;
            std::set_difference(said.begin(), said.end(), said_.begin(), said_.end(),
                                std::inserter(extra, extra.begin()));
            if (extra.empty())
                fault("the shop is not as after the run without failures, and no message says so");
        }
    }

    int Runs() const { return runs_; }

private:
    // The records of a table file of a run, a missing one none.
    static std::vector<std::string> RecordsIn(const fs::path& path, int table, int size) {
        std::string why;
        return fs::exists(path) ? shop::Records(path, table, size, why) : std::vector<std::string>{};
    }
    static std::vector<std::string> Headers(const fs::path& dir) {
        return RecordsIn(dir / glavro::TableFileName(glavro::Table(sdk::kTablePriceLists)), sdk::kTablePriceLists,
                         sdk::prom::kSize);
    }
    static std::vector<std::string> Items(const fs::path& dir, std::int32_t list) {
        return RecordsIn(dir / glavro::TableFileName(glavro::Table(sdk::kTablePriceListItems), list),
                         sdk::kTablePriceListItems, sdk::prom_dok::kSize);
    }

    Lists ListsOf(const fs::path& dir) const {
        std::vector<std::string> before = Headers(shop_), reference = Headers(reference_), now = Headers(dir);
        auto number = [](const std::string& h) {
            std::int32_t n;
            std::memcpy(&n, h.data() + sdk::prom::kListNumber, sizeof n);
            return n;
        };
        auto status = [](const std::string& h) {
            std::int16_t v;
            std::memcpy(&v, h.data() + sdk::prom::kStatus, sizeof v);
            return v;
        };
        Lists l;
        // A list withdrawn keeps its file for the next import.
        bool kept = fs::exists(dir / "ceny" / "c.txt");
        if (!kept || now.size() < before.size() || !std::equal(before.begin(), before.end(), now.begin()))
            l.withdrawn = false;
        else {
            l.withdrawn = true;
            for (std::size_t i = before.size(); i < now.size() && l.withdrawn; ++i) {
                std::vector<std::string> items = Items(dir, number(now[i])), whole = Items(reference_, number(now[i]));
                l.withdrawn = status(now[i]) == 1 && items.size() <= whole.size() &&
                              std::equal(items.begin(), items.end(), whole.begin());
            }
        }
        l.fewer_items = now == reference;
        for (std::size_t i = before.size(); i < now.size() && l.fewer_items; ++i) {
            std::vector<std::string> items = Items(dir, number(now[i])), whole = Items(reference_, number(now[i]));
            // The items in the order of the whole list's, some left out.
            std::size_t at = 0;
            bool in_order = true;
            for (const std::string& item : items) {
                while (at < whole.size() && whole[at] != item)
                    ++at;
                in_order = in_order && at < whole.size();
                ++at;
            }
            l.fewer_items = in_order && items.size() < whole.size();
        }
        l.older_left_live = kept && now.size() == reference.size() && before.size() <= now.size();
        for (std::size_t i = 0; i < now.size() && l.older_left_live; ++i)
            l.older_left_live = i < before.size() ? now[i] == before[i] || now[i] == reference[i]
                                                  : now[i] == reference[i] &&
                                                        Items(dir, number(now[i])) == Items(reference_, number(now[i]));
        return l;
    }

    GlavroRun Run(const fs::path& dir, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--set", "date=20261218", "--set", "time=08:00:00"};
        args.insert(args.end(), extra.begin(), extra.end());
        if (command_.keys)
            args.insert(args.end(), {"--keys", shop::Beside(dir, "keys.txt", kConfigurationKeys)});
        args.insert(args.end(), command_.args.begin(), command_.args.end());
        return RunGlavro(dir, args);
    }

    template <class Fault>
    void CheckGoods(const fs::path& path, Fault& fault) {
        std::wstring rel = fs::relative(path, path.parent_path()).wstring();
        std::string why_old, why_new, why;
        auto old_records = shop::GoodsRecords(shop_ / rel, why_old);
        std::vector<std::string> new_records;
        if (auto it = after_.find(rel); it != after_.end()) {
            auto scratch = testpaths::FreshDir("sweep-goods") / rel;
            testpaths::WriteFile(scratch, it->second);
            new_records = shop::GoodsRecords(scratch, why_new);
        }
        auto records = shop::GoodsRecords(path, why);
        if (!why.empty())
            return fault(Show(rel) + " does not read back: " + why);
        if (records.size() < old_records.size())
            return fault(Show(rel) + " lost goods");
        // New goods as the run without failures adds them; or without
        // prices, as an item without any is added, when its prices were lost.
        std::set<std::string> codes, added;
        for (std::size_t i = old_records.size(); i < new_records.size(); ++i) {
            std::string r = Unnumbered(new_records[i]);
            added.insert(r);
            std::memset(r.data() + sdk::k9::kNet, 0, sizeof(double));
            std::memset(r.data() + sdk::k9::kGross, 0, sizeof(double));
            added.insert(r);
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!codes.insert(CodeOf(records[i])).second)
                fault(Show(rel) + ": goods " + CodeOf(records[i]) + " twice");
            if (i < old_records.size()) {
                if (records[i] != old_records[i] && (i >= new_records.size() || records[i] != new_records[i]))
                    fault(Show(rel) + ": goods record " + std::to_string(i + 1) + " is neither old nor new");
            } else if (!added.count(Unnumbered(records[i]))) {
                fault(Show(rel) + ": added goods " + CodeOf(records[i]) + " not as the run without failures adds it");
            }
        }
    }

    template <class Fault>
    static void CheckJournal(const std::string& old_bytes, const std::string& new_bytes, const std::string& now,
                             Fault& fault) {
        if (now.compare(0, old_bytes.size(), old_bytes) != 0)
            return fault("the journal lost lines");
        auto lines = [](const std::string& text) {
            std::multiset<std::string> l;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                l.insert(line);
            return l;
        };
        // A line for goods the run without failures changes, and no line
        // more often than that run adds it (new prices aside: a new goods
        // whose prices were lost is added without them).
        auto key = [](const std::string& line) {
            std::vector<std::string> f;
            std::istringstream in(line);
            for (std::string field; std::getline(in, field, ';');)
                f.push_back(field);
            return f.size() < 8 ? line : f[0] + ";" + f[2] + ";" + f[3] + ";" + f[4] + ";" + f[7];
        };
        std::multiset<std::string> expected;
        for (const std::string& line : lines(new_bytes.substr(std::min(old_bytes.size(), new_bytes.size()))))
            expected.insert(key(line));
        for (const std::string& line : lines(now.substr(old_bytes.size()))) {
            auto it = expected.find(key(line));
            if (it == expected.end())
                return fault("the journal holds a line the run without failures does not add: " + line);
            expected.erase(it);
        }
    }

    // The journal holds the changes the goods hold: a goods record whose
    // prices changed has a line that gives them, and once no price change is
    // left in the input directory the last line of every goods is what it
    // holds (a line of a file still there may stand for a write not made).
    template <class Fault>
    void CheckJournalHoldsGoods(const fs::path& dir, const Files& after, Fault& fault) const {
        auto text = [](const Files& f) {
            auto it = f.find(Wide(glavro::kJournalFile));
            return it == f.end() ? std::string() : it->second;
        };
        const std::string old_journal = text(before_), now = text(after);
        if (now.compare(0, old_journal.size(), old_journal) != 0)
            return;                               // the journal lost lines: said by CheckJournal
        std::map<std::string, std::string> last;  // "W;G": "NET;GROSS" of its last line
        std::set<std::string> given;              // "W;G;NET;GROSS" of every line
        std::istringstream in(now.substr(old_journal.size()));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, ';');)
                f.push_back(field);
            if (f.size() < 8)
                continue;
            last[f[0] + ";" + f[1]] = f[5] + ";" + f[6];
            given.insert(f[0] + ";" + f[1] + ";" + f[5] + ";" + f[6]);
        }
        bool changes_left = false;
        for (const auto& [name, bytes] : kPriceFiles)
            changes_left =
                changes_left || (after.count(L"ceny\\" + Wide(name)) && bytes.find("HZC_ZMIANA") != std::string::npos);
        for (int w : {1, 2}) {
            std::string why_old, why;
            auto old_records = shop::GoodsRecords(shop_ / glavro::GoodsFileName(w), why_old);
            auto records = shop::GoodsRecords(dir / glavro::GoodsFileName(w), why);
            if (!why.empty())
                continue;  // said by CheckGoods
            auto prices = [](const std::string& r) {
                return glavro::PriceText(
                           glavro::RecordDouble(reinterpret_cast<const unsigned char*>(r.data()), sdk::k9::kNet)) +
                       ";" +
                       glavro::PriceText(
                           glavro::RecordDouble(reinterpret_cast<const unsigned char*>(r.data()), sdk::k9::kGross));
            };
            for (std::size_t i = 0; i < records.size(); ++i) {
                const std::string goods =
                    std::to_string(w) + ";" +
                    std::to_string(glavro::RecordShort(reinterpret_cast<const unsigned char*>(records[i].data()),
                                                       sdk::k9::kGoodsNumber));
                const bool changed = i >= old_records.size() || prices(records[i]) != prices(old_records[i]);
                if (changed && !given.count(goods + ";" + prices(records[i])))
                    fault("goods " + goods + " hold the prices " + prices(records[i]) + ", a change the journal lacks");
                auto it = last.find(goods);
                if (!changes_left && it != last.end() && it->second != prices(records[i]))
                    fault("the journal's last change of goods " + goods + " gives " + it->second + ", but they hold " +
                          prices(records[i]));
            }
        }
    }

    const Command& command_;
    fs::path shop_, reference_;
    Files before_, after_;
    std::multiset<std::string> said_;
    int runs_ = 0;
};

TEST(FaultSweep, EveryHostCallFailingInTurnLosesNothing) {
    const fs::path shop = PrepareShop();
    int total = 0;
    for (const Command& c : kCommands) {
        if (!Chosen(c))
            continue;
        Sweep sweep(c, shop);
        std::map<std::string, long> calls = sweep.Reference();
        long numbers = 0;
        for (const auto& [service, n] : calls)
            for (long k : Swept(service) ? CallNumbers(n) : std::vector<long>{}) {
                sweep.Check(service + ":" + std::to_string(k));
                sweep.Check(service + ":" + std::to_string(k) + ":1000000");
                ++numbers;
            }
        std::printf("[sweep] %s: %zu services, %ld call numbers, %d runs\n", c.name, calls.size(), numbers,
                    sweep.Runs());
        total += sweep.Runs();
    }
    std::printf("[sweep] %d runs in all\n", total);
}

}  // namespace
