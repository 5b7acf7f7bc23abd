/*
 * Draws the screen model on a terminal, as a byte stream or as cells, and turns the input bytes of
 * a terminal or a redirected stream into keys. Pending signals are handled just before a frame is
 * shown, so a resize or resume takes effect in that same frame. The key sources report a display
 * event met while waiting through their repaint hook, which may be empty. Terminal bytes go
 * through the decoder into a queue, and nextKey takes from its front.
 */
#include "console/terminal/terminal_io.h"

#include "console/terminal/key_deadline.h"
#include "platform/signals.h"

namespace lbc {
namespace {

// The model for the last frame: the end's own sequence shows the cursor.
Screen withCursorHidden(const Screen& screen) {
  // The copy leaves the caller's model untouched, so release and leave can still read its real
  // cursor for their closing sequence.
  Screen hidden = screen;
  hidden.setCursorShape(CursorShape::kHidden);
  return hidden;
}

}  // namespace

void TerminalDisplay::takeSize() {
  if (const auto size = terminal_.windowSize()) setSize(size->rows, size->columns);
}

void TerminalDisplay::present(const Screen& screen) {
  const DisplaySignals events = handlePendingSignals();
  // Raw mode comes back before the size is read and the frame is drawn; invalidate then makes show
  // repaint everything, not just the changes.
  if (events.resumed) reapplyRawMode();
  if (events.resized || events.resumed) {
    takeSize();
    invalidate();
  }
  show(screen);
}

VtDisplay::VtDisplay(Terminal& terminal, const TerminalProfile& profile, ColourTier colours,
                     std::optional<std::string> cursorColourBack, GlyphSet glyphs)
    : TerminalDisplay(terminal), renderer_(colours, glyphs) {
  renderer_.setKeypadMode(profile.keypadOn, profile.keypadOff);
  renderer_.setCursorShapes(profile.cursorShapes);
  renderer_.setCursorColour(std::move(cursorColourBack));
  // Called here and not in the base constructor, because setSize is virtual and needs renderer_ to
  // exist.
  takeSize();
}

void VtDisplay::release(const Screen& screen) {
  terminal_.write(renderer_.render(withCursorHidden(screen)) + renderer_.restoreSequence(screen));
}

void VtDisplay::leave(const Screen& screen) {
  terminal_.write(renderer_.render(withCursorHidden(screen)) + renderer_.leaveSequence(screen));
  // After this the renderer's record of the display no longer holds, so a later present draws the
  // whole frame.
  renderer_.invalidate();
}

CellDisplay::CellDisplay(Terminal& terminal) : TerminalDisplay(terminal) { takeSize(); }

void CellDisplay::release(const Screen& screen) {
  terminal_.showCells(renderer_.render(withCursorHidden(screen)));
  terminal_.showCells(renderer_.restoreCells(screen));
}

void CellDisplay::leave(const Screen& screen) {
  terminal_.showCells(renderer_.render(withCursorHidden(screen)));
  terminal_.showCells(renderer_.leaveCells(screen));
  renderer_.invalidate();
}

void TerminalKeySource::typedAhead(std::string_view bytes) {
  if (bytes.empty()) return;
  lastByteTime_ = clock_.now();
  take(decoder_.feed(bytes));
}

void TerminalKeySource::take(std::vector<Key> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

// An empty result means that the timeout passed or the input ended; queued keys are given out even
// after the end.
std::optional<Key> TerminalKeySource::nextKey(Timeout timeout) {
  const KeyDeadline deadline(clock_, timeout);
  while (keys_.empty() && !ended_) {
    Timeout wait = deadline.left();
    if (decoder_.pending()) {
      // A sequence begun waits at most the escape timeout for its rest.
      const auto sequenceDeadline = lastByteTime_ + KeyDecoder::kEscapeTimeout;
      if (clock_.now() >= sequenceDeadline) {
        take(decoder_.timeout());
        continue;
      }
      // An empty wait has no limit. With 500 ms left for the caller but 20 ms for the sequence,
      // the read waits 20 ms.
      if (!wait || *wait > deadline.until(sequenceDeadline)) {
        wait = deadline.until(sequenceDeadline);
      }
    }
    std::string bytes;
    const ReadStatus status = readWithTimeout(fd_, bytes, wait);
    if (status == ReadStatus::kBytes) {
      lastByteTime_ = clock_.now();
      take(decoder_.feed(bytes));
    } else if (status == ReadStatus::kEnd) {
      // No more bytes can complete a begun sequence, so it is resolved into keys before the loop
      // stops.
      take(decoder_.timeout());
      ended_ = true;
    } else if (status == ReadStatus::kDisplay && repaint_) {
      repaint_();
    }
    // Tested after the read, so a zero timeout still picks up bytes already there.
    if (keys_.empty() && deadline.passed()) return std::nullopt;
  }
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeySource::discardTypedAhead() {
  discardTerminalInput(fd_);
  keys_.clear();
  std::string bytes;
  for (ReadStatus status = ReadStatus::kBytes;
       status == ReadStatus::kBytes || status == ReadStatus::kDisplay;) {
    status = readWithTimeout(fd_, bytes, std::chrono::milliseconds(0));
    if (status == ReadStatus::kDisplay && repaint_) repaint_();
    bytes.clear();
  }
  // Last, because a sequence half read before the discard would otherwise join the next key typed.
  decoder_.discardPending();
}

void TerminalKeySource::waitForInput(Timeout timeout) {
  if (!keys_.empty() || ended_) return;
  if (decoder_.pending()) {
    // A lone Esc becomes a key once the escape timeout has passed, with no
    // further byte: the wait must end then for the next poll to take it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(lastByteTime_ + KeyDecoder::kEscapeTimeout - clock_.now(),
                 Clock::TimePoint::duration::zero()));
    // Rounding up keeps the wait from ending just before the escape timeout: 12.3 ms left becomes
    // 13.
    if (!timeout || *timeout > left) timeout = left;
  }
  if (waitReadable(fd_, timeout) == ReadStatus::kDisplay && repaint_) repaint_();
}

std::optional<Key> RedirectedKeySource::nextKey(Timeout timeout) {
  // Reads only once the buffer is used up: after "ab", the third call drops both bytes and reads
  // again.
  if (position_ >= bytes_.size() && !ended_) {
    bytes_.erase(0, position_);
    position_ = 0;
    ReadStatus status = readWithTimeout(fd_, bytes_, timeout);
    while (status == ReadStatus::kDisplay) {
      if (repaint_) repaint_();
      status = readWithTimeout(fd_, bytes_, timeout);
    }
    if (status == ReadStatus::kEnd) ended_ = true;
  }
  if (position_ >= bytes_.size()) return std::nullopt;
  // The cast keeps bytes above 127 positive, so 0xE9 gives 233 even where char is signed.
  return Key::ofCharacter(static_cast<std::uint8_t>(bytes_[position_++]));
}

void RedirectedKeySource::waitForInput(Timeout timeout) {
  if (position_ < bytes_.size() || ended_) return;
  if (waitReadable(fd_, timeout) == ReadStatus::kDisplay && repaint_) repaint_();
}

}  // namespace lbc
