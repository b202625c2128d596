//===- UruchomDialog.h - One dialog with its call-back ----------*- C++ -*-===//
//
// One dialog of the template block, its events routed through the host's
// dispatcher.
//
//===----------------------------------------------------------------------===//
#pragma once

class CImpVelmoranCen;

/// What UruchomDialog answers for a dialog that could not be shown.
constexpr int kDialogNieUruchomiony = 0;

/// Runs a dialog of the template block over data, its events routed by the
/// host dispatcher at table position `pozycjaDyspozytora` to the object:
/// builds the dispatch binding on the stack, takes the call-back value from
/// it, runs the dialog and destroys the binding. Answers run_dialog's answer,
/// or kDialogNieUruchomiony (said) when the dialog could not be shown.
int UruchomDialog(CImpVelmoranCen& obiekt, int idDialogu, void* dane, int pozycjaDyspozytora);
