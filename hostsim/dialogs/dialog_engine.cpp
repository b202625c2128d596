//===- dialog_engine.cpp - The host's dialog engine -----------------------===//
//
// A dialog edits a working copy of the data slices its controls bind; the
// copy goes back to the plug-in's data when the dialog closes, unless it was
// closed with Esc. dialog_field_data hands out places in that copy, which is
// what the dialog shows.
//
// Events: -2 with the dialog's id when it is shown (and shown again after a
// dialog nested in one of its call-backs), 2 when the focus moves onto a
// control, 0 when a field's value changed, 1 when a button is pressed. A
// call-back's 0 lets the engine go on: a pressed button then closes the
// dialog with its id, unless its flags keep it open.
//
//===----------------------------------------------------------------------===//
#include "hostsim/dialogs/dialog_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/core/console.h"
#include "hostsim/core/host.h"
#include "hostsim/core/memory.h"
#include "hostsim/core/memory_access.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/dialog_screen.h"
#include "hostsim/dialogs/dialog_templates.h"
#include "hostsim/dialogs/dispatch.h"
#include "hostsim/dialogs/keys.h"
#include "hostsim/dialogs/wdialog.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

using namespace dialogs;

constexpr int kDeepest = 8;      // dialogs open at once
constexpr int kNumberChars = 6;  // "-32768"

struct Running {
    Dialog d;
    unsigned char* data = nullptr;
    std::vector<unsigned char> work;
    std::vector<std::optional<std::string>> captions;  // set by the host's services
    std::vector<std::optional<std::string>> typing;    // a number being typed
    int focus = -1;
    bool has_callback = false;
    CallbackTarget target;
    bool refresh_asked = false;
    bool nested = false;
    // Keys typed at a terminal: the dialog is drawn over itself after each
    // key, with the key help and what the last key could not do; the key
    // trace goes to the transcript only.
    bool in_place = false;
    ConsoleBlock screen;
    std::string said;  // what the last key could not do, shown under the help
};

constexpr char kKeysHelp[] =
    "  (Tab, Down, Up: next and previous control; Space, Enter: press or tick; the keys shown; Esc: close)";

std::vector<Running*> g_running;

std::string Hex(int v) { return KeyCodeText(v & 0xFFFF); }

std::string Name(const Control& c) { return Hex(c.id) + " (" + InfoOf(c.kind).name + ")"; }

bool Focusable(const Control& c) { return InfoOf(c.kind).takes_focus && !(c.flags & (kFlagReadOnly | kFlagHidden)); }

std::int16_t Short(const Running& r, const Control& c) {
    std::int16_t v;
    std::memcpy(&v, r.work.data() + c.data_offset, sizeof v);
    return v;
}

void SetShort(Running& r, const Control& c, std::int16_t v) {
    std::memcpy(r.work.data() + c.data_offset, &v, sizeof v);
}

std::string Text(const Running& r, const Control& c) {
    const char* p = reinterpret_cast<const char*>(r.work.data() + c.data_offset);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(c.data_size) && p[n])
        ++n;
    return std::string(p, n);
}

void SetText(Running& r, const Control& c, const std::string& t) {
    unsigned char* p = r.work.data() + c.data_offset;
    std::memset(p, 0, static_cast<std::size_t>(c.data_size));
    std::memcpy(p, t.data(), t.size());
}

bool IsNumeric(const Control& c) { return c.kind == Kind::kNumberField || c.kind == Kind::kCodeField; }

ControlView View(const Running& r, std::size_t i) {
    const Control& c = r.d.controls[i];
    switch (c.kind) {
    case Kind::kTextField:
        return {Text(r, c)};
    case Kind::kNumberField:
    case Kind::kCodeField:
        return {r.typing[i] ? *r.typing[i] : std::to_string(Short(r, c))};
    case Kind::kCheckBox:
        return {r.captions[i].value_or(c.caption), Short(r, c) != 0};
    default:
        return {r.captions[i].value_or(c.caption)};
    }
}

void Draw(Running& r, const std::string& note) {
    std::vector<ControlView> views;
    for (std::size_t i = 0; i < r.d.controls.size(); ++i)
        views.push_back(View(r, i));
    const std::string drawn = "[dialog " + std::to_string(r.d.id) + "] " + MazoviaToUtf8(r.d.title) +
                              (note.empty() ? "" : " (" + note + ")") + "\n" + DrawDialog(r.d, views, r.focus);
    if (!r.in_place) {
        Show(drawn);
        return;
    }
    ShowInTranscript(drawn);
    const int columns = ConsoleColumns() - 1;
    r.screen.Draw(drawn + Wrapped(kKeysHelp, columns) + (r.said.empty() ? "" : Wrapped("  " + r.said, columns)));
}

// A line of the key trace: shown, or in the transcript only when the dialog
// is drawn in place. What a key could not do is shown under the dialog.
void Trace(Running& r, const std::string& line, const std::string& refused = "") {
    if (r.in_place)
        ShowInTranscript(line);
    else
        Show(line);
    r.said = refused;
}

int Raise(Running& r, int id, int kind) { return r.has_callback ? RaiseEvent(r.target, id & 0xFFFF, kind) : 0; }

// Leaves a number being typed as the value it gave, then puts the focus on
// control `to` and tells the call-back.
void Focus(Running& r, int to) {
    if (r.focus >= 0)
        r.typing[static_cast<std::size_t>(r.focus)].reset();
    r.focus = to;
    if (to < 0)
        return;
    const Control& c = r.d.controls[static_cast<std::size_t>(to)];
    if (IsNumeric(c))
        r.typing[static_cast<std::size_t>(to)] = std::to_string(Short(r, c));
    Raise(r, c.id, sdk::dialog::kEventFocus);
}

// The focusable control after (step 1) or before (step -1) control `from`, round the dialog.
int Neighbour(const Running& r, int from, int step) {
    const int n = static_cast<int>(r.d.controls.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (Focusable(r.d.controls[static_cast<std::size_t>(i)]))
            return i;
    }
    return -1;
}

// A key matches a hot key: the same code, letters in either case.
bool SameKey(int key, int hot) {
    if (hot == 0)
        return false;
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    return key == hot;
}

// What a key gives the text of a field; nothing when the field does not take it.
std::optional<std::string> Edited(const Control& c, const std::string& text, int k, std::string& refusal) {
    if (k == key::kBackspace)
        return text.empty() ? text : text.substr(0, text.size() - 1);
    if (k == key::kDelete)
        return std::string();
    if (c.kind == Kind::kTextField) {
        if (k < 0x20 || k > 0xFF || k == 0x7F)
            return std::nullopt;
        if (static_cast<int>(text.size()) >= c.max_chars) {
            refusal = "not taken: the field holds " + std::to_string(c.max_chars) + " characters";
            return text;
        }
        return text + static_cast<char>(k);
    }
    if (!(k >= '0' && k <= '9') && k != '-')
        return std::nullopt;
    std::string next;
    if (k == '-')
        next = text.empty() || text == "0" ? "-" : "";
    else
        next = (text == "0" ? "" : text == "-0" ? "-" : text) + static_cast<char>(k);
    long v = next == "-" ? 0 : std::strtol(next.c_str(), nullptr, 10);
    if (next.empty() || next.size() > static_cast<std::size_t>(kNumberChars) || v < INT16_MIN || v > INT16_MAX) {
        refusal = "not taken";
        return text;
    }
    return next;
}

struct Closing {
    int answer;
    bool cancelled;
};

// Types a key into the focused field; false when the field does not take it.
bool Type(Running& r, int k, const std::string& shown) {
    if (r.focus < 0)
        return false;
    const std::size_t i = static_cast<std::size_t>(r.focus);
    const Control& c = r.d.controls[i];
    if (c.kind != Kind::kTextField && !IsNumeric(c))
        return false;
    const std::string before = c.kind == Kind::kTextField ? Text(r, c) : r.typing[i].value_or("");
    std::string refusal;
    std::optional<std::string> after = Edited(c, before, k, refusal);
    if (!after)
        return false;
    if (!refusal.empty()) {
        Trace(r, shown + ": " + refusal, KeyName(k) + ": " + refusal);
        return true;
    }
    if (c.kind == Kind::kTextField) {
        SetText(r, c, *after);
        Trace(r, shown + ": " + Hex(c.id) + " = \"" + MazoviaToUtf8(*after) + "\"");
    } else {
        const std::int16_t old = Short(r, c);
        r.typing[i] = *after;
        SetShort(r, c, static_cast<std::int16_t>(*after == "-" ? 0 : std::strtol(after->c_str(), nullptr, 10)));
        Trace(r, shown + ": " + Hex(c.id) + " = " + *after);
        if (Short(r, c) == old)
            return true;
    }
    if (*after != before)
        Raise(r, c.id, sdk::dialog::kEventChanged);
    return true;
}

void Toggle(Running& r, std::size_t i, const std::string& shown) {
    const Control& c = r.d.controls[i];
    SetShort(r, c, Short(r, c) ? 0 : 1);
    Trace(r, shown + ": " + Hex(c.id) + (Short(r, c) ? " [x]" : " [ ]"));
    Raise(r, c.id, sdk::dialog::kEventChanged);
}

std::optional<Closing> Press(Running& r, std::size_t i, const std::string& shown) {
    const Control& c = r.d.controls[i];
    Trace(r, shown + ": press " + Name(c));
    if (Raise(r, c.id, sdk::dialog::kEventPressed) != 0 || (c.flags & kFlagStaysOpen))
        return std::nullopt;
    return Closing{c.id, c.hot_key == key::kEsc};
}

// One key in the running dialog: the dialog goes on, or closes.
std::optional<Closing> Handle(Running& r, int k) {
    const std::string shown = "  key " + KeyName(k);
    if (Type(r, k, shown))
        return std::nullopt;
    const Control* focused = r.focus >= 0 ? &r.d.controls[static_cast<std::size_t>(r.focus)] : nullptr;
    if (k == key::kTab || k == key::kDown || k == key::kUp) {
        int to = Neighbour(r, r.focus < 0 ? -1 : r.focus, k == key::kUp ? -1 : 1);
        if (to < 0)
            Trace(r, shown + ": nothing to focus", KeyName(k) + ": nothing to focus");
        else
            Trace(r, shown + ": focus " + Name(r.d.controls[static_cast<std::size_t>(to)]));
        if (to >= 0)
            Focus(r, to);
        return std::nullopt;
    }
    if (focused && (k == key::kEnter || k == key::kSpace)) {
        if (focused->kind == Kind::kButton)
            return Press(r, static_cast<std::size_t>(r.focus), shown);
        if (focused->kind == Kind::kCheckBox && k == key::kSpace) {
            Toggle(r, static_cast<std::size_t>(r.focus), shown);
            return std::nullopt;
        }
        if (k == key::kEnter) {
            int to = Neighbour(r, r.focus, 1);
            Trace(r, shown + ": focus " + Name(r.d.controls[static_cast<std::size_t>(to)]));
            Focus(r, to);
            return std::nullopt;
        }
    }
    // Buttons and check boxes by their hot key, or a button by its id when that is a key code.
    for (std::size_t i = 0; i < r.d.controls.size(); ++i) {
        const Control& c = r.d.controls[i];
        if (c.flags & kFlagHidden)
            continue;
        bool by_id = c.kind == Kind::kButton && sdk::key::IsScanCode(c.id) && c.id == k;
        if (c.kind == Kind::kButton && (SameKey(k, c.hot_key) || by_id))
            return Press(r, i, shown);
        if (c.kind == Kind::kCheckBox && SameKey(k, c.hot_key) && Focusable(c)) {
            if (r.focus != static_cast<int>(i))
                Focus(r, static_cast<int>(i));
            Toggle(r, i, shown);
            return std::nullopt;
        }
    }
    // A label's key moves the focus to the control after it.
    for (std::size_t i = 0; i < r.d.controls.size(); ++i) {
        const Control& c = r.d.controls[i];
        if (c.kind != Kind::kLabel || !(SameKey(k, c.hot_key) || (sdk::key::IsScanCode(c.id) && c.id == k)))
            continue;
        int to = Neighbour(r, static_cast<int>(i), 1);
        if (to < 0)
            continue;
        Trace(r, shown + ": focus " + Name(r.d.controls[static_cast<std::size_t>(to)]));
        Focus(r, to);
        return std::nullopt;
    }
    if (k == key::kEsc) {
        Trace(r, shown + ": closed");
        return Closing{key::kEsc, true};
    }
    Trace(r, shown + ": ignored", KeyName(k) + ": this dialog has no use for the key");
    return std::nullopt;
}

// The answer of a dialog closed with Esc by the engine: its Esc button's id, else Esc.
int EscAnswer(const Running& r) {
    for (const Control& c : r.d.controls)
        if (c.kind == Kind::kButton && c.hot_key == key::kEsc)
            return c.id;
    return key::kEsc;
}

// The engine's checks before a dialog runs: an empty text, or what is wrong.
std::string Prepare(Running& r, const void* templates, int id, void* data, void* callback) {
    const std::size_t head = ReadableBytes(templates, sdk::dialog::kBlockHeaderSize);
    std::size_t wanted = sdk::dialog::kBlockHeaderSize + sdk::dialog::kBlockTrailerSize;
    if (head == static_cast<std::size_t>(sdk::dialog::kBlockHeaderSize)) {
        std::uint32_t size;
        std::memcpy(&size, templates, sizeof size);
        wanted += size > kLargestBlock ? kLargestBlock : size;
    }
    std::vector<Dialog> dialogs;
    const std::string why =
        ReadBlock(static_cast<const unsigned char*>(templates), ReadableBytes(templates, wanted), dialogs);
    if (!why.empty())
        return why;
    const Dialog* found = nullptr;
    for (const Dialog& d : dialogs)
        if (d.id == (id & 0xFFFF))
            found = &d;
    if (!found)
        return "the template block has no dialog " + std::to_string(id);
    r.d = *found;
    if (callback) {
        if (!FindCallback(callback, r.target))
            return "the call-back value is no live dispatch binding";
        r.has_callback = true;
    }
    if (r.d.data_size > 0) {
        if (!data || !Writable(data, static_cast<std::size_t>(r.d.data_size)))
            return "dialog " + std::to_string(r.d.id) + " edits " + std::to_string(r.d.data_size) +
                   " bytes of data, and the data address cannot take them";
        r.data = static_cast<unsigned char*>(data);
        r.work.assign(r.data, r.data + r.d.data_size);
    }
    r.captions.resize(r.d.controls.size());
    r.typing.resize(r.d.controls.size());
    return {};
}

struct Pushed {
    explicit Pushed(Running* r) { g_running.push_back(r); }
    ~Pushed() { g_running.pop_back(); }
};

int run_dialog(void* object, const void* templates, int id, void* data, void* callback) {
    if (static_cast<int>(g_running.size()) >= kDeepest) {
        HostFault("run_dialog: dialog " + std::to_string(id) + " would be the " + std::to_string(kDeepest + 1) +
                  "th dialog open at once");
        return 0;
    }
    if (!IsLiveDialogObject(object)) {
        HostFault("run_dialog: the object is not a constructed WDialogBase");
        return 0;
    }
    Running r;
    if (std::string why = Prepare(r, templates, id, data, callback); !why.empty()) {
        HostFault("run_dialog: " + why);
        return 0;
    }
    if (!g_running.empty())
        g_running.back()->nested = true;
    Pushed pushed(&r);
    for (std::size_t i = 0; i < r.d.controls.size() && r.focus < 0; ++i)
        if (Focusable(r.d.controls[i]))
            r.focus = static_cast<int>(i);
    if (r.focus >= 0 && IsNumeric(r.d.controls[static_cast<std::size_t>(r.focus)]))
        r.typing[static_cast<std::size_t>(r.focus)] =
            std::to_string(Short(r, r.d.controls[static_cast<std::size_t>(r.focus)]));

    const bool console = KeysFromConsole();
    r.in_place = console && ConsoleOnOutput();
    Raise(r, r.d.id, sdk::dialog::kEventRefresh);
    Draw(r, "");
    r.refresh_asked = false;
    r.nested = false;
    if (r.in_place)
        ShowInTranscript(kKeysHelp);
    else if (console)
        Show(kKeysHelp);

    Closing closing{0, true};
    for (;;) {
        int k = 0;
        if (!NextDialogKey(k)) {
            Show("  no more keys: closed with Esc");
            closing = Closing{EscAnswer(r), true};
            break;
        }
        if (std::optional<Closing> c = Handle(r, k)) {
            closing = *c;
            break;
        }
        if (r.nested) {
            r.nested = false;
            r.refresh_asked = false;
            Raise(r, r.d.id, sdk::dialog::kEventRefresh);
            Draw(r, "shown again");
        } else if (r.refresh_asked || console) {
            Draw(r, r.refresh_asked ? "refreshed" : "");
        }
        r.refresh_asked = false;
    }
    if (!closing.cancelled && r.data)
        std::memcpy(r.data, r.work.data(), r.work.size());
    Show("[end of dialog " + std::to_string(r.d.id) + ": " + Hex(closing.answer) +
         (closing.cancelled && r.data ? ", cancelled: its data stays as it was]" : "]"));
    return closing.answer;
}

void* dialog_field_data(int control) {
    if (g_running.empty()) {
        Show("[host] dialog_field_data: no dialog is running");
        return nullptr;
    }
    Running& r = *g_running.back();
    const Control* c = FindControl(r.d, control);
    if (!c || c->data_size == 0)
        return nullptr;
    return r.work.data() + c->data_offset;
}

int dialog_refresh(int, int, int) {
    if (g_running.empty()) {
        Show("[host] dialog_refresh: no dialog is running");
        return 0;
    }
    g_running.back()->refresh_asked = true;
    return 1;
}

OnStart g_forget([] { g_running.clear(); });

GLAVRO_PROVIDE(run_dialog, run_dialog);
GLAVRO_PROVIDE(dialog_field_data, dialog_field_data);
GLAVRO_PROVIDE(dialog_refresh, dialog_refresh);

}  // namespace

bool SetRunningCaption(int control, const std::string& text) {
    if (g_running.empty())
        return false;
    Running& r = *g_running.back();
    for (std::size_t i = 0; i < r.d.controls.size(); ++i)
        if (r.d.controls[i].id == (control & 0xFFFF) && r.d.controls[i].kind != Kind::kFrame) {
            r.captions[i] = text;
            return true;
        }
    return false;
}

}  // namespace glavro
