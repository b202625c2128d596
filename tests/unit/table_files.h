// Writes the stand-in host's table files straight into a data directory, so
// a test sets up a shop without going through the services it tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/tablefile.h"

namespace tables {

using Record = std::vector<unsigned char>;

inline Record Goods(int number, const std::string& code, const std::string& name = "") {
    Record r(sdk::k9::kSize, 0);
    glavro::SetRecordShort(r.data(), sdk::k9::kGoodsNumber, static_cast<std::int16_t>(number));
    glavro::SetRecordText(r.data(), sdk::k9::kCode, sdk::k9::kCodeWidth, code);
    glavro::SetRecordText(r.data(), sdk::k9::kName, sdk::k9::kNameWidth, name);
    return r;
}

inline Record Code(const std::string& code, int warehouse, int goods) {
    Record r(sdk::code_record::kSize, 0);
    glavro::SetRecordText(r.data(), sdk::code_record::kCode, sdk::code_record::kCodeWidth, code);
    glavro::SetRecordShort(r.data(), sdk::code_record::kWarehouse, static_cast<std::int16_t>(warehouse));
    glavro::SetRecordShort(r.data(), sdk::code_record::kGoodsNumber, static_cast<std::int16_t>(goods));
    return r;
}

inline Record Warehouse(int number, const std::string& name) {
    Record r(sdk::warehouse_record::kSize, 0);
    glavro::SetRecordShort(r.data(), sdk::warehouse_record::kNumber, static_cast<std::int16_t>(number));
    glavro::SetRecordText(r.data(), sdk::warehouse_record::kName, sdk::warehouse_record::kNameWidth, name);
    return r;
}

inline void Write(const std::filesystem::path& file, int table, int record_size, const std::vector<Record>& records) {
    std::vector<unsigned char> bytes;
    for (const Record& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    std::string why = glavro::WriteTableFile(glavro::Utf8Of(file), table, record_size, bytes);
    ASSERT_TRUE(why.empty()) << file << ": " << why;
}

inline void WriteGoods(const std::filesystem::path& dir, int warehouse, const std::vector<Record>& goods) {
    Write(dir / glavro::GoodsFileName(warehouse), sdk::kTableGoods, sdk::k9::kSize, goods);
}
inline void WriteCodes(const std::filesystem::path& dir, const std::vector<Record>& codes) {
    Write(dir / glavro::kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, codes);
}
inline void WriteWarehouses(const std::filesystem::path& dir, const std::vector<Record>& warehouses) {
    Write(dir / glavro::kWarehousesFile, sdk::kTableWarehouses, sdk::warehouse_record::kSize, warehouses);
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
inline std::vector<Record> ReadGoods(const std::filesystem::path& dir, int warehouse) {
    return Read(dir / glavro::GoodsFileName(warehouse), sdk::kTableGoods, sdk::k9::kSize);
}

}  // namespace tables
