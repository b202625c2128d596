//===- dispatch.h - Dispatch bindings of the dialogs ------------*- C++ -*-===//
//
// A dispatch binding ties a dialog's call-back to the command object and to
// one of the host's two dispatchers; the dialog engine raises its events
// through it.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

/// What a call-back value leads to.
struct CallbackTarget {
    void* object = nullptr;      ///< the command object
    void* dispatcher = nullptr;  ///< the host dispatcher's exported entry
};

/// The target of a call-back value that a live binding yielded; false for
/// anything else.
bool FindCallback(const void* value, CallbackTarget& target);
/// Raises one event through the target's dispatcher; answers the call-back's answer.
int RaiseEvent(const CallbackTarget& target, int id, int kind);

}  // namespace glavro
