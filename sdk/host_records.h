// Layouts of the host records that the plug-in reads and writes, and of the
// host objects whose words it touches. Host records are packed; offsets are
// bytes from the start of the record.
#pragma once
#include "host_types.h"

namespace sdk {

// Goods record "k9" (table 49, goods file of a warehouse, file 4).
namespace k9 {
constexpr int kSize = 1024;
constexpr int kName = 2;            // text, 121 bytes with the NUL
constexpr int kNameWidth = 121;
constexpr int kCode = 123;          // text, 34 bytes with the NUL
constexpr int kCodeWidth = 34;
constexpr int kUnit = 157;          // text, 10 bytes with the NUL
constexpr int kUnitWidth = 10;
constexpr int kVat1 = 227;          // signed 16-bit host VAT code
constexpr int kVat2 = 229;
constexpr int kNet = 247;           // double, net price times 10000
constexpr int kGross = 327;         // double, gross price times 10000
constexpr int kGroup = 524;         // signed 16-bit
constexpr int kCategory = 526;      // signed 16-bit
constexpr int kGoodsNumber = 1022;  // signed 16-bit; 0 = no goods
constexpr int kMaxGoods = 32767;    // goods numbers are signed 16-bit
}  // namespace k9

// Code table record (table 117, file 154): further codes of goods of all
// warehouses.
namespace code_record {
constexpr int kSize = 144;
constexpr int kCode = 0;            // text, 140 bytes with the NUL
constexpr int kCodeWidth = 140;
constexpr int kWarehouse = 140;     // signed 16-bit
constexpr int kGoodsNumber = 142;   // signed 16-bit; 0 = none
}  // namespace code_record

// Warehouse definition (table 48).
namespace warehouse_record {
constexpr int kSize = 128;
constexpr int kNumber = 0;          // signed 16-bit
constexpr int kName = 4;            // text, 124 bytes with the NUL
constexpr int kNameWidth = 124;
}  // namespace warehouse_record

// The host's sequential-reading object (cursor) in the caller's storage.
namespace cursor {
constexpr int kSize = 192;
constexpr int kRecordCount = 116;   // signed 32-bit, records of the opened file
constexpr int kState = 188;         // 32-bit, 0 before first use
}  // namespace cursor

// The host's find-files object in the caller's storage. After each step of a
// listing that found an entry, the entry's name stands at kName.
namespace find_object {
constexpr int kSize = kFindObjectSize;
constexpr int kName = 40;           // text in the host's letters, NUL-terminated
constexpr int kNameWidth = 260;     // bytes with the NUL
static_assert(kName + kNameWidth <= kSize);
}  // namespace find_object

}  // namespace sdk
