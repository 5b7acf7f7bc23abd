// DisplayRecord: what a renderer knows of what its display shows, kept from
// the screen model's reports as libvterm's clients keep theirs: the cells it
// sent there (where it still knows them), the cells the program has not
// written since the display was taken as found (the display's own content
// shows there), and the scrolls of that content and the clear that the model
// made since the renderer last took them. The model keeps none of it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <utility>
#include <vector>

#include "console/screen/screen.h"

namespace lbc {

class DisplayRecord final : public ScreenWatcher {
 public:
  // -- the model's reports ------------------------------------------------
  void cellWritten(int row, int column) override;
  void rowsScrolledUp(int bottomRow) override;
  void screenCleared() override;
  void takenAsFound() override;

  // -- what the program wrote -----------------------------------------------
  bool written(std::size_t cell) const { return !unwritten_.test(cell); }
  bool anyUnwritten() const { return unwritten_.any(); }
  // The bottom row of each scroll the model made over cells it had not
  // written, in order: the display scrolls its own content too.
  std::vector<int> takeScrolls() { return std::exchange(scrolls_, {}); }
  // Whether the model was cleared: the display clears below it too.
  bool takeClear() { return std::exchange(cleared_, false); }

  // -- what the display shows -----------------------------------------------
  bool shows(std::size_t cell, Cell content) const {
    return shownKnown_.test(cell) && shown_[cell] == content;
  }
  void sent(std::size_t cell, Cell content) {
    shown_[cell] = content;
    shownKnown_.set(cell);
  }
  // The display no longer shows what was sent, everywhere or on one row.
  void forgetShown() { shownKnown_.reset(); }
  // The display was cleared to be drawn whole: nothing sent shows, and the
  // scrolls and the clear told before are in the drawing.
  void repainted();
  void forgetShownRow(int row);
  // The display scrolled rows 1 to `bottomRow` up by one: what they show
  // moves with them, and the bottom row's is not known.
  void scrollShown(int bottomRow);

 private:
  using CellFlags = std::bitset<kScreenRows * kScreenColumns>;

  CellFlags unwritten_;
  std::vector<int> scrolls_;
  bool cleared_ = false;
  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  CellFlags shownKnown_;
};

}  // namespace lbc
