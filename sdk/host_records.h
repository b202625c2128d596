//===- host_records.h - Layouts of the host records -------------*- C++ -*-===//
//
// Layouts of the host records that the plug-in reads and writes, and of the
// host objects whose words it touches. Host records are packed; offsets are
// bytes from the start of the record.
//
//===----------------------------------------------------------------------===//
#pragma once
#include "host_types.h"

namespace sdk {

// Goods record "k9" (table 49, goods file of a warehouse, file 4).
namespace k9 {
constexpr int kSize = 1024;
constexpr int kName = 2;  // text, 121 bytes with the NUL
constexpr int kNameWidth = 121;
constexpr int kCode = 123;  // text, 34 bytes with the NUL
constexpr int kCodeWidth = 34;
constexpr int kUnit = 157;  // text, 10 bytes with the NUL
constexpr int kUnitWidth = 10;
constexpr int kVat1 = 227;  // signed 16-bit host VAT code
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
constexpr int kCode = 0;  // text, 140 bytes with the NUL
constexpr int kCodeWidth = 140;
constexpr int kWarehouse = 140;    // signed 16-bit
constexpr int kGoodsNumber = 142;  // signed 16-bit; 0 = none
}  // namespace code_record

// Warehouse definition (table 48).
namespace warehouse_record {
constexpr int kSize = 128;
constexpr int kNumber = 0;  // signed 16-bit
constexpr int kName = 4;    // text, 124 bytes with the NUL
constexpr int kNameWidth = 124;
}  // namespace warehouse_record

// The host's sequential-reading object (cursor) in the caller's storage.
namespace cursor {
constexpr int kSize = 192;
constexpr int kRecordCount = 116;  // signed 32-bit, records of the opened file
constexpr int kState = 188;        // 32-bit, 0 before first use
}  // namespace cursor

// The host's find-files object in the caller's storage. After each step of a
// listing that found an entry, the entry's name stands at kName.
namespace find_object {
constexpr int kSize = kFindObjectSize;
constexpr int kName = 40;        // text in the host's letters, NUL-terminated
constexpr int kNameWidth = 260;  // bytes with the NUL
static_assert(kName + kNameWidth <= kSize);
}  // namespace find_object

// Special price list header "Prom" (table 319, file 931).
namespace prom {
constexpr int kSize = kRecordPriceList;
constexpr int kStatus = 2;    // signed 16-bit: 2 current, 1 superseded
constexpr int kFirstDay = 4;  // text, 8 characters and the NUL
constexpr int kLastDay = 22;
constexpr int kDayWidth = 8;         // characters
constexpr int kCreatedDate = 40;     // text from current_date_text
constexpr int kCreatedMinutes = 49;  // signed 16-bit, minutes after midnight, never 0
constexpr int kShopText = 51;        // 5 bytes: 4 characters and the NUL
constexpr int kShopTextWidth = 5;
constexpr int kName = 56;        // text, 60 characters and the NUL
constexpr int kNameWidth = 60;   // characters
constexpr int kKind = 117;       // signed 16-bit, 3
constexpr int kFlags = 133;      // 32-bit flags, 4 added
constexpr int kFirstHour = 349;  // text, 8 characters and the NUL
constexpr int kLastHour = 358;
constexpr int kDocumentType = 749;  // text, 10 characters and the NUL
constexpr int kDocumentTypeWidth = 10;
constexpr int kCreated = 789;      // text "%s %d": date and minutes
constexpr int kCreatedWidth = 33;  // bytes with the NUL, up to the list number
constexpr int kListNumber = 822;   // signed 32-bit
constexpr int kStamp = 826;        // 32-bit host_stamp
constexpr int kWarehouses = 834;   // 13-byte bit-set, bit n: warehouse n
constexpr int kWarehouseBytes = 13;
constexpr int kWarehouseBits = 100;  // warehouses 0 ... 99
constexpr int kHostInfoText = 54;    // the text's offset in the host_info_record record
// The header's fields that fill_price_list_item takes, named by the number
// of the value they give it (values 1, 14 and 15 are kKind, kName and
// kDocumentType; 5, 16 and 22 are no field). Their meaning is the host's;
// a header the plug-in builds holds 0 in each.
constexpr int kFillValue2 = 119;   // 16-bit
constexpr int kFillValue3 = 121;   // 32-bit
constexpr int kFillValue4 = 125;   // 64-bit
constexpr int kFillValue6 = 766;   // 32-bit
constexpr int kFillValue7 = 770;   // 32-bit
constexpr int kFillValue8 = 774;   // 16-bit
constexpr int kFillValue9 = 741;   // 32-bit
constexpr int kFillValue10 = 745;  // 32-bit
constexpr int kFillValue11 = 720;  // passed by its address
constexpr int kFillValue12 = 760;  // 32-bit
constexpr int kFillValue13 = 764;  // 16-bit
constexpr int kFillValue17 = 737;  // 32-bit
constexpr int kFillValue18 = 714;  // 16-bit
constexpr int kFillValue19 = 716;  // 32-bit
constexpr int kFillValue20 = 706;  // 32-bit
constexpr int kFillValue21 = 710;  // 32-bit
constexpr int kFillValue23 = 636;  // passed by its address
constexpr int kFillValue24 = 367;  // passed by its address
}  // namespace prom

// Special price list item "Prom_dok" (table 320, file 932 of one list). The
// host fills the record; the plug-in sets the two prices.
namespace prom_dok {
constexpr int kSize = kRecordPriceListItem;
constexpr int kGross = 158;   // double, gross price times 10000
constexpr int kNet = 168;     // double, net price times 10000
constexpr int kListed = 658;  // signed 16-bit: nonzero, the record is stored
// What the stand-in host's fill puts there from the goods and the values.
constexpr int kHostWarehouse = 0;  // signed 16-bit, value 5
constexpr int kHostGoods = 2;      // signed 16-bit, goods number (k9 1022)
constexpr int kHostCode = 4;       // text, 34 bytes with the NUL (k9 123)
constexpr int kHostCodeWidth = 34;
constexpr int kHostName = 38;  // text, 120 bytes with the NUL (k9 2, cut)
constexpr int kHostNameWidth = 120;
constexpr int kHostListName = 176;  // text, 61 bytes with the NUL (value 14)
constexpr int kHostListNameWidth = 61;
constexpr int kHostDocumentType = 237;  // text, 11 bytes with the NUL (value 15)
constexpr int kHostDocumentTypeWidth = 11;
}  // namespace prom_dok

}  // namespace sdk
