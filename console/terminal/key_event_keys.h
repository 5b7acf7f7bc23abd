// Keys from a keyboard that reports key events (the Windows console): each
// event already carries the PC make code and the typed character, so the PC
// key is looked up in one table of make codes instead of being decoded from
// terminal bytes. pcKeyOf and KeyEventDecoder are pure; KeyEventSource is
// the KeySource over them.
#pragma once

#include <deque>
#include <optional>

#include "console/keyboard/keys.h"
#include "console/terminal/terminal_io.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace lbc {

// The key the PC gives for one key event; nullopt for a key that gives none
// (a Shift, Ctrl or Alt key alone, Caps Lock and the like).
std::optional<Key> pcKeyOf(const KeyEvent& event);

// The keys of a run of key events: pcKeyOf of each key pressed, and the
// character that the Alt key's release carries where the console composed
// one (Alt+Numpad, a pasted character that is not on the keyboard layout),
// unless a key pressed since the Alt key went down gave that character
// already. Every other release gives nothing.
class KeyEventDecoder {
 public:
  std::optional<Key> take(const KeyEvent& event);

 private:
  char32_t givenSinceAlt_ = 0;
};

class KeyEventSource final : public KeySource {
 public:
  KeyEventSource(int fd, RepaintHook repaint, Clock& clock = systemClock())
      : fd_(fd), repaint_(std::move(repaint)), clock_(clock) {}
  std::optional<Key> nextKey(Timeout timeout) override;
  bool inputEnded() const override { return ended_; }
  bool redirected() const override { return false; }
  void discardTypedAhead() override;
  void waitForInput(Timeout timeout) override;

 private:
  // Reads what has come, waiting at most `timeout`; false when nothing did.
  bool read(Timeout timeout);

  int fd_;
  RepaintHook repaint_;
  Clock& clock_;
  KeyEventDecoder decoder_;
  std::deque<Key> keys_;
  bool ended_ = false;
};

}  // namespace lbc
