//===- two_warehouse_shop.h - A shop of two warehouses ----------*- C++ -*-===//
//
// The shop the price change and the fault sweep start from: two warehouses
// that share one code, a code in the code table, loaded through the data
// commands.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shop_setup.h"

namespace two_warehouse_shop {

/// The warehouses.
inline constexpr char kWarehouses[] = "number;name\n1;Sklep główny\n2;Filia\n";
/// Goods of warehouse 1.
inline constexpr char kGoods1[] =
    "code;name;unit;vat;net;gross\n"
    "5900001000011;Mąka pszenna;kg;5;2.85;2.99\n"
    "5900001000028;Kawa mielona;szt;23;15.44;18.99\n"
    "5900001000035;Cukier;kg;5;3.32;3.49\n";
/// Goods of warehouse 2: the first code is warehouse 1's too.
inline constexpr char kGoods2[] =
    "code;name;unit;vat;net;gross\n"
    "5900001000011;Mąka żytnia;kg;5;3.80;3.99\n"
    "5900001000042;Herbata;szt;23;8.12;9.99\n";
/// A further code of goods 1 of warehouse 1.
inline constexpr char kCodes[] = "code;warehouse;goods\nMAKA-1;1;1\n";

/// Loads the shop into dir, its CSV files beside it; every load must pass.
inline void Load(const std::filesystem::path& dir) {
    shop::MakeShop(dir);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"load-warehouses", shop::Beside(dir, "w.csv", kWarehouses)},
                                               {"load-goods", "1", shop::Beside(dir, "g1.csv", kGoods1)},
                                               {"load-goods", "2", shop::Beside(dir, "g2.csv", kGoods2)},
                                               {"load-codes", shop::Beside(dir, "c.csv", kCodes)}}) {
        GlavroRun r = RunGlavro(dir, args);
        ASSERT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
    }
}

}  // namespace two_warehouse_shop
