//===- tables.cpp - The record buffers of the host's tables ---------------===//
//
// table_buffer and table_buffer_clear. One buffer object per table, at a
// fixed address for the whole process (the plug-in keeps it): bytes 0-1 the
// table number, 6-7 the signed 16-bit record length, 8-11 the address of the
// record data. The record data is host memory, not the plug-in's checking
// allocator.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/tables/tables.h"
#include "sdk/host_records.h"

namespace glavro {
namespace {

// One buffer per row of the catalogue, in its order.
constexpr int kTableCount = sizeof kTableCatalogue / sizeof kTableCatalogue[0];
constexpr std::size_t kLongestRecord = 32767;

struct alignas(4) BufferObject {
    std::uint16_t table;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::int16_t record_length;
    unsigned char* data;
    std::uint32_t reserved3;
};
static_assert(offsetof(BufferObject, record_length) == sdk::kBufferRecordLengthOffset);
static_assert(offsetof(BufferObject, data) == sdk::kBufferRecordDataOffset);

BufferObject g_buffers[kTableCount];
// Pages of their own, so that they can be made read-only alone.
unsigned char* g_data[kTableCount];

unsigned char* RecordPages(int i) {
    if (!g_data[i])
        g_data[i] = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, kLongestRecord, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    return g_data[i];
}
// The record lengths as the settings give them; table_buffer is called once
// per item lookup, far too often to build and look up a setting name.
long g_lengths[kTableCount];
// Before the first host start: the defaults (the settings may not exist yet).
const bool g_default_lengths = [] {
    for (int i = 0; i < kTableCount; ++i)
        g_lengths[i] = kTableCatalogue[i].record_size;
    return true;
}();

int IndexOf(int table) {
    for (int i = 0; i < kTableCount; ++i)
        if (kTableCatalogue[i].table == table)
            return i;
    return -1;
}

void RefreshLengths() {
    for (int i = 0; i < kTableCount; ++i)
        g_lengths[i] = SettingNumber("record-length." + std::to_string(kTableCatalogue[i].table));
}

void* table_buffer(int table) {
    int i = IndexOf(table);
    if (i < 0)
        return nullptr;
    long length = g_lengths[i];
    if (length <= 0 || length > static_cast<long>(kLongestRecord))
        return nullptr;
    BufferObject& b = g_buffers[i];
    if (b.record_length != length || !b.data) {
        // Room for the longest record once, so the data address never moves
        // while the plug-in holds it; a new length starts from zero bytes.
        unsigned char* data = RecordPages(i);
        if (!data)
            return nullptr;
        std::memset(data, 0, kLongestRecord);
        b = BufferObject{static_cast<std::uint16_t>(table), 0, 0, static_cast<std::int16_t>(length), data, 0};
    }
    return &b;
}

int table_buffer_clear(void* buffer, int) {
    for (int i = 0; i < kTableCount; ++i)
        if (buffer == &g_buffers[i] && g_buffers[i].data) {
            std::memset(g_buffers[i].data, 0, static_cast<std::size_t>(g_buffers[i].record_length));
            return 1;
        }
    Show("[host] table_buffer_clear of something that is not a record buffer of the host");
    return 0;
}

// Records of an earlier run are not this run's.
OnStart g_reset([] {
    ProtectTableRecords(false);
    RefreshLengths();
    for (int i = 0; i < kTableCount; ++i)
        if (g_buffers[i].data)
            std::memset(g_buffers[i].data, 0, kLongestRecord);
});

// The hook runs before the setting is stored, so the value comes from here;
// the range was checked before.
OnSetting g_length_setting("record-length.", [](const std::string& name, const std::string& value) {
    int i = IndexOf(std::atoi(name.c_str() + std::strlen("record-length.")));
    if (i >= 0)
        g_lengths[i] = std::strtol(value.c_str(), nullptr, 10);
    return std::string();
});

}  // namespace

void* TableBuffer(int table) { return table_buffer(table); }

void ProtectTableRecords(bool read_only) {
    for (int i = 0; i < kTableCount; ++i) {
        DWORD before;
        if (g_data[i])
            VirtualProtect(g_data[i], kLongestRecord, read_only ? PAGE_READONLY : PAGE_READWRITE, &before);
    }
}

bool BufferRecord(const void* buffer, int table, unsigned char** data, int* length) {
    if (!buffer || buffer != table_buffer(table))
        return false;
    auto* b = static_cast<const BufferObject*>(buffer);
    *data = b->data;
    *length = b->record_length;
    return true;
}

namespace {

GLAVRO_PROVIDE(table_buffer, table_buffer);
GLAVRO_PROVIDE(table_buffer_clear, table_buffer_clear);

}  // namespace
}  // namespace glavro
