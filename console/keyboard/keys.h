// Keys as the PC keyboard gives them: a character byte, or no character and
// a keyboard scan code. KeySource is where keys come from: the terminal
// (through the key decoder) or a redirected standard input.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace lbc {

struct Key {
  int character = -1;  // 0-255, or -1 for a key without a character
  int scanCode = 0;    // PC scan code of a key without a character

  static constexpr Key ofCharacter(std::uint8_t code) { return Key{code, 0}; }
  static constexpr Key ofScanCode(int scan) { return Key{-1, scan}; }
  constexpr bool hasCharacter() const { return character >= 0; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// PC keyboard scan codes of the keys that give no character.
namespace scan {
// Ctrl+2, the key of the zero byte. The PC gives it as character 0 with this
// scan code; here it is a key without a character, so that every key with
// character 0 or a scan code reads alike.
inline constexpr int kCtrl2 = 3;
// Ctrl+Break: no character and scan code 0, as the PC gives it.
inline constexpr int kCtrlBreak = 0;
inline constexpr int kShiftTab = 15;
inline constexpr int kAltQ = 16;  // Alt+Q W E R T Y U I O P: 16-25
inline constexpr int kAltA = 30;  // Alt+A S D F G H J K L: 30-38
inline constexpr int kAltZ = 44;  // Alt+Z X C V B N M: 44-50
inline constexpr int kF1 = 59;    // F1-F10: 59-68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kShiftF1 = 84;  // Shift+F1-F10: 84-93
inline constexpr int kCtrlF1 = 94;   // Ctrl+F1-F10: 94-103
inline constexpr int kAltF1 = 104;   // Alt+F1-F10: 104-113
inline constexpr int kCtrlPrintScreen = 114;
inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlPageDown = 118;
inline constexpr int kCtrlHome = 119;
inline constexpr int kAlt1 = 120;  // Alt+1-9, 0, -, =: 120-131
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kShiftF11 = 135;
inline constexpr int kShiftF12 = 136;
inline constexpr int kCtrlF11 = 137;
inline constexpr int kCtrlF12 = 138;
inline constexpr int kAltF11 = 139;
inline constexpr int kAltF12 = 140;
inline constexpr int kCtrlPageUp = 132;
inline constexpr int kCtrlInsert = 146;
inline constexpr int kCtrlDelete = 147;
// Keys that the line editor ignores, which the terminal's and the console's
// keys still give as the PC does.
inline constexpr int kCenter = 76;  // keypad 5 without Num Lock
inline constexpr int kCtrlUp = 141;
inline constexpr int kCtrlCenter = 143;
inline constexpr int kCtrlDown = 145;
inline constexpr int kAltHome = 151;
inline constexpr int kAltUp = 152;
inline constexpr int kAltPageUp = 153;
inline constexpr int kAltLeft = 155;
inline constexpr int kAltRight = 157;
inline constexpr int kAltEnd = 159;
inline constexpr int kAltDown = 160;
inline constexpr int kAltPageDown = 161;
inline constexpr int kAltInsert = 162;
inline constexpr int kAltDelete = 163;
}  // namespace scan

class KeySource {
 public:
  using Timeout = std::optional<std::chrono::milliseconds>;

  virtual ~KeySource() = default;
  // The next key, waiting at most `timeout` (nullopt: as long as it takes).
  // nullopt when no key came in time, or when the input has ended.
  virtual std::optional<Key> nextKey(Timeout timeout) = 0;
  // A redirected input has no more bytes.
  virtual bool inputEnded() const = 0;
  // Keys come from a redirected standard input, not from the keyboard.
  virtual bool redirected() const = 0;
  // Drops every key typed ahead.
  virtual void discardTypedAhead() = 0;
  // Sleeps until input may be there (a key, the end of input) or `timeout`
  // passes; consumes nothing. Lets a key wait block instead of spinning.
  virtual void waitForInput(Timeout timeout) { (void)timeout; }
};

}  // namespace lbc
