//===- BuforRekordu.h - Fields of packed host records -----------*- C++ -*-===//
//
// Fields of packed host records and objects, read and written by offset, and
// the two words of the host's record-buffer object: its record length and the
// address of its record data.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>
#include <cstring>

#include "sdk/host_types.h"

template <class T>
T Pole(const void* rekord, int przesuniecie) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(rekord) + przesuniecie, sizeof v);
    return v;
}

template <class T>
void UstawPole(void* rekord, int przesuniecie, T v) {
    std::memcpy(static_cast<unsigned char*>(rekord) + przesuniecie, &v, sizeof v);
}

inline std::int16_t DlugoscRekordu(const void* bufor) {
    return bufor ? Pole<std::int16_t>(bufor, sdk::kBufferRecordLengthOffset) : 0;
}

inline std::uint8_t* DaneRekordu(const void* bufor) {
    return bufor ? Pole<std::uint8_t*>(bufor, sdk::kBufferRecordDataOffset) : nullptr;
}
