//===- dialogs.cpp - The host's own dialogs -------------------------------===//
//
// The host's own dialogs (host_dialog), rendered as text, with their keys
// taken from the key queue.
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostsim/core/console.h"
#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/dialog_screen.h"
#include "hostsim/dialogs/keys.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

std::string Box(std::int16_t v) { return v ? "[x]" : "[ ]"; }

constexpr char kBoxCaption[] =
    " Nie pokazuj wi\xC4\x99"
    "cej tej informacji";
constexpr char kNoticeHelp[] =
    "  (Space: tick or clear the box; Enter: close and keep it; Esc: close and leave it as it was)";

// The notice's keys: the queue's, or typed at the console when the dialogs
// read it; Enter when there are no more.
struct NoticeKeys {
    const bool console = KeysFromConsole();
    const bool in_place = console && ConsoleOnOutput();
    ConsoleBlock screen;

    int Next(const std::string& head, std::int16_t v) {
        if (!console)
            return NextKey();
        if (in_place)
            screen.Draw(head + Box(v) + kBoxCaption + "\n" + dialogs::Wrapped(kNoticeHelp, ConsoleColumns() - 1));
        int k = key::kEnter;
        return NextDialogKey(k) ? k : key::kEnter;
    }
};

// "Pytaj": a check box over a signed 16-bit value. Its keys come from the
// queue; at a terminal a person answers it, and the transcript gets the
// same lines as from a keys file.
int Pytaj(std::int16_t* value, const char* text) {
    const std::int16_t before = value ? *value : 0;
    std::int16_t v = before;
    const std::string head = "[dialog 1668] Pytaj\n" + ScreenText(text ? text : "") + "\n";
    std::string out = head + Box(v) + kBoxCaption + "\n";
    NoticeKeys keys;
    // A person reads the notice before answering it.
    if (keys.console && !keys.in_place) {
        Show(out + kNoticeHelp);
        out.clear();
    }
    out += "  keys:";
    std::string typed;  // the number being typed; empty when none is
    for (;;) {
        int k = keys.Next(head, v);
        out += " " + KeyName(k);
        if (k == key::kEnter || k == key::kF12 || k == key::kEsc) {
            if (k == key::kEsc)
                v = before;
            if (value)
                *value = v;
            out += std::string(k == key::kEsc ? " (cancelled)" : "") + " -> value " + std::to_string(v) + ", answer " +
                   KeyCodeText(k);
            if (keys.in_place) {
                ShowInTranscript(out);
                Show("[end of dialog]");
            } else {
                Show(out + "\n[end of dialog]");
            }
            return k;
        }
        bool digit = k >= '0' && k <= '9';
        if (digit || (k == '-' && typed.empty())) {
            std::string next = typed + static_cast<char>(k);
            long n = next == "-" ? 0 : std::strtol(next.c_str(), nullptr, 10);
            if (n < INT16_MIN || n > INT16_MAX) {
                out += " (too large, not taken)";
                continue;
            }
            typed = next;
            v = static_cast<std::int16_t>(n);
            out += " =" + std::to_string(v);
            continue;
        }
        typed.clear();
        if (k == key::kSpace) {
            v = v ? 0 : 1;
            out += " " + Box(v);
        } else {
            out += " (ignored)";
        }
    }
}

int host_dialog(int number, void* value, int, const char* text) {
    if (number == sdk::kDialogPytaj)
        return Pytaj(static_cast<std::int16_t*>(value), text);
    Show("[dialog " + std::to_string(number) + "] " + ScreenText(text ? text : "") + "\n  (this host has no dialog " +
         std::to_string(number) + "; answered 0)\n[end of dialog]");
    return 0;
}

GLAVRO_PROVIDE(host_dialog, host_dialog);

}  // namespace
}  // namespace glavro
