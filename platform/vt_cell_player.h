// VtCellPlayer: plays the terminal bytes the program sends (UTF-8 text and
// the VT sequences of the renderer) onto a grid of console cells, as a
// terminal of the grid's size would show them. It stands in for a console
// that takes the bytes as plain text instead of acting on them (Wine's
// console, the console of Windows before virtual-terminal processing): the
// Windows console layer then writes the changed cells and places the cursor
// through the console's own calls. Pure: bytes in, cells out.
//
// Rules it keeps: xterm's behaviour for what it acts on (autowrap with the
// cursor held at the last column until the next character, scrolling inside
// the scroll region, an erase in the current colours); any other sequence
// and every query is taken whole and ignored, so no byte of one lands in a
// cell; a character cut off between two writes is completed by the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lbc {

// A console cell: a UTF-16 character and the console's attribute word, whose
// low byte is the PC's (foreground in bits 0-3, background in bits 4-7).
struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

class VtCellPlayer {
 public:
  // The grid as the console shows it now (rows * columns cells, row by row),
  // its cursor (0-based) and its attribute for the default colours.
  VtCellPlayer(int rows, int columns, std::vector<ConsoleCell> cells, int cursorRow,
               int cursorColumn, std::uint16_t defaultAttributes);

  void play(std::string_view bytes);

  // The console's content changed under the player (a resize): takes it as
  // found; colours, cursor shape and visibility stay as they were set.
  void retake(int rows, int columns, std::vector<ConsoleCell> cells, int cursorRow,
              int cursorColumn);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const ConsoleCell& cell(int row, int column) const { return cells_[index(row, column)]; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  // The last DECSCUSR parameter (0: the console's own shape); nullopt: never set.
  std::optional<int> cursorShape() const { return cursorShape_; }

  // The columns of a row changed since the last takeChanges, as [first, last].
  struct RowChange {
    int row = 0;
    int first = 0;
    int last = 0;
  };
  std::vector<RowChange> takeChanges();
  // The bells rung since the last call.
  int takeBells();

 private:
  enum class State { kGround, kEscape, kCharset, kCsi, kString, kStringEscape };

  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  void takeCodePoint(char32_t codePoint);
  void control(char32_t byte);
  void escapeFinal(char32_t byte);
  void csiFinal(char32_t byte);
  void selectGraphicRendition();
  void print(char32_t codePoint);
  void lineFeed();
  void scrollUp(int top, int bottom, int count);
  void scrollDown(int top, int bottom, int count);
  void eraseCells(int row, int first, int last);
  void touch(int row, int first, int last);
  void moveTo(int row, int column);
  int parameter(std::size_t i, int fallback) const;

  int rows_;
  int columns_;
  std::vector<ConsoleCell> cells_;
  std::vector<std::pair<int, int>> changed_;  // per row: first, last; first > last for none
  int cursorRow_;
  int cursorColumn_;
  bool wrapPending_ = false;
  std::uint16_t defaultAttributes_;
  std::uint16_t attributes_;
  bool cursorVisible_ = true;
  std::optional<int> cursorShape_;
  int scrollTop_ = 0;
  int scrollBottom_;  // inclusive
  bool lineDrawing_ = false;
  bool designatesShownSet_ = false;  // the escape in progress is ESC ( x
  struct Saved {
    int row = 0;
    int column = 0;
    std::uint16_t attributes = 0x07;
  } saved_;
  int bells_ = 0;

  State state_ = State::kGround;
  std::vector<int> parameters_;
  bool parameterStarted_ = false;
  char32_t privateMarker_ = 0;
  std::string intermediates_;
  // A UTF-8 character in progress.
  char32_t pendingCodePoint_ = 0;
  int pendingContinuations_ = 0;
};

}  // namespace lbc
