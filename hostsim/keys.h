// The keys the host's dialogs take: from the keys file (setting `keys`), else
// Enter. Key codes are the host's: a character is its own code, a key without
// one carries its scan code in the high byte (F12 0x8600).
#pragma once
#include <string>

namespace glavro {

namespace key {
constexpr int kBackspace = 0x0008;
constexpr int kTab = 0x0009;
constexpr int kEnter = 0x000D;
constexpr int kEsc = 0x001B;
constexpr int kSpace = 0x0020;
constexpr int kF1 = 0x3B00;  // F1 ... F10 follow one scan code apart
constexpr int kF11 = 0x8500;
constexpr int kF12 = 0x8600;
constexpr int kHome = 0x4700;
constexpr int kUp = 0x4800;
constexpr int kLeft = 0x4B00;
constexpr int kRight = 0x4D00;
constexpr int kEnd = 0x4F00;
constexpr int kDown = 0x5000;
constexpr int kDelete = 0x5300;
}  // namespace key

// The next key of the queue; Enter when the queue is used up or there is none.
int NextKey();
// How many keys are left in the queue.
int KeysLeft();
// The key's name as the keys file writes it ("Enter", "F12", "'7'").
std::string KeyName(int code);
// A key code as four hexadecimal digits, "0x000D".
std::string KeyCodeText(int code);

}  // namespace glavro
