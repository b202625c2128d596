//===- memory.h - The host's checking allocator -----------------*- C++ -*-===//
//
// The host's checking allocator (mem_alloc, mem_realloc, mem_free).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <string>

namespace glavro {
int LiveBlocks();
// Bytes the callers asked for, over all live blocks.
long long LiveBytes();
int HeapFaults();
// A misuse of memory or of a host object; counts with the allocator's
// faults: shown as "[host] fault: WHAT".
void HostFault(const std::string& what);
}  // namespace glavro
