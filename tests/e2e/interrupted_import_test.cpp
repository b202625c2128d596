//===- interrupted_import_test.cpp - Imports killed part way --------------===//
//
// The price change (run 2) and the special price lists (run 3) over several
// price files, the host killed (--kill SERVICE:K, TerminateProcess) right
// after a call that writes: the shop must still read, no price file may be
// lost or cut, and an import run again afterwards must end where an import
// that was never killed ends.
//
// What the second import may leave beside that end: journal lines of work
// done again (a line the killed run registered, once more, and lines that
// set goods to the prices they already hold), and the price lists the
// killed run made, superseded by the ones made again.
//
// The CI size kills at the first calls and a spread of each writing
// service; with VELMORAN_KILL=full in the environment at every call.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"
#include "sdk/host_types.h"
#include "shop_setup.h"
#include "two_warehouse_shop.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKilled = 9;  // glavro.exe's exit status at a kill point

// A promotion imported while the shop is prepared: the import supersedes it.
const char kEarlierPromotion[] =
    "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja A\r\nData:2026-12-01\r\nData2:2026-12-10\r\n"
    "Linia:Kod{5900001000035}VAT{5}CenaSp{b2.49}\r\n";

// Two price changes (one adding new goods) and two promotions (one of the
// earlier one's name); each command imports its two and leaves the others.
const std::map<std::string, std::string> kPriceFiles = {
    {"a.txt",
     "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Ceny tygodnia\r\n"
     "Linia:Nazwa{Kawa mielona}Kod{5900001000028}VAT{23}JM{szt}CenaSp{b17.99}\r\n"
     "Linia:Nazwa{Herbata}Kod{5900001000042}VAT{23}CenaSp{b10.49}\r\n"
     "Linia:Nazwa{M\xB9ka}Kod{5900001000011}VAT{5}CenaSp{b3.09}\r\n"},
    {"b.txt",
     "TypPolskichLiter:1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Nowe\r\n"
     "Linia:Nazwa{M\xB9ka}Kod{maka-1}VAT{5}JM{kg}CenaSp{b3.19}\r\n"
     "Linia:Nazwa{\xAF"
     "urek}Kod{\xAFUR-1}VAT{5}JM{l}CenaSp{b4.99}\r\n"
     "Linia:Nazwa{Kawa}Kod{5900001000028}VAT{23}CenaSp{b17.49}\r\n"},
    {"c.txt",
     "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja A\r\nData:2026-12-20\r\nData2:2026-12-31\r\n"
     "Linia:Kod{5900001000035}VAT{5}CenaSp{b1.99}\r\n"
     "Linia:Kod{5900001000011}VAT{5}CenaSp{b2.49}\r\n"
     "Linia:Kod{5900001000042}VAT{23}CenaSp{b8.99}\r\n"
     "Linia:Kod{5900001000028}VAT{23}CenaSp{b16.99}\r\n"},
    {"d.txt",
     "TypDok:HZC_PROMOCJA\r\nNazwaHZC:Promocja B\r\nData:2026-12-22\r\nData2:2026-12-24\r\n"
     "Linia:Kod{5900001000011}VAT{5}CenaSp{b2.79}\r\n"
     "Linia:Kod{5900001000042}VAT{23}CenaSp{b9.49}\r\n"},
};

struct Command {
    const char* name;
    std::vector<std::string> args;
};
const Command kCommands[] = {
    {"run 2", {"--unattended", "run", "2"}},
    {"run 3", {"--unattended", "run", "3"}},
};

// The services whose calls write the shop's files or move the price files,
// and the host's own flush point: the places a kill can cut work.
const std::set<std::string> kWriting = {
    "goods_record",  "register_price_change", "file_write",          "file_close",     "fopen_share",
    "append_record", "write_record_count",    "close_table_file",    "_fopensw_check", "Nowy_rekord",
    "write_record",  "finish_appending",      "close_indexed_files", "fopen_ind",      "find_next",
    "disk_flush",
};

// Faults a kill shows that are not mended yet: printed on every run, not
// failed, until they are. A row here is a fault, never an excuse.
struct KnownOpen {
    const char* point;  // SERVICE:K, or SERVICE: for every K
    const char* what;
};
const std::vector<KnownOpen> kKnownOpen = {};

const KnownOpen* Known(const std::string& point) {
    for (const KnownOpen& k : kKnownOpen)
        if (point == k.point || (std::strlen(k.point) > 0 && k.point[std::strlen(k.point) - 1] == ':' &&
                                 point.compare(0, std::strlen(k.point), k.point) == 0))
            return &k;
    return nullptr;
}

bool Full() {
    const char* v = std::getenv("VELMORAN_KILL");
    return v && std::string(v) == "full";
}

// The call numbers killed at of a service called n times: the first two,
// the middle and the last, every other flush of the host (the two commits of
// a step lie between two flushes next to each other) and every close of a
// file (an archive copy's close comes right before the input file's
// removal); every one in full.
std::vector<long> CallNumbers(const std::string& service, long n) {
    std::set<long> ks;
    for (long k = 1; k <= n; ++k)
        if (Full() || k <= 2 || k == (n + 1) / 2 || k == n || (service == "disk_flush" && k % 2 == 0) ||
            service == "file_close")
            ks.insert(k);
    return {ks.begin(), ks.end()};
}

// Fixed date, time and stamp: a list made again is byte for byte the list
// made the first time, its number aside.
GlavroRun RunAt(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--set", "date=20261218", "--set", "time=08:00:00", "--set", "stamp=1"};
    all.insert(all.end(), args.begin(), args.end());
    return RunGlavro(dir, all);
}

fs::path PrepareShop() {
    auto dir = FreshShop("kill-shop");
    two_warehouse_shop::Load(dir);
    GlavroRun config = RunGlavro(dir, {"config", "set", "katalog=ceny", "magazyny=1,2", "dopiszNowe=1", "magNowych=1"});
    EXPECT_EQ(config.exit_code, 0) << "config: " << config.err;
    fs::create_directories(dir / "ceny");
    testpaths::WriteFile(dir / "ceny" / "earlier.txt", kEarlierPromotion);
    GlavroRun earlier = RunAt(dir, {"--unattended", "run", "3"});
    EXPECT_EQ(earlier.exit_code, 0) << earlier.err << earlier.transcript;
    for (const auto& [name, bytes] : kPriceFiles)
        testpaths::WriteFile(dir / "ceny" / name, bytes);
    fs::remove(dir / "transcript.txt");
    return dir;
}

using shop::CopyOf;

using Files = std::map<std::wstring, std::string>;  // path below the data directory: bytes

Files State(const fs::path& dir) { return shop::Below(dir); }

std::string Show(const std::wstring& w) { return Utf8(fs::path(w)); }

using shop::CodeOf;
using shop::Records;
std::vector<std::string> Goods(const fs::path& path, std::string& why) { return shop::GoodsRecords(path, why); }

// A goods record without its prices.
std::string Unpriced(std::string goods) {
    std::memset(goods.data() + sdk::k9::kNet, 0, sizeof(double));
    std::memset(goods.data() + sdk::k9::kGross, 0, sizeof(double));
    return goods;
}

template <class T>
T Field(const std::string& record, int offset) {
    T v{};
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

// One price list as stored: its header without its number, its items and
// its index entries.
struct List {
    int number = 0;
    int status = 0;
    std::string name, header;
    std::vector<std::string> items, index;
};

std::vector<List> Lists(const fs::path& dir, std::string& why) {
    std::vector<List> lists;
    if (!fs::exists(dir / "pricelists.tab"))
        return lists;
    const auto& items = glavro::Table(sdk::kTablePriceListItems);
    for (std::string header : Records(dir / "pricelists.tab", sdk::kTablePriceLists, sdk::prom::kSize, why)) {
        List l;
        l.number = Field<std::int32_t>(header, sdk::prom::kListNumber);
        l.status = Field<std::int16_t>(header, sdk::prom::kStatus);
        l.name = header.c_str() + sdk::prom::kName;
        std::memset(header.data() + sdk::prom::kListNumber, 0, 4);
        l.header = header;
        std::string items_why, index_why;
        char index_name[64];
        std::snprintf(index_name, sizeof index_name, items.index, l.number);
        l.items = Records(dir / glavro::TableFileName(items, l.number), items.table, items.record_size, items_why);
        l.index = Records(dir / index_name, items.table, 8, index_why);
        if (why.empty() && !(items_why + index_why).empty())
            why = "list " + std::to_string(l.number) + ": " + items_why + " " + index_why;
        lists.push_back(std::move(l));
    }
    return lists;
}

// Why a list is broken: its index does not hold an entry for each of its
// items (entries past the items are not part of it); empty when whole.
std::string Broken(const List& l) {
    if (l.index.size() < l.items.size())
        return std::to_string(l.index.size()) + " index entries for " + std::to_string(l.items.size()) + " items";
    for (std::size_t i = 0; i < l.items.size(); ++i)
        if (Field<std::int32_t>(l.index[i], 0) != static_cast<std::int32_t>(i) ||
            Field<std::int32_t>(l.index[i], 4) != Field<std::int32_t>(l.items[i], sdk::prom_dok::kHostWarehouse))
            return "index entry " + std::to_string(i) + " is not that of its item";
    return {};
}

using shop::LinesOf;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ';');)
        f.push_back(field);
    return f;
}

class Interruption {
public:
    Interruption(const Command& c, const fs::path& shop) : command_(c), shop_(shop) {}

    // The import never killed, counting the calls; answers the counts.
    std::map<std::string, long> Reference() {
        reference_ = CopyOf(shop_, "kill-reference");
        auto counts = reference_.parent_path() / (reference_.filename().wstring() + L"-counts.txt");
        GlavroRun r = RunAt(reference_, Args({"--set", "call-counts=" + Utf8(counts)}));
        EXPECT_EQ(r.exit_code, 0) << command_.name << "\n" << r.err << r.transcript;
        std::map<std::string, long> calls = shop::CallCounts(counts);
        EXPECT_FALSE(calls.empty()) << command_.name;
        return calls;
    }

    // One import killed at point, the shop checked, imported again, checked.
    void Check(const std::string& point) {
        auto dir = CopyOf(shop_, "kill-run");
        where_ = std::string(command_.name) + " --kill " + point;
        known_ = Known(point);
        GlavroRun killed = RunAt(dir, Args({"--kill", point}));
        ++runs_;
        last_ = &killed;
        if (killed.exit_code != kKilled)
            Fault("not killed: exit status " + std::to_string(killed.exit_code));
        CheckKilled(dir);
        GlavroRun again = RunAt(dir, command_.args);
        last_ = &again;
        if (again.exit_code != 0)
            Fault("the import after the kill: exit status " + std::to_string(again.exit_code) + " " + again.err);
        CheckCompleted(dir);
        last_ = nullptr;
    }

    int Runs() const { return runs_; }
    int Faults() const { return faults_; }
    int CutCopies() const { return cut_copies_; }
    int BothWhole() const { return both_whole_; }

private:
    std::vector<std::string> Args(std::vector<std::string> extra) const {
        extra.insert(extra.end(), command_.args.begin(), command_.args.end());
        return extra;
    }

    void Fault(const std::string& what) {
        ++faults_;
        if (known_) {
            std::printf("[kill] known open (%s): %s: %s\n", known_->what, where_.c_str(), what.c_str());
            return;
        }
        ADD_FAILURE() << where_ << ": " << what << "\n--- transcript\n"
                      << (last_ ? last_->transcript.substr(0, 6000) : "");
    }

    // Right after the kill: every price file whole somewhere, every goods
    // record old or new, every table listed by the host.
    void CheckKilled(const fs::path& dir) {
        for (const auto& [name, bytes] : kPriceFiles) {
            auto in = dir / "ceny" / name, archived = dir / "ceny_arch" / name;
            bool whole_in = fs::exists(in) && testpaths::ReadFile(in) == bytes;
            bool whole_archived = fs::exists(archived) && testpaths::ReadFile(archived) == bytes;
            if (fs::exists(in) && !whole_in)
                Fault("the price file " + name + " in the input directory is cut");
            if (!whole_in && !whole_archived)
                Fault("the price file " + name + " is neither in the input nor in the archive directory whole");
            // A copy cut short beside the whole input file is copied anew by
            // the next import; counted for the report.
            cut_copies_ += whole_in && fs::exists(archived) && !whole_archived ? 1 : 0;
            both_whole_ += whole_in && whole_archived ? 1 : 0;
        }
        // The prices each goods holds on the way: those the journal of the
        // import never killed gives it, one file after the other.
        std::set<std::string> on_the_way;
        std::string before = testpaths::ReadFile(shop_ / "journal.csv");
        for (const std::string& line : LinesOf(testpaths::ReadFile(reference_ / "journal.csv").substr(before.size())))
            if (auto f = Fields(line); f.size() >= 8)
                on_the_way.insert(f[0] + ";" + f[1] + ";" + f[5] + ";" + f[6]);
        // The changes the journal holds after the kill: no goods record on
        // the disk holds a change whose line is not there.
        std::set<std::string> journalled;
        {
            std::string now = testpaths::ReadFile(dir / "journal.csv");
            if (now.compare(0, before.size(), before) != 0)
                Fault("the journal lost lines");
            else
                for (const std::string& line : LinesOf(now.substr(before.size())))
                    if (auto f = Fields(line); f.size() >= 8)
                        journalled.insert(f[0] + ";" + f[1] + ";" + f[5] + ";" + f[6]);
        }
        for (int w : {1, 2}) {
            std::string name = glavro::GoodsFileName(w), why_old, why_new, why;
            auto old_records = Goods(shop_ / name, why_old), new_records = Goods(reference_ / name, why_new);
            auto records = Goods(dir / name, why);
            if (!why.empty()) {
                Fault(name + " does not read back: " + why);
                continue;
            }
            std::set<std::string> codes;
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (!codes.insert(CodeOf(records[i])).second)
                    Fault(name + ": goods " + CodeOf(records[i]) + " twice");
                // Old or new goods (new goods may be cut before their prices
                // were written), holding their old prices or prices the
                // import gives them.
                const std::string* like = i < old_records.size()   ? &old_records[i]
                                          : i < new_records.size() ? &new_records[i]
                                                                   : nullptr;
                std::string prices = std::to_string(w) + ";" + std::to_string(i + 1) + ";" +
                                     glavro::PriceText(Field<double>(records[i], sdk::k9::kNet)) + ";" +
                                     glavro::PriceText(Field<double>(records[i], sdk::k9::kGross));
                bool held = like && (Unpriced(records[i]) == Unpriced(*like)) &&
                            (Unpriced(records[i]) == records[i] || records[i] == *like || on_the_way.count(prices));
                if (!held)
                    Fault(name + ": goods record " + std::to_string(i + 1) + " is neither old nor new");
                bool changed =
                    i >= old_records.size() ||
                    Field<double>(records[i], sdk::k9::kNet) != Field<double>(old_records[i], sdk::k9::kNet) ||
                    Field<double>(records[i], sdk::k9::kGross) != Field<double>(old_records[i], sdk::k9::kGross);
                if (changed && !journalled.count(prices))
                    Fault(name + ": goods record " + std::to_string(i + 1) + " holds the change " + prices +
                          ", which the journal lacks");
            }
            if (records.size() < old_records.size())
                Fault(name + " lost goods");
        }
        std::string why_lists;
        for (const List& l : Lists(dir, why_lists))
            if (std::string broken = Broken(l); !broken.empty())
                Fault("list " + std::to_string(l.number) + " is broken: " + broken);
        CheckListsLive(dir);
        std::vector<std::vector<std::string>> dumps = {{"dump", "codes"},      {"dump", "warehouses"},
                                                       {"dump", "journal"},    {"dump", "goods", "1"},
                                                       {"dump", "goods", "2"}, {"dump", "price-lists"}};
        for (std::size_t i = 0; i < dumps.size(); ++i) {
            GlavroRun listed = RunGlavro(dir, dumps[i]);
            if (listed.exit_code != 0) {
                Fault(dumps[i][1] + " does not list: " + listed.err);
                continue;
            }
            if (dumps[i][1] != "price-lists")
                continue;
            for (const std::string& row : LinesOf(listed.out))
                if (row.rfind("list;", 0) != 0)
                    dumps.push_back({"dump", "price-list", Fields(row)[0]});
        }
    }

    // Right after the kill, for every name of a list the import makes:
    // either the lists of the name live before still are and no new one is,
    // or one new list is live, whole, as the import never killed makes it.
    // Never a name whose promotion has no live list, nor a live part of one.
    void CheckListsLive(const fs::path& dir) {
        std::string why, why_before, why_want;
        const std::vector<List> now = Lists(dir, why), before = Lists(shop_, why_before),
                                want = Lists(reference_, why_want);
        if (!why.empty())
            return Fault("the price lists do not read back: " + why);
        std::set<int> older;
        for (const List& b : before)
            older.insert(b.number);
        for (const List& w : want) {
            if (w.status != 2 || older.count(w.number))
                continue;
            std::vector<const List*> live;
            for (const List& l : now)
                if (!older.count(l.number) && l.name == w.name && l.status == 2)
                    live.push_back(&l);
            if (live.size() > 1)
                Fault(std::to_string(live.size()) + " new lists of " + w.name + " are live");
            for (const List* l : live)
                if (l->header != w.header || l->items != w.items)
                    Fault("the new list " + std::to_string(l->number) + " (" + w.name + ") is live with " +
                          std::to_string(l->items.size()) + " items, not as the " + std::to_string(w.items.size()) +
                          " items of list " + std::to_string(w.number) + " made by an import never killed");
            if (!live.empty())
                continue;
            for (const List& b : before) {
                if (b.name != w.name)
                    continue;
                auto same = [&](const List& l) { return l.number == b.number; };
                auto n = std::find_if(now.begin(), now.end(), same);
                if (n == now.end() || n->status != b.status)
                    Fault("the older list " + std::to_string(b.number) + " (" + w.name + ") is at status " +
                          (n == now.end() ? std::string("none") : std::to_string(n->status)) + ", not " +
                          std::to_string(b.status) + ", and no new list of its name is live");
            }
        }
    }

    // After the import done again: the end of the import never killed, with
    // the work done again beside it.
    void CheckCompleted(const fs::path& dir) {
        Files now = State(dir), want = State(reference_);
        auto compared = [](const std::wstring& p) {
            return p != L"transcript.txt" && p != L"VelmoranCenniki.log" && p != L"journal.csv" &&
                   p.rfind(L"pricelist", 0) != 0 && p != L"glavro.lock" &&
                   !(p.size() > 4 && p.compare(p.size() - 4, 4, L".tmp") == 0);
        };
        std::set<std::wstring> paths;
        for (const Files* f : {&now, &want})
            for (const auto& [p, bytes] : *f)
                if (compared(p))
                    paths.insert(p);
        for (const std::wstring& p : paths) {
            auto n = now.find(p), w = want.find(p);
            if (n == now.end())
                Fault(Show(p) + " is missing after the import done again");
            else if (w == want.end())
                Fault(Show(p) + " is there after the import done again, not after an import never killed");
            else if (n->second != w->second)
                Fault(Show(p) + " differs from its end after an import never killed");
        }
        for (const auto& [p, bytes] : now)
            if (p.size() > 4 && p.compare(p.size() - 4, 4, L".tmp") == 0)
                Fault(Show(p) + " is left behind");
        CheckJournal(testpaths::ReadFile(shop_ / "journal.csv"), testpaths::ReadFile(reference_ / "journal.csv"),
                     testpaths::ReadFile(dir / "journal.csv"));
        CheckLists(dir);
    }

    // Every line the import never killed adds, in its order; beside them only
    // lines of work done again: a line once more, or goods set to the prices
    // that import gives them and that they already hold.
    void CheckJournal(const std::string& before, const std::string& reference, const std::string& now) {
        if (now.compare(0, before.size(), before) != 0)
            return Fault("the journal lost lines");
        std::vector<std::string> want = LinesOf(reference.substr(std::min(before.size(), reference.size())));
        std::set<std::string> redone;
        for (const std::string& line : want) {
            auto f = Fields(line);
            if (f.size() >= 8)
                redone.insert(f[0] + ";" + f[1] + ";" + f[2] + ";" + f[5] + ";" + f[6] + ";" + f[5] + ";" + f[6] + ";" +
                              f[7]);
        }
        std::size_t next = 0;
        for (const std::string& line : LinesOf(now.substr(before.size()))) {
            if (next < want.size() && line == want[next]) {
                ++next;
                continue;
            }
            auto done = want.begin() + static_cast<long>(next);
            bool again = std::find(want.begin(), done, line) != done;
            if (!again && std::find(done, want.end(), line) != want.end())
                return Fault("the journal lacks the line " + want[next] + " before " + line);
            if (!again && !redone.count(line))
                return Fault("the journal holds a line of no work of the import: " + line);
        }
        if (next != want.size())
            Fault("the journal lacks the line " + want[next]);
    }

    // The lists current after the import never killed are current now, the
    // same, once each; the others are superseded lists of those names.
    void CheckLists(const fs::path& dir) {
        std::string why, why_want;
        std::vector<List> now = Lists(dir, why), want = Lists(reference_, why_want);
        if (!why.empty())
            return Fault("the price lists do not read back: " + why);
        std::set<std::string> names;
        std::vector<const List*> current_want, current_now;
        for (const List& l : want) {
            names.insert(l.name);
            if (l.status == 2)
                current_want.push_back(&l);
        }
        for (const List& l : now) {
            if (std::string broken = Broken(l); !broken.empty())
                Fault("list " + std::to_string(l.number) + " is broken: " + broken);
            if (l.status == 2)
                current_now.push_back(&l);
            else if (!names.count(l.name))
                Fault("list " + std::to_string(l.number) + " (" + l.name + ") is of no name the import makes");
        }
        if (current_now.size() != current_want.size())
            return Fault(std::to_string(current_now.size()) + " current lists, not " +
                         std::to_string(current_want.size()));
        for (std::size_t i = 0; i < current_want.size(); ++i) {
            const List& a = *current_now[i];
            const List& b = *current_want[i];
            std::string l = "list " + std::to_string(a.number) + " (" + a.name + ")";
            if (a.header != b.header)
                Fault(l + ": its header is not that of list " + std::to_string(b.number) +
                      " made by an import never killed");
            if (a.items != b.items)
                Fault(l + ": " + std::to_string(a.items.size()) + " items, not the " + std::to_string(b.items.size()) +
                      " of an import never killed");
            if (a.index != b.index)
                Fault(l + ": its index is not that of an import never killed");
        }
        // The lists from before the import are as an import never killed leaves them.
        std::string why_before;
        for (const List& before : Lists(shop_, why_before)) {
            auto same = [&](const List& l) { return l.number == before.number; };
            auto a = std::find_if(now.begin(), now.end(), same);
            auto b = std::find_if(want.begin(), want.end(), same);
            if (a == now.end() || b == want.end() || a->header != b->header || a->items != b->items ||
                a->index != b->index)
                Fault("the earlier list " + std::to_string(before.number) + " is not as an import leaves it");
        }
    }

    const Command& command_;
    fs::path shop_, reference_;
    std::string where_;
    const KnownOpen* known_ = nullptr;
    const GlavroRun* last_ = nullptr;
    int runs_ = 0, faults_ = 0, cut_copies_ = 0, both_whole_ = 0;
};

// The kill point itself: refused as --fail refuses, and a real kill right
// after the call answered: nothing of the host runs after it.
TEST(InterruptedImport, TheKillPointEndsTheProcessRightAfterItsCall) {
    const struct Refused {
        std::vector<std::string> args;
        const char* reason;
    } refused[] = {
        {{"--kill", "no_such:1", "menu"}, "unknown service 'no_such' in --kill no_such:1"},
        {{"--kill", "log_append:0", "menu"}, "the call number K in --kill log_append:0 must be a number from 1"},
        {{"--kill", "log_append:+1", "menu"}, "the call number K in --kill log_append:+1"},
        {{"--kill", "log_append:", "menu"}, "the call number K in --kill log_append:"},
        {{"--kill", "log_append:2147483648", "menu"}, "the call number K in --kill log_append:2147483648"},
        {{"--kill", "log_append:1:5", "menu"},
         "--kill log_append:1:5 takes SERVICE or SERVICE:K, no count after K (a process ends once)"},
        {{"--kill"}, "--kill needs a value"},
        {{"--kill", "log_append", "init"}, "init takes no --kill"},
    };
    for (const Refused& c : refused) {
        auto dir = FreshShop("kill-refused");
        GlavroRun r = RunGlavro(dir, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }

    const fs::path shop = PrepareShop();
    // The last line shown is the one the killed call showed itself, or for a
    // price change (whose lines go to the transcript only) the last line
    // before the changes; a thiscall service (the destructor) ends the same
    // way. Read from standard output, line by line: the transcript file may
    // lack the lines a command held when it was killed.
    const struct Killed {
        std::string point;
        const char* last;  // the start of the last line shown
        int status;
    } killed[] = {
        {"log_append:1", "[log VelmoranCenniki.log] 20261218-08:00:00 Wczytano plik: a.txt", kKilled},
        {"register_price_change:2",
         "[log VelmoranCenniki.log] 20261218-08:00:00 Wczytano plik: a.txt; rozpoznano: 3 z 3", kKilled},
        {"wdialog_destructor:1", nullptr, kKilled},
        {"plugin_handshake:2", nullptr, 0},  // past the last call: no kill
    };
    for (const Killed& c : killed) {
        auto dir = CopyOf(shop, "kill-point");
        auto counts = dir.parent_path() / (dir.filename().wstring() + L"-counts.txt");
        GlavroRun r =
            RunAt(dir, {"--set", "call-counts=" + Utf8(counts), "--kill", c.point, "--unattended", "run", "2"});
        EXPECT_EQ(r.exit_code, c.status) << c.point << "\n" << r.err << r.transcript;
        // No stop: no counts file, no report, no summary.
        EXPECT_EQ(fs::exists(counts), c.status == 0) << c.point;
        EXPECT_EQ(r.transcript.find("[host] run 2:") != std::string::npos, c.status == 0) << c.point;
        if (c.last) {
            std::vector<std::string> shown = LinesOf(r.out);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().rfind(c.last, 0), 0u) << c.point << ": " << shown.back();
        }
    }
}

// A data load killed after the flush of its new table file, before the move
// over the old one: the old table stays whole, and the load done again
// replaces the temporary file it left.
TEST(InterruptedImport, ADataLoadKilledBeforeItsMoveLeavesTheOldTable) {
    const fs::path shop = PrepareShop();
    const std::string goods =
        shop::Beside(shop, "more.csv", "code;name;unit;vat;net;gross\nNOWY-1;Nowy;szt;23;1.00;1.23\n");
    const std::string name = glavro::GoodsFileName(1);
    const std::string before = testpaths::ReadFile(shop / name);
    GlavroRun killed = RunGlavro(shop, {"--kill", "disk_flush:1", "load-goods", "1", goods});
    EXPECT_EQ(killed.exit_code, kKilled) << killed.err;
    EXPECT_EQ(testpaths::ReadFile(shop / name), before);
    EXPECT_TRUE(fs::exists(shop / (name + ".tmp"))) << "killed before the move";
    GlavroRun again = RunGlavro(shop, {"load-goods", "1", goods});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_FALSE(fs::exists(shop / (name + ".tmp")));
    GlavroRun listed = RunGlavro(shop, {"dump", "goods", "1"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(LinesOf(listed.out).size(), 5u) << listed.out;
}

TEST(InterruptedImport, KilledAfterAnyWritingCallTheNextImportCompletesTheWork) {
    const fs::path shop = PrepareShop();
    int total = 0;
    for (const Command& c : kCommands) {
        Interruption interruption(c, shop);
        std::map<std::string, long> calls = interruption.Reference();
        int points = 0;
        std::string writing;
        for (const auto& [service, n] : calls)
            if (kWriting.count(service))
                writing += " " + service + " " + std::to_string(n);
        std::printf("[kill] %s calls:%s\n", c.name, writing.c_str());
        for (const auto& [service, n] : calls)
            if (kWriting.count(service))
                for (long k : CallNumbers(service, n)) {
                    interruption.Check(service + ":" + std::to_string(k));
                    ++points;
                }
        std::printf(
            "[kill] %s: %d kill points, %d faults; a price file whole in both directories after %d, a cut "
            "archive copy beside the whole input file after %d\n",
            c.name, points, interruption.Faults(), interruption.BothWhole(), interruption.CutCopies());
        // The points must take in a kill between a file's archive copy and
        // its removal.
        EXPECT_GT(interruption.BothWhole(), 0) << c.name << ": no kill fell between an archive copy and its removal";
        total += interruption.Runs();
    }
    std::printf("[kill] %d killed runs in all\n", total);
}

}  // namespace
