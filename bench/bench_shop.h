//===- bench_shop.h - The full-size shop of the benchmarks ------*- C++ -*-===//
//
// The full-size shop of the benchmarks: warehouses 0 ... 29 with 32,767 goods
// each, and a code table of 1,000,000 rows over 100 warehouses, 10,000 of
// them each warehouse's. Made once in a directory and reused (a marker file
// says it is complete); about 1.2 GB.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/storage/table_file.h"
#include "sdk/host_records.h"
#include "sdk/host_types.h"

namespace bench {

/// Warehouses with goods files, numbered from 0.
constexpr int kMagazyny = 30;
/// Goods of each warehouse, numbered from 1.
constexpr int kTowarow = sdk::k9::kMaxGoods;
/// Rows of the code table.
constexpr int kWierszyKodow = 1000000;
/// Warehouses the code table's rows go round (row r belongs to r % 100).
constexpr int kMagazynowKodow = 100;
/// The file that marks a complete shop.
constexpr const char* kZnacznikSklepu = "bench-shop-v1";

/// The code of goods nr in warehouse magazyn's goods file.
inline std::string KodTowaru(int magazyn, int nr) {
    char t[32];
    std::snprintf(t, sizeof t, "M%02d-G%05d", magazyn, nr);
    return t;
}
/// The code of code-table row wiersz.
inline std::string KodDodatkowy(int wiersz) {
    char t[32];
    std::snprintf(t, sizeof t, "E%02d-%07d", wiersz % kMagazynowKodow, wiersz);
    return t;
}
/// The warehouse of code-table row wiersz.
inline int MagazynKodu(int wiersz) { return wiersz % kMagazynowKodow; }
/// The goods number that code-table row wiersz names.
inline int TowarKodu(int wiersz) { return 1 + wiersz % kTowarow; }

/// Writes one table file; false after a message.
inline bool ZapiszTabele(const std::filesystem::path& plik, int tabela, int rozmiar,
                         const std::vector<unsigned char>& rekordy) {
    std::string why = glavro::WriteTableFile(plik.string(), tabela, rozmiar, rekordy);
    if (!why.empty())
        std::fprintf(stderr, "%s %s\n", plik.string().c_str(), why.c_str());
    return why.empty();
}

/// Makes the shop in katalog unless it is there; false after a message.
inline bool PrzygotujSklep(const std::filesystem::path& katalog) {
    if (std::filesystem::exists(katalog / kZnacznikSklepu))
        return true;
    std::printf("making the shop in %s ...\n", katalog.string().c_str());
    std::vector<unsigned char> rekordy;
    for (int m = 0; m < kMagazyny; ++m) {
        rekordy.assign(static_cast<std::size_t>(kTowarow) * sdk::k9::kSize, 0);
        for (int nr = 1; nr <= kTowarow; ++nr) {
            unsigned char* r = rekordy.data() + static_cast<std::size_t>(nr - 1) * sdk::k9::kSize;
            glavro::SetRecordShort(r, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(nr));
            glavro::SetRecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth, KodTowaru(m, nr));
            glavro::SetRecordText(r, sdk::k9::kName, sdk::k9::kNameWidth, "Towar " + std::to_string(nr));
        }
        if (!ZapiszTabele(katalog / glavro::GoodsFileName(m), sdk::kTableGoods, sdk::k9::kSize, rekordy))
            return false;
    }
    rekordy.assign(static_cast<std::size_t>(kWierszyKodow) * sdk::code_record::kSize, 0);
    for (int w = 0; w < kWierszyKodow; ++w) {
        unsigned char* r = rekordy.data() + static_cast<std::size_t>(w) * sdk::code_record::kSize;
        glavro::SetRecordText(r, sdk::code_record::kCode, sdk::code_record::kCodeWidth, KodDodatkowy(w));
        glavro::SetRecordShort(r, sdk::code_record::kWarehouse, static_cast<std::int16_t>(MagazynKodu(w)));
        glavro::SetRecordShort(r, sdk::code_record::kGoodsNumber, static_cast<std::int16_t>(TowarKodu(w)));
    }
    if (!ZapiszTabele(katalog / glavro::kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, rekordy))
        return false;
    FILE* f = std::fopen((katalog / kZnacznikSklepu).string().c_str(), "wb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

}  // namespace bench
