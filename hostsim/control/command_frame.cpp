//===- command_frame.cpp - A menu command in a frame ----------------------===//
//
// An exception registration record at fs:0 around the command. On the first
// pass of an exception the handler unwinds every frame inside it (their
// handlers see the unwind: the plug-in destroys what it holds), then jumps
// back to where the frame was set up.
//
//===----------------------------------------------------------------------===//
#include "hostsim/control/command_frame.h"

#include <windows.h>

namespace glavro {
namespace {

struct CommandFrame {
    CommandFrame* previous;
    void* handler;
    void* resume[5];  // __builtin_setjmp's buffer
    unsigned code;
};

extern "C" EXCEPTION_DISPOSITION __cdecl CatchCommandException(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    auto* f = static_cast<CommandFrame*>(frame);
    f->code = record->ExceptionCode;
    // Leaves this frame at fs:0, every frame inside it unwound.
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(f->resume, 1);
}

// Not inlined: the jump back lands in this function's own frame.
__attribute__((noinline)) bool Run(int (*handler)(), int& answer, unsigned& code) {
    CommandFrame frame{nullptr, reinterpret_cast<void*>(&CatchCommandException), {}, 0};
    CommandFrame* volatile at = &frame;
    asm volatile("movl %%fs:0, %0" : "=r"(frame.previous) : : "memory");
    if (__builtin_setjmp(frame.resume) != 0) {
        asm volatile("movl %0, %%fs:0" : : "r"(at->previous) : "memory");
        code = at->code;
        return false;
    }
    asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
    answer = handler();
    asm volatile("movl %0, %%fs:0" : : "r"(frame.previous) : "memory");
    return true;
}

}  // namespace

bool RunInExceptionFrame(int (*handler)(), int& answer, unsigned& code) { return Run(handler, answer, code); }

}  // namespace glavro
