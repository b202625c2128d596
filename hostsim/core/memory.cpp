//===- memory.cpp - The checking allocator --------------------------------===//
//
// Checking allocator: guard bytes on both sides of every block, a registry
// of live blocks (so double frees and foreign pointers are caught), and a
// leak report when the host ends. Large blocks live in reserved address
// space; one that grows moves into room for several times its size and
// grows there by committing pages, so a list that grows a little at a time
// is copied a few times over its life, not at every step.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/memory.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"

namespace glavro {
namespace {

constexpr std::uint32_t kMagicLive = 0x4C564947;  // "GIVL"
constexpr std::size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xFD;
constexpr unsigned char kFreshByte = 0xCD;
constexpr std::size_t kLargeBlock = 256 * 1024;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kLargeReserve = 32u << 20;
constexpr std::size_t kReservation = 64 * 1024;  // the system's granularity
// No block is larger: a 32-bit process has no more address space to give.
constexpr std::size_t kLargest = 0x7FF00000u;

struct Header {
    std::uint32_t magic;
    std::uint32_t size;       // bytes the caller asked for
    std::uint32_t reserved;   // bytes of address space reserved (large blocks), else 0
    std::uint32_t committed;  // bytes committed from the start of the header (large blocks)
    unsigned char guard[kGuard];
};
static_assert(sizeof(Header) == 32);

std::map<std::uintptr_t, std::size_t> g_live;  // user address -> size
int g_faults = 0;

Header* HeaderOf(void* user) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(user) - sizeof(Header)); }
unsigned char* UserOf(Header* h) { return reinterpret_cast<unsigned char*>(h) + sizeof(Header); }

std::size_t RoundUp(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

void Fault(const std::string& what) { HostFault("memory: " + what); }

void SetGuards(Header* h) {
    std::memset(h->guard, kGuardByte, kGuard);
    std::memset(UserOf(h) + h->size, kGuardByte, kGuard);
}

bool GuardsIntact(Header* h) {
    for (std::size_t i = 0; i < kGuard; ++i)
        if (h->guard[i] != kGuardByte || UserOf(h)[h->size + i] != kGuardByte)
            return false;
    return true;
}

// Bytes a block of size needs with its header and guard; 0 when no block of
// that size can exist in this address space (the sum would wrap).
std::size_t TotalFor(std::size_t size) { return size > kLargest ? 0 : sizeof(Header) + size + kGuard; }

// Address space for a large block: want bytes when the system has them, or
// as much less as it has, down to need.
void* Reserve(std::size_t want, std::size_t need, std::uint32_t& reserved) {
    need = RoundUp(need, kReservation);
    want = std::max(RoundUp(want, kReservation), need);
    for (;;) {
        if (void* base = VirtualAlloc(nullptr, want, MEM_RESERVE, PAGE_NOACCESS)) {
            reserved = static_cast<std::uint32_t>(want);
            return base;
        }
        if (want == need)
            return nullptr;
        want = std::max(RoundUp(want / 2, kReservation), need);
    }
}

// A block of size with room to grow to about room bytes in place (large
// blocks only; 0: none).
Header* NewBlock(std::size_t size, std::size_t room) {
    std::size_t total = TotalFor(size);
    if (total == 0)
        return nullptr;
    Header* h = nullptr;
    std::uint32_t reserved = 0, committed = 0;
    if (size >= kLargeBlock) {
        void* base = Reserve(room, total, reserved);
        if (!base)
            return nullptr;
        committed = static_cast<std::uint32_t>(RoundUp(total, kPage));
        if (!VirtualAlloc(base, committed, MEM_COMMIT, PAGE_READWRITE)) {
            VirtualFree(base, 0, MEM_RELEASE);
            return nullptr;
        }
        h = static_cast<Header*>(base);
    } else {
        h = static_cast<Header*>(std::malloc(total));
        if (!h)
            return nullptr;
    }
    h->magic = kMagicLive;
    h->size = static_cast<std::uint32_t>(size);
    h->reserved = reserved;
    h->committed = committed;
    SetGuards(h);
    return h;
}

// Room for a block that grows: eight times its size, at least 32 MiB, so
// that a list growing a little at a time moves a few times over its life.
std::size_t GrowthRoom(std::size_t size) {
    std::size_t total = TotalFor(size);
    std::size_t room = total <= kLargest / 8 ? total * 8 : kLargest;
    return std::max(room, kLargeReserve);
}

void ReleaseBlock(Header* h) {
    h->magic = 0;
    if (h->reserved)
        VirtualFree(h, 0, MEM_RELEASE);
    else
        std::free(h);
}

// Checks a pointer handed back by the plug-in; answers its header or null.
Header* Checked(void* user, const char* service) {
    auto it = g_live.find(reinterpret_cast<std::uintptr_t>(user));
    if (it == g_live.end()) {
        Fault(std::string(service) + " of a pointer that is not a live block (double free or foreign pointer)");
        return nullptr;
    }
    Header* h = HeaderOf(user);
    if (h->magic != kMagicLive || !GuardsIntact(h)) {
        Fault(std::string(service) + " of a block whose guard bytes were overwritten");
    }
    return h;
}

// Grows a large block within its reservation; answers false when it cannot.
bool GrowInPlace(Header* h, std::size_t size) {
    std::size_t total = TotalFor(size);
    if (!h->reserved || total == 0 || total > h->reserved)
        return false;
    std::size_t need = RoundUp(total, kPage);
    if (need > h->committed) {
        // Commit ahead (doubling), so a block that grows a little at a time
        // asks the system for pages only now and then.
        auto* from = reinterpret_cast<unsigned char*>(h) + h->committed;
        std::size_t ahead = std::min<std::size_t>(std::max<std::size_t>(need, 2u * h->committed), h->reserved);
        if (VirtualAlloc(from, ahead - h->committed, MEM_COMMIT, PAGE_READWRITE))
            h->committed = static_cast<std::uint32_t>(ahead);
        else if (VirtualAlloc(from, need - h->committed, MEM_COMMIT, PAGE_READWRITE))
            h->committed = static_cast<std::uint32_t>(need);
        else
            return false;
    }
    return true;
}

void* mem_alloc(unsigned size) {
    // A block that is never grown takes no more address space than it
    // needs: a 32-bit host has little of it.
    Header* h = NewBlock(size, 0);
    if (!h)
        return nullptr;
    std::memset(UserOf(h), kFreshByte, size);
    g_live[reinterpret_cast<std::uintptr_t>(UserOf(h))] = size;
    return UserOf(h);
}

void mem_free(void* block) {
    if (!block)
        return;
    Header* h = Checked(block, "mem_free");
    if (!h)
        return;
    g_live.erase(reinterpret_cast<std::uintptr_t>(block));
    ReleaseBlock(h);
}

// Grows or shrinks *block to size; null *block allocates. On refusal the
// block and *block stay as they were and the answer is null.
void* mem_realloc(void** block, unsigned size) {
    if (!block)
        return nullptr;
    if (!*block) {
        void* fresh = mem_alloc(size);
        if (fresh)
            *block = fresh;
        return fresh;
    }
    Header* h = Checked(*block, "mem_realloc");
    if (!h)
        return nullptr;
    std::size_t old = h->size;
    if (size <= old || GrowInPlace(h, size)) {
        if (size > old)
            std::memset(UserOf(h) + old, kFreshByte, size - old);
        h->size = size;
        SetGuards(h);
        g_live[reinterpret_cast<std::uintptr_t>(*block)] = size;
        return *block;
    }
    Header* n = NewBlock(size, GrowthRoom(size));
    if (!n)
        return nullptr;
    std::memcpy(UserOf(n), UserOf(h), old);
    std::memset(UserOf(n) + old, kFreshByte, size - old);
    g_live.erase(reinterpret_cast<std::uintptr_t>(*block));
    ReleaseBlock(h);
    g_live[reinterpret_cast<std::uintptr_t>(UserOf(n))] = size;
    *block = UserOf(n);
    return *block;
}

OnStart g_reset_faults([] { g_faults = 0; });

GLAVRO_PROVIDE(mem_alloc, mem_alloc);
GLAVRO_PROVIDE(mem_free, mem_free);
GLAVRO_PROVIDE(mem_realloc, mem_realloc);

}  // namespace

void HostFault(const std::string& what) {
    ++g_faults;
    Show("[host] fault: " + what);
}
int LiveBlocks() { return static_cast<int>(g_live.size()); }
long long LiveBytes() {
    long long n = 0;
    for (const auto& [user, size] : g_live)
        n += static_cast<long long>(size);
    return n;
}
int HeapFaults() { return g_faults; }

int ReportHeap() {
    int leaks = 0;
    for (auto& [addr, size] : g_live) {
        Header* h = HeaderOf(reinterpret_cast<void*>(addr));
        if (!GuardsIntact(h))
            Fault("block of " + std::to_string(size) + " bytes has overwritten guard bytes");
        Show("[host] memory leak: block of " + std::to_string(size) + " bytes was never freed");
        ++leaks;
    }
    return leaks + g_faults;
}

// After every other stop hook: those let go of what they hold first.
OnStop g_heap_report(ReportHeap, HookOrder::kLast);

}  // namespace glavro
