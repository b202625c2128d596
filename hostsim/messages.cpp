// Message window (load report) and message box.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host.h"
#include "letters.h"
#include "registry.h"

namespace glavro {
namespace {

// The message window's control bytes: 0x02 highlight on, 0x01 off; two 0x01
// enclose a layout directive. Shown as «...» and {layout ...}.
std::string WindowText(const std::string& bytes) {
    // Letters gather in plain until a control byte, so only they are converted from Mazovia; the
    // UTF-8 quote marks go straight to out.
    std::string out, plain;
    bool highlight = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // An 0x01 ends an open highlight first; only outside one can it start a directive: 02 'A'
        // 01 gives «A», 01 'c' 01 'B' gives {c}B.
        if (c == 0x01 && !highlight) {
            auto end = bytes.find('\x01', i + 1);
            if (end != std::string::npos) {
                out += MazoviaToUtf8(plain) + "{" + bytes.substr(i + 1, end - i - 1) + "}";
                plain.clear();
                // Stops on the closing 0x01, which the loop's ++i then skips; otherwise it could
                // open another directive.
                i = end;
                continue;
            }
        }
        if (c == 0x02 || c == 0x01) {
            out += MazoviaToUtf8(plain) + (c == 0x02 ? "\xC2\xAB" : "\xC2\xBB");
            plain.clear();
            highlight = c == 0x02;
            continue;
        }
        plain += static_cast<char>(c);
    }
    return out + MazoviaToUtf8(plain);
}

int message_window(int number, const char* title, const char* format, int a, int b, ...) {
    char text[8192];
    va_list args;
    va_start(args, b);
    // Formatting comes before WindowText, so control bytes from a %s argument are marked too; text
    // beyond 8191 bytes is cut.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    Show("[message window " + std::to_string(number) + ", " + std::to_string(a) + ", " + std::to_string(b) +
         "] " + MazoviaToUtf8(title ? title : "") + "\n" + WindowText(text) + "\n[end of message window]");
    return 1;
}

// Unlike message_window, takes text literally, so a '%' shows as itself; answers 1 without waiting
// for a key.
int message_box(const char* title, const char* text, int kind) {
    Show("[message box, kind " + std::to_string(kind) + "] " + MazoviaToUtf8(title ? title : "") + "\n" +
         WindowText(text ? text : "") + "\n[end of message box]");
    return 1;
}

GLAVRO_PROVIDE(message_window, message_window);
GLAVRO_PROVIDE(message_box, message_box);

}  // namespace
}  // namespace glavro
