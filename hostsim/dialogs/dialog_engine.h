//===- dialog_engine.h - The host's dialog engine ---------------*- C++ -*-===//
//
// run_dialog, dialog_field_data and dialog_refresh: modal text-mode dialogs
// from the plug-in's template block, nested when a call-back opens another.
// The other host services that act on the running dialog go through here.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// Gives a control of the running (innermost) dialog the caption it shows,
/// in host letters; false when no dialog runs or it has no control of that id.
bool SetRunningCaption(int control, const std::string& text);

}  // namespace glavro
