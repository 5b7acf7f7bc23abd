/*
 * Turns key events into PC keys and queues them for the program. A read takes a batch of events
 * from the terminal and passes each through the decoder, which keeps what it needs to know about a
 * held Alt key and leaves the lookup of a pressed key to pcKeyOf. Keys found go to the back of the
 * queue, and nextKey takes them from the front. One batch may hold several keys or none, so a read
 * that brought events need not have brought a key.
 */
#include "console/terminal/key_event_keys.h"

#include <array>

#include "console/keyboard/key_decoder.h"
#include "console/screen/pc_charset.h"
#include "console/terminal/key_deadline.h"

namespace lbc {
namespace {

// A key that gives no character, as it comes alone and with Shift, Ctrl
// and Alt held; 0 where the PC gives nothing for that form.
struct MakeCodeForms {
  int makeCode;
  int plain;
  int shift;
  int ctrl;
  int alt;
};

constexpr MakeCodeForms functionKey(int makeCode, int plain, int shift, int ctrl, int alt) {
  return {makeCode, plain, shift, ctrl, alt};
}
constexpr MakeCodeForms cursorKey(int makeCode, int ctrl) {
  // Shift changes nothing here, and Alt adds 80 to the make code: 71 becomes 151.
  return {makeCode, makeCode, makeCode, ctrl, makeCode + 80};
}

constexpr std::array kMakeCodes = std::to_array<MakeCodeForms>({
    functionKey(59, scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1),
    functionKey(60, scan::kF1 + 1, scan::kShiftF1 + 1, scan::kCtrlF1 + 1, scan::kAltF1 + 1),
    functionKey(61, scan::kF1 + 2, scan::kShiftF1 + 2, scan::kCtrlF1 + 2, scan::kAltF1 + 2),
    functionKey(62, scan::kF1 + 3, scan::kShiftF1 + 3, scan::kCtrlF1 + 3, scan::kAltF1 + 3),
    functionKey(63, scan::kF1 + 4, scan::kShiftF1 + 4, scan::kCtrlF1 + 4, scan::kAltF1 + 4),
    functionKey(64, scan::kF1 + 5, scan::kShiftF1 + 5, scan::kCtrlF1 + 5, scan::kAltF1 + 5),
    functionKey(65, scan::kF1 + 6, scan::kShiftF1 + 6, scan::kCtrlF1 + 6, scan::kAltF1 + 6),
    functionKey(66, scan::kF1 + 7, scan::kShiftF1 + 7, scan::kCtrlF1 + 7, scan::kAltF1 + 7),
    functionKey(67, scan::kF1 + 8, scan::kShiftF1 + 8, scan::kCtrlF1 + 8, scan::kAltF1 + 8),
    functionKey(68, scan::kF1 + 9, scan::kShiftF1 + 9, scan::kCtrlF1 + 9, scan::kAltF1 + 9),
    functionKey(87, scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11),
    functionKey(88, scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12),
    cursorKey(scan::kHome, scan::kCtrlHome),
    cursorKey(scan::kUp, scan::kCtrlUp),
    cursorKey(scan::kPageUp, scan::kCtrlPageUp),
    cursorKey(scan::kLeft, scan::kCtrlLeft),
    cursorKey(scan::kCenter, scan::kCtrlCenter),
    cursorKey(scan::kRight, scan::kCtrlRight),
    cursorKey(scan::kEnd, scan::kCtrlEnd),
    cursorKey(scan::kDown, scan::kCtrlDown),
    cursorKey(scan::kPageDown, scan::kCtrlPageDown),
    cursorKey(scan::kInsert, scan::kCtrlInsert),
    cursorKey(scan::kDelete, scan::kCtrlDelete),
});

// The make codes of the letter rows and of the digit row, which Alt turns
// into keys without a character.
bool isLetterMakeCode(int code) {
  // The gaps between the ranges hold keys such as Enter (28) and left Shift (42), which must not
  // pass as letters.
  return (code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50);
}
constexpr int kFirstDigitMakeCode = 2;  // 1, then 2 to 9, 0, - and =
constexpr int kLastDigitMakeCode = 13;
constexpr int kTabMakeCode = 15;
constexpr int kPrintScreenMakeCode = 55;
constexpr int kAltMakeCode = 56;

// The keypad's digit keys (7 8 9, 4 5 6, 1 2 3, 0), which compose a
// character while Alt is held instead of giving keys of their own.
bool isKeypadDigitMakeCode(int code) {
  // 74 and 78, left out, are the keypad's minus and plus, which compose nothing.
  return (code >= 71 && code <= 73) || (code >= 75 && code <= 77) || (code >= 79 && code <= 82);
}

// The PC byte of a typed character; nullopt when no PC byte shows it.
std::optional<Key> characterKey(char32_t character) {
  // Control characters, such as 3 from Ctrl+C, and 127 keep their own value and skip the glyph
  // lookup.
  if (character < 32 || character == 127) {
    return Key::ofCharacter(static_cast<std::uint8_t>(character));
  }
  if (const auto byte = pcByteForCodePoint(character)) return Key::ofCharacter(*byte);
  return std::nullopt;
}

}  // namespace

// The order of the tests matters: the combinations that have a scan code of their own come before
// the typed character, and the table serves only events left without one.
std::optional<Key> pcKeyOf(const KeyEvent& event) {
  if (event.ctrlBreak) return Key::ofScanCode(scan::kCtrlBreak);
  const int code = event.makeCode;
  // Ctrl and Alt together is how Windows reports AltGr, so such an event goes on to the character
  // it typed.
  if (event.alt && !event.ctrl) {
    if (isLetterMakeCode(code)) return Key::ofScanCode(code);
    // The digits give nothing here because the composed character comes with Alt's release; the
    // enhanced cursor keys share these make codes and go on to the table.
    if (!event.enhanced && isKeypadDigitMakeCode(code)) return std::nullopt;
    if (code >= kFirstDigitMakeCode && code <= kLastDigitMakeCode) {
      // Make code 2 gives kAlt1 itself, and 13 gives kAlt1 + 11.
      return Key::ofScanCode(scan::kAlt1 + code - kFirstDigitMakeCode);
    }
  }
  // Tested before the character, since Tab carries character 9 and would come out as a plain Tab.
  if (code == kTabMakeCode && event.shift) return Key::ofScanCode(scan::kShiftTab);
  if (code == kPrintScreenMakeCode && event.enhanced && event.ctrl) {
    return Key::ofScanCode(scan::kCtrlPrintScreen);
  }
  // The grey keys give no character even with Num Lock on.
  if (event.character != 0 && !(event.enhanced && code >= scan::kHome && code <= scan::kDelete)) {
    return characterKey(event.character);
  }
  if (event.ctrl && code == 3) return Key::ofScanCode(scan::kCtrl2);  // the key of the zero byte
  for (const MakeCodeForms& forms : kMakeCodes) {
    if (forms.makeCode != code) continue;
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift.
    const int scanCode = event.alt     ? forms.alt
                         : event.ctrl  ? forms.ctrl
                         : event.shift ? forms.shift
                                       : forms.plain;
    return Key::ofScanCode(scanCode);
  }
  return std::nullopt;
}

std::optional<Key> KeyEventDecoder::take(const KeyEvent& event) {
  if (event.released) {
    const char32_t composed = event.makeCode == kAltMakeCode ? event.character : 0;
    // Only the last character given since Alt went down is compared, so a repeat of it on release
    // is dropped and a different one still becomes a key.
    const bool given = composed != 0 && composed == givenSinceAlt_;
    if (event.makeCode == kAltMakeCode) givenSinceAlt_ = 0;
    return composed != 0 && !given ? characterKey(composed) : std::nullopt;
  }
  if (event.makeCode == kAltMakeCode && !event.ctrlBreak) {
    givenSinceAlt_ = 0;
  } else if (event.character != 0) {
    // A press without a character leaves the remembered one in place.
    givenSinceAlt_ = event.character;
  }
  return pcKeyOf(event);
}

bool KeyEventSource::read(Timeout timeout) {
  std::vector<KeyEvent> events;
  const ReadStatus status = readKeyEvents(fd_, events, timeout);
  if (status == ReadStatus::kEnd) ended_ = true;
  if (status == ReadStatus::kDisplay && repaint_) repaint_();
  for (const KeyEvent& event : events) {
    if (const auto key = decoder_.take(event)) keys_.push_back(*key);
  }
  // True means that events came, even if none gave a key.
  return !events.empty();
}

std::optional<Key> KeyEventSource::nextKey(Timeout timeout) {
  // One deadline spans all the reads, so events without a key, such as Shift alone, do not prolong
  // the wait.
  const KeyDeadline deadline(clock_, timeout);
  while (keys_.empty() && !ended_) {
    read(deadline.left());
    // The queue is checked first, so a key that arrives just as the time runs out is still
    // returned.
    if (keys_.empty() && deadline.passed()) return std::nullopt;
  }
  // Reached with an empty queue only once the input has ended; keys queued before the end are
  // still handed out.
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyEventSource::discardTypedAhead() {
  discardTerminalInput(fd_);
  // The reads that follow, with no wait, drain what is left until no event comes; they still pass
  // through the decoder, so its Alt state stays current.
  keys_.clear();
  while (read(std::chrono::milliseconds(0))) keys_.clear();
}

void KeyEventSource::waitForInput(Timeout timeout) {
  if (!keys_.empty() || ended_) return;
  // A single read, which may return without a key; any key it finds stays queued for nextKey.
  read(timeout);
}

}  // namespace lbc
