// The console's ports on a real system: the terminal display (VT sequences
// or a console's cells), the keyboard
// of the terminal, keys from a redirected standard input, and standard
// output as a byte sink.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "console/keyboard/key_decoder.h"
#include "console/keyboard/keys.h"
#include "console/screen/display.h"
#include "console/terminal/cell_renderer.h"
#include "console/terminal/renderer.h"
#include "console/terminal/terminal_profile.h"
#include "console/terminal/window_title.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace lbc {

// The terminal's display, whichever way it is drawn: signals taken before
// each frame (a resize or a resume repaints), the bell, the window title,
// and the terminal given back at the end.
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(Terminal& terminal) : terminal_(terminal) {}
  void present(const Screen& screen) final;
  void bell() final { terminal_.write("\a"); }
  // The last frame, then the terminal's own cursor back at the model's cursor.
  virtual void release(const Screen& screen) = 0;
  // The last frame, then the terminal as at the end with its cursor at the
  // start of a fresh line below the rows in use: for a signal's way out or stop.
  virtual void leave(const Screen& screen) = 0;
  // Where showTitle goes; null (the default): the title is left alone.
  void setWindowTitle(std::shared_ptr<WindowTitle> title) { title_ = std::move(title); }
  void showTitle(std::string_view text) final {
    if (title_) title_->show(text);
  }

 protected:
  // Takes the terminal's size, when it tells one.
  void takeSize();
  virtual void setSize(int rows, int columns) = 0;
  // Shows the model, all of it after invalidate().
  virtual void show(const Screen& screen) = 0;
  virtual void invalidate() = 0;

  Terminal& terminal_;

 private:
  std::shared_ptr<WindowTitle> title_;
};

// A terminal that acts on VT sequences: the frames as TerminalRenderer's bytes.
class VtDisplay final : public TerminalDisplay {
 public:
  // The colours as `colours`, the keypad mode and the cursor's shapes as
  // `profile` says; a cursor colour where `cursorColourBack` gives it back.
  VtDisplay(Terminal& terminal, const TerminalProfile& profile, ColourTier colours,
            std::optional<std::string> cursorColourBack, GlyphSet glyphs = GlyphSet::kUtf8);
  void watch(Screen& screen) override { renderer_.watch(screen); }
  void release(const Screen& screen) override;
  void leave(const Screen& screen) override;
  void setCursorShapeToRestore(std::optional<int> parameter) {
    renderer_.setCursorShapeToRestore(parameter);
  }

 private:
  void setSize(int rows, int columns) override { renderer_.setTerminalSize(rows, columns); }
  void show(const Screen& screen) override { terminal_.write(renderer_.render(screen)); }
  void invalidate() override { renderer_.invalidate(); }

  TerminalRenderer renderer_;
};

// A console written cell by cell (Terminal::takesCells): CellRenderer's cells.
class CellDisplay final : public TerminalDisplay {
 public:
  explicit CellDisplay(Terminal& terminal);
  void watch(Screen& screen) override { renderer_.watch(screen); }
  void release(const Screen& screen) override;
  void leave(const Screen& screen) override;

 private:
  void setSize(int rows, int columns) override { renderer_.setTerminalSize(rows, columns); }
  void show(const Screen& screen) override { terminal_.showCells(renderer_.render(screen)); }
  void invalidate() override { renderer_.invalidate(); }

  CellRenderer renderer_;
};

// What a key source calls when its wait was cut short by a resize or a
// resume: the screen is shown again, then the wait goes on.
using RepaintHook = std::function<void()>;

// Keys typed on the terminal, decoded from the bytes it sends.
class TerminalKeySource final : public KeySource {
 public:
  // `clock` times the escape timeout (the system's clock but in tests);
  // `terminalKeys`: the running terminal's own sequences for the decoder.
  TerminalKeySource(int fd, RepaintHook repaint, Clock& clock = systemClock(),
                    std::vector<ExtraKeySequence> terminalKeys = {})
      : fd_(fd), repaint_(std::move(repaint)), clock_(clock), decoder_(std::move(terminalKeys)) {}
  std::optional<Key> nextKey(Timeout timeout) override;
  bool inputEnded() const override { return ended_; }
  bool redirected() const override { return false; }
  void discardTypedAhead() override;
  void waitForInput(Timeout timeout) override;
  // Bytes that came before the first read (keys typed before the start).
  void typedAhead(std::string_view bytes);

 private:
  void take(std::vector<Key> keys);

  int fd_;
  RepaintHook repaint_;
  Clock& clock_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  Clock::TimePoint lastByteTime_{};
  bool ended_ = false;
};

// A redirected standard input: each byte is the key of that character.
class RedirectedKeySource final : public KeySource {
 public:
  RedirectedKeySource(int fd, RepaintHook repaint) : fd_(fd), repaint_(std::move(repaint)) {}
  std::optional<Key> nextKey(Timeout timeout) override;
  bool inputEnded() const override { return ended_ && position_ >= bytes_.size(); }
  bool redirected() const override { return true; }
  void discardTypedAhead() override {}
  void waitForInput(Timeout timeout) override;

 private:
  int fd_;
  RepaintHook repaint_;
  std::string bytes_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

class FdByteSink final : public ByteSink {
 public:
  explicit FdByteSink(int fd) : fd_(fd) {}
  // A failed write (the reader of a pipe has gone) fails the program once;
  // later writes, the report's among them, go nowhere.
  void write(std::string_view bytes) override {
    if (failed_) return;
    if (!writeAll(fd_, bytes)) {
      failed_ = true;
      raiseFatalError(kDeviceFault);
    }
  }

 private:
  int fd_;
  bool failed_ = false;
};

}  // namespace lbc
