// The screen model: 25 rows of 80 cells of a character byte and an attribute
// byte, the cursor (column 81 is "past the end of the row"), the current
// colours, and the rules by which text is written, wrapped and scrolled.
// Rows 1 to 24 are the text window; row 25 never scrolls.
//
// This model is the truth; a Display shows it on a terminal. It keeps nothing
// for a display: it tells whoever watches it each change as it is made (the
// cells written, the rows scrolled, the screen cleared), and each keeps its
// own record of what its display shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/failure.h"

namespace lbc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kWindowRows = 24;
inline constexpr int kPastEndColumn = 81;
inline constexpr int kVideoBytes = kScreenRows * kScreenColumns * 2;  // 4000

struct Cell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { kHidden, kUnderline, kBlock };

// foreground 16-31 blink; background 8-15 show as 0-7.
constexpr std::uint8_t attributeOf(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground >= 16 ? 0x80 : 0) + 16 * (background % 8) +
                                   foreground % 16);
}

// Whoever shows the model, told each change as the model makes it.
class ScreenWatcher {
 public:
  virtual ~ScreenWatcher() = default;
  // The program wrote the cell (perhaps with what it held already).
  virtual void cellWritten(int row, int column) = 0;
  // Rows 1 to `bottomRow` moved up by one; `bottomRow` was blanked.
  virtual void rowsScrolledUp(int bottomRow) = 0;
  // Every cell was blanked.
  virtual void screenCleared() = 0;
  // The model was taken for the terminal as it stands: what the display
  // shows there is its own until the program writes it.
  virtual void takenAsFound() = 0;
};

class Screen {
 public:
  using Cells = std::array<Cell, kScreenRows * kScreenColumns>;

  Screen();

  // -- state --------------------------------------------------------------
  const Cells& cells() const { return cells_; }
  Cell cell(int row, int column) const { return cells_[index(row, column)]; }
  void setCell(int row, int column, Cell cell);
  // Takes the terminal as it is: its content stays (watchers are told), the
  // cursor where the terminal's stood (from row 25 on, row 24, with rows 1
  // to 24 scrolled up).
  void takeTerminalAsFound(int row, int column);
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  std::uint8_t attribute() const { return attributeOf(foreground_, background_); }
  CursorShape cursorShape() const { return cursorShape_; }
  void setCursorShape(CursorShape shape) { cursorShape_ = shape; }

  // Called for the bell (control character 7).
  void setBellHandler(std::function<void()> bell) { bell_ = std::move(bell); }

  // `watcher` is told every change from now on; it outlives the model's
  // changes. A copy of the model is watched by nobody; a model assigned to
  // keeps its watchers, untold, so only one nobody watches is assigned to.
  void addWatcher(ScreenWatcher& watcher) { watchers_.list.push_back(&watcher); }

  // -- console operations ---------------------------------------------------
  // Both check their arguments before any change ("Illegal function call").
  void moveCursor(int row, int column, CallSite site = CallSite::current());
  void setColours(int foreground, std::optional<int> background = std::nullopt,
                  CallSite site = CallSite::current());

  void writeText(std::string_view text, bool keepWhole = true);
  void writeLine(std::string_view text, bool keepWhole = true);
  void lineEnd();
  void clearScreen();

  // -- building blocks for the line editor and the image loader -------------
  // A printable byte at the cursor: a line end first when past the end.
  void putCharacter(std::uint8_t code);
  // Places the cursor without checks; column 81 allowed.
  void placeCursor(int row, int column);
  // One byte of video memory: even offsets are characters, odd attributes.
  void setVideoByte(int offset, std::uint8_t value);
  void scrollWindowUp();
  // Rows 1 to `bottomRow` up by one; `bottomRow` becomes blank.
  void scrollUp(int bottomRow);

 private:
  static int index(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }
  void controlCharacter(std::uint8_t code);
  template <typename Report>
  void tellWatchers(Report report) {
    for (ScreenWatcher* watcher : watchers_.list) report(*watcher);
  }

  // Who watches is no part of the model's value.
  struct Watchers {
    Watchers() = default;
    Watchers(const Watchers& /*other*/) {}
    Watchers& operator=(const Watchers& /*other*/) { return *this; }
    std::vector<ScreenWatcher*> list;
  };

  Cells cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  CursorShape cursorShape_ = CursorShape::kHidden;
  std::function<void()> bell_;
  Watchers watchers_;
};

}  // namespace lbc
