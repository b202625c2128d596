//===- memory_access.cpp - Can the host touch this memory -----------------===//
//
// The plug-in hands the host addresses of its templates and data; before the
// host reads or writes through one, it asks the platform whether the pages
// are there, so a wrong address is refused instead of faulting in the host.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/memory_access.h"

#include <windows.h>

#include <cstdint>

namespace glavro {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Bytes from p on, up to wanted, in committed pages of one of the protections.
std::size_t Accessible(const void* p, std::size_t wanted, DWORD protections) {
    if (!p)
        return 0;
    auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = at + wanted < at ? UINTPTR_MAX : at + wanted;
    std::size_t ok = 0;
    while (at < end) {
        MEMORY_BASIC_INFORMATION m;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &m, sizeof m) != sizeof m)
            break;
        if (m.State != MEM_COMMIT || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(m.Protect & protections))
            break;
        std::uintptr_t region_end = reinterpret_cast<std::uintptr_t>(m.BaseAddress) + m.RegionSize;
        std::uintptr_t stop = region_end < end ? region_end : end;
        ok += stop - at;
        at = stop;
    }
    return ok;
}

}  // namespace

std::size_t ReadableBytes(const void* p, std::size_t wanted) { return Accessible(p, wanted, kReadable); }

bool Writable(void* p, std::size_t n) { return n == 0 ? p != nullptr : Accessible(p, n, kWritable) == n; }

}  // namespace glavro
