// The host's checking allocator (mem_alloc, mem_realloc, mem_free).
#pragma once
#include <cstddef>
#include <string>

namespace glavro {
void* HostAlloc(std::size_t size);
void HostFree(void* block);
int LiveBlocks();
int HeapFaults();
// A misuse of a host object (not of memory) that counts with the allocator's
// faults: shown as "[host] fault: WHAT".
void HostFault(const std::string& what);
// Prints leaks and faults; answers their total.
int ReportHeap();
// Number of times a growth had to move a block (for the benchmark).
long MovedGrowths();
}  // namespace glavro
