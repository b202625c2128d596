//===- command_frame.h - A menu command in a frame --------------*- C++ -*-===//
//
// The host runs each menu command inside a structured exception frame of its
// own: an exception that leaves the command is caught there, the frames
// inside it unwound, and the host goes on.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

/// Runs handler(); true and its answer, or false and the exception's code
/// when a structured exception left it.
bool RunInExceptionFrame(int (*handler)(), int& answer, unsigned& code);

}  // namespace glavro
