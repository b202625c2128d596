//===- RamkaSprzatania.h - A clean-up exception frame -----------*- C++ -*-===//
//
// A structured exception frame that cleans up when an exception unwinds
// through it: this compiler's C++ unwinding runs no destructor for a
// structured exception, so what must not outlive it registers here.
//
//===----------------------------------------------------------------------===//
#pragma once

class RamkaSprzatania {
public:
    // Links the frame at fs:0; sprzatanie(dane) runs if an exception
    // unwinds through it. Frames are left in the reverse order of making.
    RamkaSprzatania(void (*sprzatanie)(void*), void* dane);
    // Unlinks the frame on the normal way out; nothing is cleaned up.
    ~RamkaSprzatania();
    RamkaSprzatania(const RamkaSprzatania&) = delete;
    RamkaSprzatania& operator=(const RamkaSprzatania&) = delete;

private:
    // The system's registration record: the previous frame, the handler.
    RamkaSprzatania* poprzednia_;
    void* obsluga_;
    void (*sprzatanie_)(void*);
    void* dane_;
    friend struct ObslugaRamki;
};
