//===- host_types.h - Types the plug-in and host share ----------*- C++ -*-===//
//
// Types and numbers that the plug-in and the host agree on.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdarg>
#include <cstdint>

// The host's exception-report function, as exception_hook hands it out.
using ExceptionReport = void (*)(const char* function, unsigned code, unsigned info, void* mode);

namespace sdk {

constexpr int kServiceCount = 133;
constexpr int kHostCallbackOrdinal = 30006;  // default host callback export
constexpr const char* kMainModuleName = "GLAVRO";

// Entry points of the plug-in, exported by ordinal only.
constexpr int kEntryRegister = 30001;
constexpr int kEntryActivate = 30008;
constexpr int kEntryNothing = 30009;
constexpr int kEntryOptions = 30010;

constexpr int kInterfaceLevel = 112;

// Host tables (record buffers by number) and host file numbers.
constexpr int kTableWarehouses = 48;
constexpr int kTableGoods = 49;  // "k9"
constexpr int kTableCodes = 117;
constexpr int kTablePriceLists = 319;      // "Prom"
constexpr int kTablePriceListItems = 320;  // "Prom_dok"

constexpr int kFileGoods = 4;
constexpr int kFileCodes = 154;
constexpr int kFilePriceLists = 931;
constexpr int kFilePriceListItems = 932;

constexpr int kRecordGoods = 1024;
constexpr int kRecordPriceList = 2034;
constexpr int kRecordPriceListItem = 662;

// The host's record-buffer object as the plug-in reads it.
constexpr int kBufferRecordLengthOffset = 6;  // signed 16-bit record length
constexpr int kBufferRecordDataOffset = 8;    // 32-bit address of the record data

// Storage that the plug-in provides for host objects (bytes).
constexpr int kFileHolderSize = 16;
constexpr int kWDialogBaseSize = 64;  // virtual table address + host area
constexpr int kFindObjectSize = 300;
constexpr int kDispatchBindingSize = 16;
constexpr int kCursorSize = 192;
constexpr int kTraceGuardSize = 16;

// Menu ids and host dialog numbers.
constexpr unsigned kMenuId = 31043;
constexpr unsigned kMenuItemFirstId = 31044;
constexpr int kDialogPytaj = 1668;

// Letter kinds of convert_letters.
constexpr int kLettersHost = 1;       // Mazovia
constexpr int kLettersPriceFile = 2;  // Windows-1250
constexpr int kLettersLog = 3;        // Windows-1250

// Host state flag that a command holds while it runs.
constexpr unsigned kStateCommandRunning = 0x8000;

// ini_access operations.
constexpr int kIniRead = 8;
constexpr int kIniWrite = 9;

// The menu record handed to menu_register, as the host reads it.
namespace menu {
constexpr int kRecordSize = 20;
constexpr int kTitleOffset = 4;
constexpr int kIdOffset = 8;
constexpr int kSubmenuOffset = 16;
constexpr int kSubmenuSize = 60;
constexpr int kSubmenuCountOffset = 2;
constexpr int kSubmenuTextsOffset = 26;
constexpr int kSubmenuHandlersOffset = 30;
constexpr int kSubmenuHotKeysOffset = 50;
constexpr int kSubmenuIdsOffset = 54;
constexpr int kItemSlots = 8;
}  // namespace menu

// The position that each row of host_services.inc names, in the order of the
// rows. Every expansion of the list indexes by these positions, so a row whose
// position is not its place in the list stops the build here.
inline constexpr int kServicePositions[] = {
#define HOST_SERVICE(position, ...) position,
#include "host_services.inc"
#undef HOST_SERVICE
};

/// The place of the first row whose position is another, or -1.
constexpr int FirstMisplacedService() {
    for (int place = 0; place < static_cast<int>(sizeof kServicePositions / sizeof kServicePositions[0]); ++place)
        if (kServicePositions[place] != place)
            return place;
    return -1;
}

static_assert(sizeof kServicePositions / sizeof kServicePositions[0] == kServiceCount,
              "host_services.inc holds another number of services than kServiceCount");
static_assert(FirstMisplacedService() == -1,
              "a row of host_services.inc names another position than its place in the list");

}  // namespace sdk
