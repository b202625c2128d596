//===- RamkaSprzatania.h - A clean-up exception frame -----------*- C++ -*-===//
//
// A structured exception frame that cleans up when an exception unwinds
// through it: this compiler's C++ unwinding runs no destructor for a
// structured exception, so what must not outlive it registers here. The
// plug-in's one structured exception frame: nothing else links at fs:0.
//
//===----------------------------------------------------------------------===//
#pragma once

class RamkaSprzatania {
public:
    /// Told of an exception raised inside the frame: its code and flags.
    using Zgloszenie = void (*)(void* dane, unsigned kod, unsigned flagi);

    // Links the frame at fs:0; sprzatanie(dane) runs if an exception
    // unwinds through it. With zgloszenie, the first exception raised
    // inside the frame is told to zgloszenie(dane, ...) and its code is then
    // raised again (flags 0, no arguments) for the outer frames; without,
    // every exception goes on to them as it is. Frames are left in the
    // reverse order of making.
    RamkaSprzatania(void (*sprzatanie)(void*), void* dane, Zgloszenie zgloszenie = nullptr);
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
    Zgloszenie zgloszenie_;
    friend struct ObslugaRamki;
};
