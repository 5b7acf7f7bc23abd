// RandomChanges: random changes of the screen model of the kinds a form
// sees, for the renderers' frame-after-frame tests, and which cells they
// have written since the terminal was taken as found, kept apart from the
// model and its watchers.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>

#include "console/screen/screen.h"

namespace lbc::testing {

// A few changes of the kinds a form sees: runs of text in a few colours
// (often up to column 80 or on row 25, often over cells that keep their
// content), the cursor moved or shown in another shape, now and then a clear.
class RandomChanges {
 public:
  RandomChanges(unsigned seed, bool clears) : random_(seed), clears_(clears) {}

  void apply(Screen& model) {
    const int edits = pick(1, 6);
    for (int edit = 0; edit < edits; ++edit) {
      const int kind = pick(0, 19);
      if (kind < 14) {
        writeRun(model);
      } else if (kind < 16) {
        model.placeCursor(pick(1, kScreenRows), pick(1, kPastEndColumn));
      } else if (kind < 18) {
        model.setCursorShape(static_cast<CursorShape>(pick(0, 2)));
      } else if (clears_ && pick(0, 3) == 0) {
        model.setColours(pick(0, 31), pick(0, 7));
        model.clearScreen();
        unwritten_.reset();
      }
    }
  }

  // The model taken for a terminal whose own content stays (the cursor on
  // rows 1 to 24, so nothing scrolls).
  void takeTerminalAsFound(Screen& model, int row, int column) {
    model.takeTerminalAsFound(row, column);
    unwritten_.set();
  }
  // The text window scrolled: the rows' written cells move up with them,
  // and the blanked row 24 is written.
  void scrollWindowUp(Screen& model) {
    model.scrollWindowUp();
    for (int row = 1; row <= kWindowRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        unwritten_[indexOf(row, column)] =
            row < kWindowRows && unwritten_.test(indexOf(row + 1, column));
      }
    }
  }
  bool written(std::size_t cell) const { return !unwritten_.test(cell); }
  bool anyUnwritten() const { return unwritten_.any(); }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  static std::size_t indexOf(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
  }

  void writeRun(Screen& model) {
    static constexpr std::uint8_t kCharacters[] = {' ',  ' ',  '.',  '0',  '1',  '2',  'A',
                                                   0xC4, 0xB3, 0xC9, 0x01, 0x82, 0xFF, 0x1B};
    static constexpr std::uint8_t kAttributes[] = {0x07, 0x07, 0x1E, 0x20, 0x9C, 0x70};
    const int row = pick(0, 3) == 0 ? kScreenRows : pick(1, kScreenRows);
    const int length = pick(1, 12);
    const int column =
        pick(0, 3) == 0 ? kScreenColumns + 1 - length : pick(1, kScreenColumns + 1 - length);
    std::uint8_t attribute = kAttributes[pick(0, static_cast<int>(std::size(kAttributes)) - 1)];
    for (int i = 0; i < length; ++i) {
      if (pick(0, 3) == 0) {
        attribute = pick(0, 9) == 0
                        ? static_cast<std::uint8_t>(pick(0, 255))
                        : kAttributes[pick(0, static_cast<int>(std::size(kAttributes)) - 1)];
      }
      const Cell old = model.cell(row, column + i);
      const std::uint8_t character =
          pick(0, 9) == 0 ? static_cast<std::uint8_t>(pick(0, 255))
                          : kCharacters[pick(0, static_cast<int>(std::size(kCharacters)) - 1)];
      // A fifth of the cells are left alone, unwritten if they were; a
      // fifth are written again as they are.
      const int choice = pick(0, 4);
      if (choice == 0) continue;
      model.setCell(row, column + i, choice == 1 ? old : Cell{character, attribute});
      unwritten_.reset(indexOf(row, column + i));
    }
  }

  std::mt19937 random_;
  bool clears_;
  std::bitset<kScreenRows * kScreenColumns> unwritten_;
};

}  // namespace lbc::testing
