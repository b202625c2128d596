//===- dialog_templates.h - Template blocks of dialogs ----------*- C++ -*-===//
//
// Reads a template block as the plug-in hands it to run_dialog: the dialog
// records by their own sizes, each control record by its kind, and the data
// slice each data-bearing control takes. Every size is checked against the
// bytes that are there, so a malformed block is refused with its reason and
// nothing past it is read.
//
// Header-only and stateless, so that the host and the tests read the very
// same format.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sdk/dialogs.h"

namespace glavro::dialogs {

namespace dlg = ::sdk::dialog;

/// Control flags that this engine gives a meaning; the others are kept.
constexpr std::uint16_t kFlagReadOnly = 0x0002;   ///< shown, never focused or typed into
constexpr std::uint16_t kFlagStaysOpen = 0x0100;  ///< a button that does not close its dialog
constexpr std::uint16_t kFlagHidden = 0x0800;     ///< not drawn

/// A block larger than this is taken for a wrong size word.
constexpr std::size_t kLargestBlock = 1 << 20;

enum class Kind { kFrame, kButton, kCheckBox, kLabel, kTextField, kNumberField, kCodeField };

/// One row per control kind: how its record is told apart and what data it takes.
struct KindInfo {
    Kind kind;           ///< the engine's kind
    std::uint16_t code;  ///< kind word of the record
    int parameters;      ///< parameter words of an edit field; 0 for other records
    const char* name;    ///< the kind's name in messages
    int data_bytes;      ///< bytes of data it binds; -1: its maximum characters + 1
    bool takes_focus;    ///< the focus can rest on it
};

inline constexpr KindInfo kKinds[] = {
    {Kind::kFrame, dlg::kFrame, 0, "frame", 0, false},
    {Kind::kButton, dlg::kButton, 0, "button", 0, true},
    {Kind::kCheckBox, dlg::kCheckBox, 0, "check box", 2, true},
    {Kind::kLabel, dlg::kLabel, 0, "label", 0, false},
    {Kind::kTextField, dlg::kEditField, dlg::edit::kTextParameters, "text field", -1, true},
    {Kind::kNumberField, dlg::kEditField, dlg::edit::kNumberParameters, "number field", 2, true},
    {Kind::kCodeField, dlg::kCodeField, 0, "code field", 2, true},
};

/// The row of an engine kind.
inline const KindInfo& InfoOf(Kind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[0];
}

/// One control record as the block holds it.
struct Control {
    Kind kind = Kind::kLabel;               ///< what it is
    std::uint16_t id = 0;                   ///< its id (a key code for some)
    std::uint16_t flags = 0;                ///< its flags
    std::uint16_t hot_key = 0;              ///< key code or upper-case letter; 0 none
    std::uint16_t column = 0;               ///< column in the dialog
    std::uint16_t row = 0;                  ///< row in the dialog
    std::uint16_t width = 0;                ///< width in columns
    std::uint16_t height = 0;               ///< height in rows
    std::uint32_t extra = 0;                ///< extra value (not an edit field)
    std::string caption;                    ///< caption bytes, without the NUL
    std::vector<std::uint16_t> parameters;  ///< parameter words of an edit field
    int max_chars = 0;                      ///< a text field's maximum characters
    int data_offset = -1;                   ///< its slice of the dialog's data; -1 none
    int data_size = 0;                      ///< bytes of that slice
    std::size_t record_offset = 0;          ///< where the record starts in the block
    std::size_t record_size = 0;            ///< bytes of the record
};

/// One dialog record: its frame's values and its controls in record order.
struct Dialog {
    int id = 0;                     ///< the frame's id
    std::uint16_t column = 0;       ///< the frame's column
    std::uint16_t row = 0;          ///< the frame's row
    std::uint16_t width = 0;        ///< the dialog's width
    std::uint16_t height = 0;       ///< the dialog's height
    std::string title;              ///< the frame's caption
    std::vector<Control> controls;  ///< the controls after the frame
    int data_size = 0;              ///< bytes of data all controls bind
    std::size_t record_offset = 0;  ///< where the dialog record starts
    std::size_t record_size = 0;    ///< bytes of the dialog record
};

namespace detail {

inline std::uint16_t Word(const unsigned char* p, std::size_t at) {
    return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
}
inline std::uint32_t Long(const unsigned char* p, std::size_t at) {
    return static_cast<std::uint32_t>(Word(p, at)) | (static_cast<std::uint32_t>(Word(p, at + 2)) << 16);
}

// Reads the control record at `at`, which must end by `end`; an empty text
// or why it is malformed.
inline std::string ReadControl(const unsigned char* b, std::size_t at, std::size_t end, Control& c) {
    namespace ed = dlg::edit;
    namespace ct = dlg::control;
    const std::string where = "the record at byte " + std::to_string(at);
    if (end - at < 2)
        return where + " is cut short";
    const std::uint16_t code = Word(b, at);
    c.record_offset = at;
    if (code == dlg::kEditField) {
        if (end - at < ed::kParameters)
            return where + " (edit field) is cut short";
        const std::size_t size = Word(b, at + ed::kLengthLess5) + static_cast<std::size_t>(ed::kLengthCorrection);
        const KindInfo* info = nullptr;
        for (const KindInfo& k : kKinds)
            if (k.code == dlg::kEditField && static_cast<std::size_t>(ed::RecordSize(k.parameters)) == size)
                info = &k;
        if (!info)
            return where + " is an edit field of " + std::to_string(size) + " bytes (43 or 45 expected)";
        if (size > end - at)
            return where + " (edit field) runs past its dialog record";
        if (Word(b, at + ed::kFive) != 5)
            return where + " (edit field) lacks the word 5 at its byte 4";
        if (b[at + size - 1] != 0)
            return where + " (edit field) does not end with a zero byte";
        c.kind = info->kind;
        c.id = Word(b, at + ed::kId);
        c.flags = Word(b, at + ed::kFlags);
        c.hot_key = Word(b, at + ed::kHotKey);
        c.column = Word(b, at + ed::kColumn);
        c.row = Word(b, at + ed::kRow);
        c.width = Word(b, at + ed::kWidth);
        c.height = Word(b, at + ed::kHeight);
        for (int i = 0; i < info->parameters; ++i)
            c.parameters.push_back(Word(b, at + ed::kParameters + 2 * static_cast<std::size_t>(i)));
        if (c.kind == Kind::kTextField) {
            c.max_chars = c.parameters[0];
            if (c.max_chars < 1 || c.max_chars > 0x7FFF)
                return where + " is a text field of " + std::to_string(c.max_chars) + " characters";
        }
        c.record_size = size;
        return {};
    }
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kKinds)
        if (k.code == code && k.parameters == 0)
            info = &k;
    if (!info)
        return where + " has the unknown control kind " + std::to_string(code);
    if (end - at < static_cast<std::size_t>(ct::kCaption) + 1)
        return where + " (" + info->name + ") is cut short";
    const void* nul = std::memchr(b + at + ct::kCaption, 0, end - at - ct::kCaption);
    if (!nul)
        return where + " (" + info->name + ") has a caption without its NUL inside its dialog record";
    c.kind = info->kind;
    c.id = Word(b, at + ct::kId);
    c.flags = Word(b, at + ct::kFlags);
    c.hot_key = Word(b, at + ct::kHotKey);
    c.column = Word(b, at + ct::kColumn);
    c.row = Word(b, at + ct::kRow);
    c.width = Word(b, at + ct::kWidth);
    c.height = Word(b, at + ct::kHeight);
    c.extra = Long(b, at + ct::kExtra);
    c.caption.assign(reinterpret_cast<const char*>(b + at + ct::kCaption),
                     static_cast<const unsigned char*>(nul) - (b + at + ct::kCaption));
    c.record_size = static_cast<std::size_t>(ct::kCaption) + c.caption.size() + 1;
    return {};
}

// Reads the dialog record at `at`; an empty text or why it is malformed.
inline std::string ReadDialog(const unsigned char* b, std::size_t at, std::size_t end, Dialog& d) {
    const std::string where = "the dialog record at byte " + std::to_string(at);
    if (end - at < static_cast<std::size_t>(dlg::kDialogHeaderSize))
        return where + " is cut short";
    const std::size_t size = Word(b, at) + static_cast<std::size_t>(dlg::kDialogHeaderSize);
    const int count = Word(b, at + 2);
    if (size > end - at)
        return where + " says " + std::to_string(size) + " bytes, more than the block holds";
    d.record_offset = at;
    d.record_size = size;
    const std::size_t record_end = at + size;
    std::size_t p = at + dlg::kDialogHeaderSize;
    Control frame;
    if (std::string why = ReadControl(b, p, record_end, frame); !why.empty())
        return why;
    if (frame.kind != Kind::kFrame)
        return where + " does not begin with its frame record";
    d.id = frame.id;
    d.column = frame.column;
    d.row = frame.row;
    d.width = frame.width;
    d.height = frame.height;
    d.title = frame.caption;
    p += frame.record_size;
    for (int i = 0; i < count; ++i) {
        if (p >= record_end)
            return "dialog " + std::to_string(d.id) + " counts " + std::to_string(count) + " controls but holds " +
                   std::to_string(i);
        Control c;
        if (std::string why = ReadControl(b, p, record_end, c); !why.empty())
            return "dialog " + std::to_string(d.id) + ": " + why;
        if (c.kind == Kind::kFrame)
            return "dialog " + std::to_string(d.id) + ": a second frame record at byte " + std::to_string(p);
        const KindInfo& info = InfoOf(c.kind);
        if (info.data_bytes != 0) {
            c.data_offset = d.data_size;
            c.data_size = info.data_bytes < 0 ? c.max_chars + 1 : info.data_bytes;
            d.data_size += c.data_size;
        }
        p += c.record_size;
        d.controls.push_back(std::move(c));
    }
    if (p != record_end)
        return "dialog " + std::to_string(d.id) + " leaves " + std::to_string(record_end - p) +
               " bytes after its last control";
    return {};
}

}  // namespace detail

/// Reads a whole block of which `available` bytes can be read: every dialog
/// in order, or why the block is malformed (dialogs then empty).
inline std::string ReadBlock(const unsigned char* block, std::size_t available, std::vector<Dialog>& dialogs) {
    dialogs.clear();
    if (!block)
        return "there is no template block";
    if (available < static_cast<std::size_t>(dlg::kBlockHeaderSize))
        return "the template block is shorter than its size word";
    const std::size_t size = detail::Long(block, 0);
    const std::size_t end = dlg::kBlockHeaderSize + size;
    if (size > kLargestBlock || end + dlg::kBlockTrailerSize > available)
        return "the template block says " + std::to_string(size) + " bytes of dialogs, more than it holds";
    std::string why;
    for (std::size_t at = dlg::kBlockHeaderSize; at < end && why.empty();) {
        Dialog d;
        why = detail::ReadDialog(block, at, end, d);
        if (why.empty()) {
            for (const Dialog& other : dialogs)
                if (other.id == d.id)
                    why = "dialog " + std::to_string(d.id) + " is in the block twice";
            at += d.record_size;
            dialogs.push_back(std::move(d));
        }
    }
    if (why.empty() && detail::Word(block, end) != 0)
        why = "the template block does not end with its 16-bit zero";
    if (!why.empty())
        dialogs.clear();
    return why;
}

/// The control of a dialog that takes data under that id, else any control of that id; null when none.
inline const Control* FindControl(const Dialog& d, int id) {
    const Control* any = nullptr;
    for (const Control& c : d.controls)
        if (c.id == (id & 0xFFFF)) {
            if (c.data_size > 0)
                return &c;
            if (!any)
                any = &c;
        }
    return any;
}

}  // namespace glavro::dialogs
