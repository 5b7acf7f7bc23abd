/*
 * Keeps cells, cursor and colours in step with the text written to them. writeText sends bytes
 * from 32 up to putCharacter and the rest to controlCharacter. Wrapping is put off: a character in
 * column 80 leaves the cursor at 81, and the row ends only when another character comes. A change
 * to the cells is made before the watchers are told, so one that reads the model then sees the new
 * content.
 */
#include "console/screen/screen.h"

#include <algorithm>

namespace lbc {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::setCell(int row, int column, Cell cell) {
  cells_[index(row, column)] = cell;
  tellWatchers([=](ScreenWatcher& watcher) { watcher.cellWritten(row, column); });
}

void Screen::moveCursor(int row, int column, CallSite site) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    raiseFatalError(kIllegalFunctionCall, site);
  }
  placeCursor(row, column);
}

void Screen::setColours(int foreground, std::optional<int> background, CallSite site) {
  if (foreground < 0 || foreground > 31) raiseFatalError(kIllegalFunctionCall, site);
  if (background && (*background < 0 || *background > 15)) {
    raiseFatalError(kIllegalFunctionCall, site);
  }
  foreground_ = foreground;
  if (background) background_ = *background;
}

void Screen::placeCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Screen::writeText(std::string_view text, bool keepWhole) {
  // From column 75 six cells are left (81 - 75), so a text of seven bytes starts on the next row.
  // Control bytes count towards the length. At column 1 a new row would gain nothing, so a longer
  // text simply wraps.
  if (keepWhole && cursorColumn_ != 1 && !text.empty() &&
      static_cast<int>(text.size()) > kPastEndColumn - cursorColumn_) {
    lineEnd();
  }
  for (char byte : text) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code >= 32) {
      putCharacter(code);
    } else {
      controlCharacter(code);
    }
  }
}

void Screen::writeLine(std::string_view text, bool keepWhole) {
  writeText(text, keepWhole);
  lineEnd();
}

void Screen::putCharacter(std::uint8_t code) {
  if (cursorColumn_ >= kPastEndColumn) lineEnd();
  setCell(cursorRow_, cursorColumn_, Cell{code, attribute()});
  ++cursorColumn_;
}

void Screen::lineEnd() {
  if (cursorRow_ < kWindowRows) {
    placeCursor(cursorRow_ + 1, 1);
    return;
  }
  // From row 24 or row 25 the window scrolls and the cursor lands on row 24.
  scrollWindowUp();
  placeCursor(kWindowRows, 1);
}

void Screen::scrollWindowUp() { scrollUp(kWindowRows); }

void Screen::scrollUp(int bottomRow) {
  const auto rowStart = [this](int row) { return cells_.begin() + index(row, 1); };
  // The ranges overlap, which a forward copy allows because the target starts before the source.
  // With bottomRow 25, rowStart(26) is the end of the array.
  std::copy(rowStart(2), rowStart(bottomRow + 1), rowStart(1));
  std::fill(rowStart(bottomRow), rowStart(bottomRow + 1), Cell{0x20, attribute()});
  tellWatchers([=](ScreenWatcher& watcher) { watcher.rowsScrolledUp(bottomRow); });
}

void Screen::takeTerminalAsFound(int row, int column) {
  // Told before any scroll, so that a scroll from row 25 applies to the content taken over.
  tellWatchers([](ScreenWatcher& watcher) { watcher.takenAsFound(); });
  placeCursor(std::clamp(row, 1, kWindowRows), std::clamp(column, 1, kScreenColumns));
  if (row > kWindowRows) scrollWindowUp();
}

void Screen::clearScreen() {
  cells_.fill(Cell{0x20, attribute()});
  placeCursor(1, 1);
  tellWatchers([](ScreenWatcher& watcher) { watcher.screenCleared(); });
}

void Screen::setVideoByte(int offset, std::uint8_t value) {
  if (offset < 0 || offset >= kVideoBytes) return;
  // Offset 163 is the attribute of cell 81, reported as row 2, column 2.
  Cell& target = cells_[static_cast<std::size_t>(offset / 2)];
  (offset % 2 == 0 ? target.character : target.attribute) = value;
  const int cell = offset / 2;
  tellWatchers([=](ScreenWatcher& watcher) {
    watcher.cellWritten(cell / kScreenColumns + 1, cell % kScreenColumns + 1);
  });
}

void Screen::controlCharacter(std::uint8_t code) {
  const int row = cursorRow_;
  // Past the end counts as column 80, so code 29 moves from 81 to 79.
  const int column = std::min(cursorColumn_, kScreenColumns);
  switch (code) {
    case 7:
      if (bell_) bell_();
      break;
    case 9:
      // At least one blank, then on to the next tab stop (9, 17, ... 73) or past the end.
      do {
        // From column 81 the first blank wraps, and the blanks run on to column 9 of the new row.
        putCharacter(0x20);
      } while (cursorColumn_ != kPastEndColumn &&
               !(cursorColumn_ <= 73 && (cursorColumn_ - 1) % 8 == 0));
      break;
    case 10:
    case 13:
      lineEnd();
      break;
    case 11:
      placeCursor(1, 1);
      break;
    case 12:
      // Row 25 keeps its content here, unlike in clearScreen.
      for (int r = 1; r <= kWindowRows; ++r) {
        for (int c = 1; c <= kScreenColumns; ++c) setCell(r, c, Cell{0x20, attribute()});
      }
      placeCursor(1, 1);
      break;
    case 28:
      if (column < kScreenColumns) {
        placeCursor(row, column + 1);
      } else if (row <= 23) {
        placeCursor(row + 1, 1);
      }
      break;
    case 29:
      if (column > 1) {
        placeCursor(row, column - 1);
      } else if (row >= 2 && row <= kWindowRows) {
        placeCursor(row - 1, kScreenColumns);
      }
      break;
    case 30:
      // The column is passed on unclamped, so a cursor past the end stays at 81.
      if (row >= 2 && row <= kWindowRows) placeCursor(row - 1, cursorColumn_);
      break;
    case 31:
      if (row <= 23) placeCursor(row + 1, cursorColumn_);
      break;
    default:
      putCharacter(code);  // 0-6, 8, 14-27 show their glyphs
      break;
  }
}

}  // namespace lbc
