//===- shop_setup.h - A small shop for the commands -------------*- C++ -*-===//
//
// A small shop for the end-to-end tests of the plug-in's commands: set up
// through the data commands, with price files in its input directory; and
// what a test compares before and after a run.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glavro_run.h"
#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"

namespace shop {

// A file beside the data directory; answers its path (UTF-8).
inline std::string Beside(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    auto p = dir.parent_path() / (dir.filename().wstring() + L"-" + Wide(name));
    testpaths::WriteFile(p, bytes);
    return Utf8(p);
}

// Makes dir a shop with init unless it is one already (init makes its code
// table; loads make the warehouses table).
inline void MakeShop(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir / "codes.tab", ec) || std::filesystem::exists(dir / "warehouses.tab", ec))
        return;
    GlavroRun made = RunGlavro(dir, {"init"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
}

// Warehouse 1 with two goods, made through the data commands.
inline void SetUp(const std::filesystem::path& dir) {
    MakeShop(dir);
    ASSERT_EQ(RunGlavro(dir, {"load-warehouses", Beside(dir, "w.csv", "number;name\n1;Sklep\n")}).exit_code, 0);
    ASSERT_EQ(RunGlavro(dir, {"load-goods", "1",
                              Beside(dir, "g.csv",
                                     "code;name;unit;vat;net;gross\n"
                                     "KOD-1;Mąka;kg;5;2.84;2.99\n"
                                     "KOD-2;Cukier;kg;5;3.80;3.99\n")})
                  .exit_code,
              0);
}

// A price change as a head office sends it (CR LF), for goods KOD-1 and KOD-2.
inline std::string PriceChange(const std::string& gross1, const std::string& gross2) {
    return "TypPolskichLiter:WIN1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana\r\nData:2026-12-18\r\n"
           "Linia:Nazwa{Maka}Kod{KOD-1}VAT{5}JM{kg}CenaSp{b" +
           gross1 +
           "}\r\n"
           "Linia:Nazwa{Cukier}Kod{KOD-2}VAT{5}JM{kg}CenaSp{b" +
           gross2 + "}\r\n";
}

// The normal files directly in dir; -1 when there is no such directory.
inline int FilesIn(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return -1;
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.is_regular_file() ? 1 : 0;
    return n;
}

// Every file below dir by its path, with its bytes.
inline std::map<std::wstring, std::string> Snapshot(const std::filesystem::path& dir) {
    std::map<std::wstring, std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        files[e.path().wstring()] = e.is_regular_file() ? testpaths::ReadFile(e.path()) : "<directory>";
    return files;
}

// A fresh copy, named name, of a shop a test prepared once.
inline std::filesystem::path CopyOf(const std::filesystem::path& shop, const std::string& name) {
    auto dir = testpaths::FreshDir(name);
    std::filesystem::remove(dir);
    std::filesystem::copy(shop, dir, std::filesystem::copy_options::recursive);
    return dir;
}

// Every file below dir by its path relative to dir, with its bytes; a
// directory as "<directory>". The paths in passed_by are left out.
inline std::map<std::wstring, std::string> Below(const std::filesystem::path& dir,
                                                 const std::set<std::wstring>& passed_by = {}) {
    std::map<std::wstring, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::wstring rel = std::filesystem::relative(e.path(), dir).wstring();
        if (!passed_by.count(rel))
            files[rel] = e.is_regular_file() ? testpaths::ReadFile(e.path()) : "<directory>";
    }
    return files;
}

// The records of a table file; why is set when it does not read back.
inline std::vector<std::string> Records(const std::filesystem::path& path, int table, int size, std::string& why) {
    std::vector<unsigned char> bytes;
    why = glavro::ReadTableFile(Utf8(path), table, size, bytes);
    std::vector<std::string> records;
    for (std::size_t at = 0; at + static_cast<std::size_t>(size) <= bytes.size(); at += static_cast<std::size_t>(size))
        records.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::size_t>(size));
    return records;
}

// The goods records of a goods file; why is set when it does not read back.
inline std::vector<std::string> GoodsRecords(const std::filesystem::path& path, std::string& why) {
    return Records(path, sdk::kTableGoods, sdk::k9::kSize, why);
}

// The code of a goods record.
inline std::string CodeOf(const std::string& goods) { return goods.c_str() + sdk::k9::kCode; }

// The calls counted by a run with --set call-counts=PATH, by service.
inline std::map<std::string, long> CallCounts(const std::filesystem::path& path) {
    std::map<std::string, long> calls;
    std::istringstream in(testpaths::ReadFile(path));
    std::string name;
    for (long n = 0; in >> name >> n;)
        calls[name] = n;
    return calls;
}

// The lines of text, without their line ends.
inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The journal as dump journal lists it.
inline std::string Journal(const std::filesystem::path& dir) {
    GlavroRun r = RunGlavro(dir, {"dump", "journal"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// The lines of after beyond before (the journal only grows).
inline std::string Added(const std::string& before, const std::string& after) {
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the journal lost lines";
    return after.substr(std::min(before.size(), after.size()));
}

inline int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The summary's count of files as the host writes it.
inline std::string Files(int n) { return n < 0 ? "no directory" : n == 1 ? "1 file" : std::to_string(n) + " files"; }

}  // namespace shop
