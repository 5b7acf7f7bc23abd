// The screen model: 25 rows of 80 cells of a character byte and an attribute
// byte, the cursor (column 81 is "past the end of the row"), the current
// colours, and the rules by which text is written, wrapped and scrolled.
// Rows 1 to 24 are the text window; row 25 never scrolls.
//
// This model is the truth; a Display shows it on a terminal.
#pragma once

#include <array>
#include <bitset>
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

class Screen {
 public:
  using Cells = std::array<Cell, kScreenRows * kScreenColumns>;

  Screen();

  // -- state --------------------------------------------------------------
  const Cells& cells() const { return cells_; }
  Cell cell(int row, int column) const { return cells_[index(row, column)]; }
  void setCell(int row, int column, Cell cell) {
    cells_[index(row, column)] = cell;
    unwritten_.reset(static_cast<std::size_t>(index(row, column)));
  }
  // Cells the program has not written since it took the terminal as found:
  // what they show is the terminal's own, unknown here.
  bool written(std::size_t cellIndex) const { return !unwritten_.test(cellIndex); }
  bool anyUnwritten() const { return unwritten_.any(); }
  // The bottom row of every scroll made while some cell was unwritten, in
  // order: a display shows those scrolls on the terminal too.
  const std::vector<int>& scrollsOverUnwritten() const { return scrollLog_; }
  // Takes the terminal as it is: no cell known, the cursor where the
  // terminal's stood (from row 25 on, row 24, with rows 1 to 24 scrolled up).
  void takeTerminalAsFound(int row, int column);
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  std::uint8_t attribute() const { return attributeOf(foreground_, background_); }
  CursorShape cursorShape() const { return cursorShape_; }
  // Counts clearScreen calls, so a display knows to clear below the model too.
  std::uint32_t clearCount() const { return clearCount_; }
  void setCursorShape(CursorShape shape) { cursorShape_ = shape; }

  // Called for the bell (control character 7).
  void setBellHandler(std::function<void()> bell) { bell_ = std::move(bell); }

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

  Cells cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  CursorShape cursorShape_ = CursorShape::kHidden;
  std::uint32_t clearCount_ = 0;
  std::bitset<kScreenRows * kScreenColumns> unwritten_;
  std::vector<int> scrollLog_;
  std::function<void()> bell_;
};

}  // namespace lbc
