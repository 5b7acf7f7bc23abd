// Key events (the Windows console's) to PC keys: one table of events, each
// with the character byte or scan code the PC keyboard gives for that key.
#include "console/terminal/key_event_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace lbc {
namespace {

// Checks two ways from console key events to PC keys: pcKeyOf, which judges one event by itself,
// and KeyEventDecoder, which sees a run of events and so can also take the character that the
// release of Alt carries. eventOf builds a press from a make code, a character and the held
// modifiers, and released turns such a press into the matching release. An event that gives no key
// is nullopt in the first table and adds nothing to the expected list in the second.
struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The make code says which key was struck and the character what it produced, 0 for none. The
// enhanced flag parts keys that share a make code: 77 is keypad 6 without it and the grey Right
// with it.
KeyEvent eventOf(int makeCode, char32_t character, Held held = {}, bool enhanced = false) {
  KeyEvent event;
  event.makeCode = makeCode;
  event.character = character;
  event.shift = held.shift;
  event.ctrl = held.ctrl;
  event.alt = held.alt;
  event.enhanced = enhanced;
  return event;
}

constexpr Held kShift{.shift = true};
constexpr Held kCtrl{.ctrl = true};
constexpr Held kAlt{.alt = true};

// The unused half has a fixed value, scan code 0 or character -1, so the two kinds never compare
// equal even for the same number: character(3) is Ctrl+C and scanCode(3) is Ctrl+2.
std::optional<Key> character(int byte) { return Key{byte, 0}; }
std::optional<Key> scanCode(int code) { return Key{-1, code}; }

// The character usually decides, so make code 75 with a 4 gives the digit, and without one scan
// code 75. Some events must go by the key despite their character: Shift+Tab, the grey Delete that
// carries a full stop, and Alt with a letter, digit or equals sign.
TEST(KeyEventKeys, EachEventGivesThePcKey) {
  const struct {
    const char* what;
    KeyEvent event;
    // The scan codes can be checked by their offsets from the make code. F1 to F10 add 25 with
    // Shift (59 to 84), 35 with Ctrl (63 to 98) and 45 with Alt (68 to 113); Alt with the digit
    // row adds 118 (2 to 120, 13 to 131). Alt with a letter adds nothing, and F11 and F12 follow
    // none of these.
    std::optional<Key> key;
  } cases[] = {
      {"a letter", eventOf(30, U'a'), character('a')},
      {"a shifted letter", eventOf(30, U'A', kShift), character('A')},
      {"Enter", eventOf(28, U'\r'), character(13)},
      {"keypad Enter", eventOf(28, U'\r', {}, true), character(13)},
      {"Esc", eventOf(1, 0x1B), character(27)},
      {"Backspace", eventOf(14, U'\b'), character(8)},
      {"Tab", eventOf(15, U'\t'), character(9)},
      {"Shift+Tab", eventOf(15, U'\t', kShift), scanCode(15)},
      {"Ctrl+A", eventOf(30, 1, kCtrl), character(1)},
      {"Ctrl+C", eventOf(46, 3, kCtrl), character(3)},
      {"Ctrl+2, the zero byte's key", eventOf(3, 0, kCtrl), scanCode(3)},
      {"an accented letter in code page 437", eventOf(40, U'\u00E9'), character(0x82)},
      {"a pound sign", eventOf(4, U'\u00A3', kShift), character(0x9C)},
      {"a character code page 437 lacks", eventOf(18, U'\u20AC'), std::nullopt},
      {"AltGr's character (Ctrl and Alt taken off)", eventOf(16, U'@'), character('@')},
      {"F1", eventOf(59, 0), scanCode(59)},
      {"F10", eventOf(68, 0), scanCode(68)},
      {"Shift+F1", eventOf(59, 0, kShift), scanCode(84)},
      {"Ctrl+F5", eventOf(63, 0, kCtrl), scanCode(98)},
      {"Alt+F10", eventOf(68, 0, kAlt), scanCode(113)},
      {"F11", eventOf(87, 0), scanCode(133)},
      {"F12", eventOf(88, 0), scanCode(134)},
      {"Shift+F12", eventOf(88, 0, kShift), scanCode(136)},
      {"Ctrl+F11", eventOf(87, 0, kCtrl), scanCode(137)},
      {"Alt+F12", eventOf(88, 0, kAlt), scanCode(140)},
      {"grey Home", eventOf(71, 0, {}, true), scanCode(71)},
      {"grey Up", eventOf(72, 0, {}, true), scanCode(72)},
      {"keypad Left without Num Lock", eventOf(75, 0), scanCode(75)},
      {"keypad 4 with Num Lock", eventOf(75, U'4'), character('4')},
      {"grey Delete, which gives no character", eventOf(83, U'.', {}, true), scanCode(83)},
      {"Ctrl+Left", eventOf(75, 0, kCtrl, true), scanCode(115)},
      {"Ctrl+Right", eventOf(77, 0, kCtrl, true), scanCode(116)},
      {"Ctrl+End", eventOf(79, 0, kCtrl, true), scanCode(117)},
      {"Ctrl+PgDn", eventOf(81, 0, kCtrl, true), scanCode(118)},
      {"Ctrl+Home", eventOf(71, 0, kCtrl, true), scanCode(119)},
      {"Ctrl+PgUp", eventOf(73, 0, kCtrl, true), scanCode(132)},
      {"Ctrl+Up", eventOf(72, 0, kCtrl, true), scanCode(141)},
      {"Ctrl+Insert", eventOf(82, 0, kCtrl, true), scanCode(146)},
      {"Alt+Home", eventOf(71, 0, kAlt, true), scanCode(151)},
      {"Alt+Delete", eventOf(83, 0, kAlt, true), scanCode(163)},
      {"Alt+Q", eventOf(16, U'q', kAlt), scanCode(16)},
      {"Alt+M", eventOf(50, U'm', kAlt), scanCode(50)},
      {"Alt+1", eventOf(2, U'1', kAlt), scanCode(120)},
      {"Alt+=", eventOf(13, U'=', kAlt), scanCode(131)},
      {"Ctrl+PrintScreen", eventOf(55, 0, kCtrl, true), scanCode(114)},
      {"Alt with keypad 6, composing a character", eventOf(77, 0, kAlt), std::nullopt},
      {"Alt with keypad 0", eventOf(82, 0, kAlt), std::nullopt},
      {"Alt with the grey Right, no keypad digit", eventOf(77, 0, kAlt, true), scanCode(157)},
      {"a Shift key alone", eventOf(42, 0, kShift), std::nullopt},
      {"Caps Lock", eventOf(58, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Key> key = pcKeyOf(c.event);
    // This has to be an ASSERT: if only the result held a key, the lines below would read through
    // an empty c.key.
    ASSERT_EQ(key.has_value(), c.key.has_value()) << c.what;
    if (key) {
      EXPECT_EQ(key->character, c.key->character) << c.what;
      EXPECT_EQ(key->scanCode, c.key->scanCode) << c.what;
    }
  }
  // Neither a make code nor a character is set here, so the flag alone must be enough to give the
  // key.
  KeyEvent ctrlBreak;
  ctrlBreak.ctrlBreak = true;
  EXPECT_EQ(pcKeyOf(ctrlBreak), Key::ofScanCode(scan::kCtrlBreak));
}

KeyEvent released(KeyEvent event) {
  event.released = true;
  return event;
}

// Runs of key events as the console sends them, releases included: the
// character that the Alt key's release carries is taken once, every other
// release gives nothing.
TEST(KeyEventKeys, AReleaseGivesOnlyTheCharacterTheConsoleComposed) {
  constexpr int kAltKey = 56;
  // Alt counts as held in its own press but not in its release, which the cases below build
  // without kAlt.
  const KeyEvent altDown = eventOf(kAltKey, 0, kAlt);
  // Make codes 79, 81 and 82 are keypad 1, 3 and 0, and 130 is 0x82, the byte expected from the
  // release. Their own presses give nothing, or digits would come out as well. A character already
  // given while Alt was down is not repeated by the release, but one typed before Alt went down
  // does not count as given, so there the same byte is expected twice.
  const struct {
    const char* what;
    std::vector<KeyEvent> events;
    std::vector<Key> keys;
  } cases[] = {
      {"a letter pressed and let go",
       {eventOf(30, U'a'), released(eventOf(30, U'a'))},
       {Key::ofCharacter('a')}},
      {"Alt+Numpad 1 3 0: the release of Alt gives the e acute",
       {altDown, eventOf(79, 0, kAlt), released(eventOf(79, 0, kAlt)), eventOf(81, 0, kAlt),
        released(eventOf(81, 0, kAlt)), eventOf(82, 0, kAlt), released(eventOf(82, 0, kAlt)),
        released(eventOf(kAltKey, U'\u00E9'))},
       {Key::ofCharacter(0x82)}},
      {"a pasted character that is not on the keyboard layout",
       {altDown, eventOf(77, 0, kAlt), eventOf(80, 0, kAlt), released(eventOf(kAltKey, U'\u00F1'))},
       {Key::ofCharacter(0xA4)}},
      {"a pasted character that no PC byte shows",
       {altDown, released(eventOf(kAltKey, U'\u20AC'))},
       {}},
      {"a console that gives the character on a key of its own, then on the release",
       {altDown, eventOf(0, U'\u00E9'), released(eventOf(kAltKey, U'\u00E9'))},
       {Key::ofCharacter(0x82)}},
      {"the same character typed before Alt was pressed is taken again",
       {eventOf(0, U'\u00E9'), altDown, released(eventOf(kAltKey, U'\u00E9'))},
       {Key::ofCharacter(0x82), Key::ofCharacter(0x82)}},
      {"Alt pressed and let go alone", {altDown, released(eventOf(kAltKey, 0))}, {}},
      {"Alt+Q, then Alt let go",
       {altDown, eventOf(16, U'q', kAlt), released(eventOf(kAltKey, 0))},
       {Key::ofScanCode(16)}},
  };
  for (const auto& c : cases) {
    // The decoder remembers earlier events, so each case needs a fresh one; otherwise a character
    // from one run could affect the release in the next.
    KeyEventDecoder decoder;
    std::vector<Key> keys;
    for (const KeyEvent& event : c.events) {
      if (const auto key = decoder.take(event)) keys.push_back(*key);
    }
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

}  // namespace
}  // namespace lbc
