//===- menu.h - The plug-in's registered menu -------------------*- C++ -*-===//
//
// The menu that menu_register left, as the control interface runs its items.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

/// The handler of item N (1-based) of the registered menu, or null.
void* MenuItemHandler(int n);
/// How many items the registered menu has (0 when none is registered).
int MenuItemCount();

}  // namespace glavro
