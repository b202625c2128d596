//===- dialog_screen.h - A dialog drawn as text -----------------*- C++ -*-===//
//
// Draws a running dialog the way a text-mode screen shows it: the frame with
// the title, every control at its column and row, key names highlighted as
// «F12», hot-key letters underlined, field values, and the focused control
// marked with '>'. The result is UTF-8 for the console and the transcript.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <vector>

#include "hostsim/dialogs/dialog_templates.h"

namespace glavro::dialogs {

/// What a control shows now.
struct ControlView {
    std::string text;      ///< host letters: the caption, or a field's value
    bool checked = false;  ///< a check box is ticked
};

/// The combining low line that marks a hot-key letter.
constexpr const char kHotKeyUnderline[] = "\xCC\xB2";

/// A caption's characters (host letters, with its control bytes) as one
/// UTF-8 string per column; highlights and hot-key marks take no column.
std::vector<std::string> CaptionCells(const std::string& caption, bool* centred = nullptr);

/// The dialog with the views of its controls (one per control, in order) and
/// the index of the focused control (-1: none).
std::string DrawDialog(const Dialog& d, const std::vector<ControlView>& views, int focus);

/// A line of words (UTF-8) wrapped into lines of at most `columns` screen
/// columns, each ending in a line end; the lines after the first stand one
/// column past its indent. A word wider than that stands alone.
std::string Wrapped(const std::string& utf8, int columns);

}  // namespace glavro::dialogs
