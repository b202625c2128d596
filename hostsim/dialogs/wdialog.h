//===- wdialog.h - The host's dialog objects --------------------*- C++ -*-===//
//
// Whether an object is a live dialog object of the host's WDialogBase.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

/// True for an object the host's WDialogBase constructor made and its
/// destructor has not ended.
bool IsLiveDialogObject(const void* object);

}  // namespace glavro
