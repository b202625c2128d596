//===- messages.cpp - Message window and message box ----------------------===//
//
// Message window (load report) and message box.
//
//===----------------------------------------------------------------------===//
#include <cstdarg>
#include <cstdio>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/core/tally.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

// Only the arguments after b feed the format; a and b themselves just appear in the heading. A
// null title or format is shown as empty.
int message_window(int number, const char* title, const char* format, int a, int b, ...) {
    char text[8192];
    va_list args;
    va_start(args, b);
    // Cuts the text at 8191 characters and ends it with a zero, so a longer report is shown
    // shortened.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    Show("[message window " + std::to_string(number) + ", " + std::to_string(a) + ", " + std::to_string(b) + "] " +
         MazoviaToUtf8(title ? title : "") + "\n" + ScreenText(text) + "\n[end of message window]");
    return 1;
}

// Unlike message_window, takes finished text and also records that a message was seen. No key is
// read: the answer is 1 whatever the kind.
int message_box(const char* title, const char* text, int kind) {
    Note(Seen::kMessage);
    Show("[message box, kind " + std::to_string(kind) + "] " + MazoviaToUtf8(title ? title : "") + "\n" +
         ScreenText(text ? text : "") + "\n[end of message box]");
    return 1;
}

GLAVRO_PROVIDE(message_window, message_window);
GLAVRO_PROVIDE(message_box, message_box);

}  // namespace
}  // namespace glavro
