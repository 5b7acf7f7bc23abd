// CellRenderer: turns the screen model into the cells of a console that is
// written cell by cell (one that does not act on VT sequences), at its
// window's top left. It keeps what the console shows and gives only the
// spans of cells that changed, the scrolls of the console's own content
// under cells the program has not written, the clear below the model, the
// notice of a window smaller than 80x25 and the cursor's place and shape.
// The same rules as TerminalRenderer's, so that both targets show the same
// screen: each cell the glyph of its byte in the PC character set and its
// PC colours (no blink: a console has none, and the attribute's bit 7 would
// brighten the background instead). It does no I/O itself: model in, cells out.
#pragma once

#include <algorithm>

#include "console/screen/screen.h"
#include "console/terminal/display_record.h"
#include "platform/terminal.h"

namespace lbc {

class CellRenderer {
 public:
  // Watches the model it renders, from before it is taken as found: its
  // reports keep the renderer's record of what the console shows.
  void watch(Screen& screen) { screen.addWatcher(record_); }

  // The cells that bring the console from what was last rendered to the
  // model now (the watched one, or a copy of it); the first render, and the
  // first after invalidate(), repaints everything (or, with cells the
  // program has not written, every written one).
  ConsoleCells render(const Screen& screen);

  // The console no longer shows what was rendered: the next render repaints.
  void invalidate() { fullRepaintDue_ = true; }

  // The window's size. Smaller than 80x25, only the rows and columns that
  // fit are drawn, above the notice on its last row; a change repaints.
  void setTerminalSize(int rows, int columns);

  // The end of the program: the cursor shown in the console's own shape at
  // the model's cursor (from past the end of a row: the start of the next
  // line). After the last frame, which hides the cursor.
  ConsoleCells restoreCells(const Screen& screen) const;
  // A way out by a signal or a stop: the cursor at the start of a fresh
  // line below the rows in use.
  ConsoleCells leaveCells(const Screen& screen) const;

 private:
  int visibleRows() const { return std::min(rows_, kScreenRows); }
  int visibleColumns() const { return std::min(columns_, kScreenColumns); }
  bool tooSmall() const { return rows_ < kScreenRows || columns_ < kScreenColumns; }
  bool fits(int row, int column) const;
  void replayScrolls(ConsoleCells& out);
  void clearBelowScreen(ConsoleCells& out);
  void drawChangedCells(ConsoleCells& out, const Screen& screen);
  void placeCursor(ConsoleCells& out, const Screen& screen);
  // The cursor shown at `row` (clamped to the window) and `column`, or at
  // the start of the line below it.
  ConsoleCells endCells(int row, int column, bool newLine) const;

  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  bool fullRepaintDue_ = true;
  bool firstRender_ = true;
  bool noticeShown_ = false;
  ConsoleCursorShape cursorShape_ = ConsoleCursorShape::kConsoles;  // the last one shown
  DisplayRecord record_;                                            // what the console shows
};

}  // namespace lbc
