//===- table_files.h - Table files written straight -------------*- C++ -*-===//
//
// Writes the stand-in host's table files straight into a data directory, so
// a test sets up a shop without going through the services it tests. Records
// are built by column name from the host's column lists.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/shop/columns.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/table_file.h"

namespace tables {

using Record = std::vector<unsigned char>;

/// A value of one column: a text in the host's letters, or a number.
struct Value {
    Value(const char* t) : text(t), is_text(true) {}
    Value(std::string t) : text(std::move(t)), is_text(true) {}
    Value(int n) : number(n) {}
    Value(double n) : number(n) {}
    std::string text;
    double number = 0;
    bool is_text = false;
};

/// A record of a table with the named columns set; every other byte 0.
inline Record Make(int table, std::initializer_list<std::pair<const char*, Value>> values) {
    const glavro::TableInfo* row = glavro::TableByNumber(table);
    const glavro::ColumnList* list = glavro::ColumnsOf(table);
    if (!row || !list) {
        ADD_FAILURE() << "table " << table << " has no column list";
        return {};
    }
    Record r(static_cast<std::size_t>(row->record_size), 0);
    for (const auto& [name, v] : values) {
        const glavro::Column* c = glavro::ColumnNamed(*list, name);
        glavro::ColumnStorage storage = c ? glavro::StorageOf(c->kind) : glavro::ColumnStorage::kText;
        if (!c || v.is_text != (storage == glavro::ColumnStorage::kText)) {
            ADD_FAILURE() << "table " << table << " has no " << (v.is_text ? "text" : "number") << " column " << name;
            continue;
        }
        if (storage == glavro::ColumnStorage::kText)
            glavro::SetRecordText(r.data(), c->offset, c->width, v.text);
        else if (storage == glavro::ColumnStorage::kShort)
            glavro::SetRecordShort(r.data(), c->offset, static_cast<std::int16_t>(v.number));
        else if (storage == glavro::ColumnStorage::kLong) {
            auto n = static_cast<std::int32_t>(v.number);
            std::memcpy(r.data() + c->offset, &n, sizeof n);
        } else if (storage != glavro::ColumnStorage::kDouble)
            ADD_FAILURE() << "column " << name << " is not set by number";
        else
            glavro::SetRecordDouble(r.data(), c->offset, v.number);
    }
    return r;
}

inline Record Goods(int number, const std::string& code, const std::string& name = "") {
    return Make(sdk::kTableGoods, {{"goods", number}, {"code", code}, {"name", name}});
}

inline Record Code(const std::string& code, int warehouse, int goods) {
    return Make(sdk::kTableCodes, {{"code", code}, {"warehouse", warehouse}, {"goods", goods}});
}

inline Record Warehouse(int number, const std::string& name) {
    return Make(sdk::kTableWarehouses, {{"number", number}, {"name", name}});
}

/// The file of a table in a data directory; variant: the warehouse of a goods file.
inline std::filesystem::path FileOf(const std::filesystem::path& dir, int table, int variant = 0) {
    return dir / glavro::TableFileName(*glavro::TableByNumber(table), variant);
}

inline void Write(const std::filesystem::path& file, int table, int record_size, const std::vector<Record>& records) {
    std::vector<unsigned char> bytes;
    for (const Record& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    std::string why = glavro::WriteTableFile(glavro::Utf8Of(file), table, record_size, bytes);
    ASSERT_TRUE(why.empty()) << file << ": " << why;
}

/// Writes a table's file of the data directory with its catalogue's record size.
inline void WriteTable(const std::filesystem::path& dir, int table, int variant, const std::vector<Record>& records) {
    Write(FileOf(dir, table, variant), table, glavro::TableByNumber(table)->record_size, records);
}
inline void WriteGoods(const std::filesystem::path& dir, int warehouse, const std::vector<Record>& goods) {
    WriteTable(dir, sdk::kTableGoods, warehouse, goods);
}
inline void WriteCodes(const std::filesystem::path& dir, const std::vector<Record>& codes) {
    WriteTable(dir, sdk::kTableCodes, 0, codes);
}
inline void WriteWarehouses(const std::filesystem::path& dir, const std::vector<Record>& warehouses) {
    WriteTable(dir, sdk::kTableWarehouses, 0, warehouses);
}

// The records of a table file as they stand (the header's count of them).
inline std::vector<Record> Read(const std::filesystem::path& file, int table, int record_size) {
    std::vector<unsigned char> bytes;
    std::string why = glavro::ReadTableFile(glavro::Utf8Of(file), table, record_size, bytes);
    EXPECT_TRUE(why.empty()) << file << ": " << why;
    std::vector<Record> out;
    for (std::size_t at = 0; at + record_size <= bytes.size(); at += record_size)
        out.emplace_back(bytes.begin() + at, bytes.begin() + at + record_size);
    return out;
}
/// The records of a table's file of the data directory.
inline std::vector<Record> ReadTable(const std::filesystem::path& dir, int table, int variant = 0) {
    return Read(FileOf(dir, table, variant), table, glavro::TableByNumber(table)->record_size);
}
inline std::vector<Record> ReadGoods(const std::filesystem::path& dir, int warehouse) {
    return ReadTable(dir, sdk::kTableGoods, warehouse);
}

}  // namespace tables
