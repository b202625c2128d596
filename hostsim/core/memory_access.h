//===- memory_access.h - Can the host touch this memory ---------*- C++ -*-===//
//
// The plug-in hands the host addresses of its templates and data; before the
// host reads or writes through one, it asks the platform whether the pages
// are there, so a wrong address is refused instead of faulting in the host.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>

namespace glavro {

/// How many of the `wanted` bytes from p can be read, in one run.
std::size_t ReadableBytes(const void* p, std::size_t wanted);
/// True when all n bytes from p can be written.
bool Writable(void* p, std::size_t n);

}  // namespace glavro
