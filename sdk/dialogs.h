//===- dialogs.h - Dialog templates, keys and events ------------*- C++ -*-===//
//
// What the plug-in and the host's text-mode dialog engine agree on: the
// layout of a template block, the key codes, the event kinds of the
// call-backs and the dispatch binding's call-back slot.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>

namespace sdk {

/// Key codes: a character is its own code, a key without one carries its scan
/// code in the high byte and 0 in the low byte.
namespace key {
constexpr int kBackspace = 0x0008;  ///< Backspace
constexpr int kTab = 0x0009;        ///< Tab
constexpr int kEnter = 0x000D;      ///< Enter
constexpr int kEsc = 0x001B;        ///< Esc
constexpr int kSpace = 0x0020;      ///< the space bar
constexpr int kF1 = 0x3B00;         ///< F1; F1 ... F10 follow one scan code apart
constexpr int kF11 = 0x8500;        ///< F11
constexpr int kF12 = 0x8600;        ///< F12
constexpr int kHome = 0x4700;       ///< Home
constexpr int kUp = 0x4800;         ///< arrow up
constexpr int kLeft = 0x4B00;       ///< arrow left
constexpr int kRight = 0x4D00;      ///< arrow right
constexpr int kEnd = 0x4F00;        ///< End
constexpr int kDown = 0x5000;       ///< arrow down
constexpr int kDelete = 0x5300;     ///< Delete
/// Function key n (1 ... 12).
constexpr int F(int n) { return n <= 10 ? kF1 + ((n - 1) << 8) : (n == 11 ? kF11 : kF12); }
/// True for a code that is a key without a character (scan code only).
constexpr bool IsScanCode(int code) { return code > 0xFF && (code & 0xFF) == 0; }
}  // namespace key

namespace dialog {

/// Dialog ids of the plug-in's template block.
constexpr int kConfiguration = 20081;  ///< "Konfiguracja"
constexpr int kNewGoods = 20082;       ///< "Nowe towary"

/// The ids of the closing buttons that the plug-in compares with.
constexpr int kOk = 0x5001;      ///< OK
constexpr int kCancel = 0x5002;  ///< Anuluj

/// Control kinds of a template record.
constexpr std::uint16_t kFrame = 0xFFFF;  ///< the dialog's own record
constexpr std::uint16_t kButton = 0;      ///< button
constexpr std::uint16_t kCheckBox = 2;    ///< check box, 2 bytes of data
constexpr std::uint16_t kLabel = 3;       ///< label
constexpr std::uint16_t kEditField = 5;   ///< text or number field
constexpr std::uint16_t kCodeField = 6;   ///< code field, 2 bytes of data

/// Block: a 32-bit size of the dialog records, the records, a 16-bit zero.
constexpr int kBlockHeaderSize = 4;   ///< the size word
constexpr int kBlockTrailerSize = 2;  ///< the closing zero
/// Dialog record: 16-bit size after these four bytes, 16-bit control count.
constexpr int kDialogHeaderSize = 4;  ///< size and count words

/// A control record of every kind but the edit field.
namespace control {
constexpr int kKind = 0;                              ///< 16-bit kind
constexpr int kId = 2;                                ///< 16-bit id (the dialog id for the frame)
constexpr int kFlags = 4;                             ///< 16-bit flags
constexpr int kHotKey = 6;                            ///< 16-bit key code or upper-case letter
constexpr int kColumn = 8;                            ///< 16-bit column
constexpr int kRow = 10;                              ///< 16-bit row
constexpr int kWidth = 12;                            ///< 16-bit width in columns
constexpr int kHeight = 14;                           ///< 16-bit height in rows
constexpr int kExtra = 16;                            ///< 32-bit extra value
constexpr int kCaption = 20;                          ///< NUL-terminated caption
constexpr std::uint32_t kCheckBoxExtra = 0x00010000;  ///< extra value of a check box
}  // namespace control

/// An edit-field record (kind 5).
namespace edit {
constexpr int kKind = 0;              ///< 16-bit kind 5
constexpr int kLengthLess5 = 2;       ///< the record's total length less 5
constexpr int kFive = 4;              ///< 16-bit 5
constexpr int kId = 6;                ///< 16-bit id
constexpr int kFlags = 8;             ///< 16-bit flags
constexpr int kHotKey = 10;           ///< 16-bit hot key
constexpr int kColumn = 12;           ///< 16-bit column
constexpr int kRow = 14;              ///< 16-bit row
constexpr int kWidth = 16;            ///< 16-bit width
constexpr int kHeight = 18;           ///< 16-bit height
constexpr int kParameters = 32;       ///< the parameter words
constexpr int kTextParameters = 5;    ///< max, edit flags, 0, max, 1
constexpr int kNumberParameters = 6;  ///< 6, 1, 0, 0, 0, 100
constexpr int kLengthCorrection = 5;  ///< what the length word leaves out
/// Total length of an edit-field record with n parameter words.
constexpr int RecordSize(int n) { return kParameters + 2 * n + 1; }
}  // namespace edit

/// Caption bytes: key-name highlight in labels and buttons, its end (also the
/// delimiter of a leading layout directive), and the hot-key letter mark.
constexpr char kLabelHighlight = 0x02;   ///< starts a highlight in a label
constexpr char kButtonHighlight = 0x05;  ///< starts a highlight in a button
constexpr char kHighlightEnd = 0x01;     ///< ends a highlight; brackets a directive
constexpr char kHotKeyMark = '~';        ///< ~x~: x is the hot-key letter

/// Event kinds that the engine raises to the call-backs.
constexpr int kEventRefresh = -2;  ///< shown, or the displayed values are to be brought up to date
constexpr int kEventChanged = 0;   ///< the value of a field changed
constexpr int kEventPressed = 1;   ///< a button pressed, or its hot key
constexpr int kEventFocus = 2;     ///< the focus moved onto the control; never handled by the plug-in
/// A call-back's answer: handled (the engine skips its own action), or 0.
constexpr int kHandled = -2;

/// The arguments of dialog_refresh that bring the running dialog up to date.
constexpr int kRefreshA = 0;
constexpr int kRefreshB = 0x8000;
constexpr int kRefreshC = 1;

}  // namespace dialog

/// The host's dispatch binding, built in the caller's storage: its second
/// virtual operation (thiscall, no arguments) yields the call-back value.
namespace dispatch {
constexpr int kCallbackValueSlot = 1;  ///< slot of the call-back value operation
}  // namespace dispatch

}  // namespace sdk
