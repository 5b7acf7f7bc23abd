// A renderer's record of its display, kept from the model's reports.
#include "console/terminal/display_record.h"

namespace lbc {
namespace {

// Rows and columns count from 1: with 80 columns, row 2 column 1 is index 80.
std::size_t indexOf(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
}

}  // namespace

void DisplayRecord::cellWritten(int row, int column) { unwritten_.reset(indexOf(row, column)); }

void DisplayRecord::rowsScrolledUp(int bottomRow) {
  // With every cell written, the scroll needs no replay: moved cells simply differ from shown_ and
  // are redrawn.
  if (unwritten_.none()) return;
  scrolls_.push_back(bottomRow);
  // Ascending order reads each flag from the row below before it is overwritten.
  for (std::size_t i = 0; i < indexOf(bottomRow, 1); ++i) {
    unwritten_[i] = unwritten_[i + kScreenColumns];
  }
  // The row scrolled in belongs to the model, so it counts as written.
  for (int column = 1; column <= kScreenColumns; ++column) {
    unwritten_.reset(indexOf(bottomRow, column));
  }
}

void DisplayRecord::screenCleared() {
  // Pending scrolls stay queued.
  unwritten_.reset();
  cleared_ = true;
}

void DisplayRecord::takenAsFound() {
  unwritten_.set();
  scrolls_.clear();
  cleared_ = false;
}

void DisplayRecord::repainted() {
  // unwritten_ is left alone.
  forgetShown();
  scrolls_.clear();
  cleared_ = false;
}

void DisplayRecord::forgetShownRow(int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    shownKnown_.reset(indexOf(row, column));
  }
}

void DisplayRecord::scrollShown(int bottomRow) {
  for (std::size_t i = 0; i < indexOf(bottomRow, 1); ++i) {
    shown_[i] = shown_[i + kScreenColumns];
    shownKnown_[i] = shownKnown_[i + kScreenColumns];
  }
  // Unknown cells never match in shows(), so written ones there are sent again.
  forgetShownRow(bottomRow);
}

}  // namespace lbc
