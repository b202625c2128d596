// Reading the host's record-buffer object: its record length and the
// address of its record data.
#pragma once
#include <cstdint>
#include <cstring>

#include "sdk/host_types.h"

inline std::int16_t DlugoscRekordu(const void* bufor) {
    std::int16_t dlugosc = 0;
    if (bufor)
        std::memcpy(&dlugosc, static_cast<const unsigned char*>(bufor) + sdk::kBufferRecordLengthOffset, sizeof dlugosc);
    return dlugosc;
}

inline std::uint8_t* DaneRekordu(const void* bufor) {
    std::uint8_t* dane = nullptr;
    if (bufor)
        std::memcpy(&dane, static_cast<const unsigned char*>(bufor) + sdk::kBufferRecordDataOffset, sizeof dane);
    return dane;
}
