//===- keys.h - Keys of the host's dialogs ----------------------*- C++ -*-===//
//
// The keys the host's dialogs take: from the keys file (setting `keys`) or,
// for the dialog engine, from the console when a person sits at it. Key codes
// are the host's (sdk/dialogs.h): a character is its own code, a key without
// one carries its scan code in the high byte (F12 0x8600).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

#include "sdk/dialogs.h"

namespace glavro {

namespace key = ::sdk::key;

/// The next key of the queue; Enter when the queue is used up or there is none.
int NextKey();
/// How many keys are left in the queue.
int KeysLeft();
/// The next key for the dialog engine: the keys file's while it lasts; with
/// no keys file, the console's when attended. False when there is none.
bool NextDialogKey(int& code);
/// True when the dialog engine reads its keys from the console.
bool KeysFromConsole();
/// True when a person can answer the dialogs: attended, shown on standard
/// output (not `quiet`) and a console on standard input.
bool ConsoleAttended();
/// The key's name as the keys file writes it ("Enter", "F12", "'7'").
std::string KeyName(int code);
/// A key code as four hexadecimal digits, "0x000D".
std::string KeyCodeText(int code);

}  // namespace glavro
