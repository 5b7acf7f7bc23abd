// Readers of the screen model for tests: the character bytes of a stretch
// of a row, of a whole row, and all video bytes in memory order.
#pragma once

#include <string>

#include "console/screen/screen.h"

namespace lbc::testing {

// The character bytes of `length` cells from `row`, `column` on.
inline std::string screenText(const Screen& screen, int row, int column, int length) {
  std::string cells;
  for (int c = column; c < column + length; ++c) {
    cells.push_back(static_cast<char>(screen.cell(row, c).character));
  }
  return cells;
}

// The character bytes of a whole row, blanks included.
inline std::string rowText(const Screen& screen, int row) {
  return screenText(screen, row, 1, kScreenColumns);
}

// The screen's 4000 video bytes in memory order: character, attribute, ...
inline std::string videoBytes(const Screen& screen) {
  std::string bytes;
  for (const Cell& cell : screen.cells()) {
    bytes += static_cast<char>(cell.character);
    bytes += static_cast<char>(cell.attribute);
  }
  return bytes;
}

}  // namespace lbc::testing
