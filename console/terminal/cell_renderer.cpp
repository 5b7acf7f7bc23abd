// The cell renderer: the screen model as the cells of a console.
#include "console/terminal/cell_renderer.h"

#include <algorithm>

#include "console/screen/pc_charset.h"
#include "console/terminal/renderer.h"

namespace lbc {
namespace {

ConsoleCell consoleCellOf(Cell cell) {
  return {static_cast<char16_t>(pcGlyph(cell.character)),
          static_cast<std::uint8_t>(cell.attribute & 0x7F)};
}

ConsoleCursorShape consoleShapeOf(CursorShape shape) {
  return shape == CursorShape::kBlock ? ConsoleCursorShape::kBlock : ConsoleCursorShape::kUnderline;
}

}  // namespace

ConsoleCells CellRenderer::render(const Screen& screen) {
  ConsoleCells out;
  if (fullRepaintDue_ && firstRender_ && record_.anyUnwritten()) {
    // The console keeps what it shows where the program has not written.
    record_.forgetShown();
    replayScrolls(out);
  } else if (fullRepaintDue_) {
    out.clearFrom = 1;
    record_.repainted();
    noticeShown_ = false;
  } else {
    replayScrolls(out);
  }
  fullRepaintDue_ = false;
  firstRender_ = false;
  if (record_.takeClear()) clearBelowScreen(out);
  drawChangedCells(out, screen);
  if (tooSmall() && !noticeShown_) {
    ConsoleSpan notice{{visibleRows(), 1}, {}, true};
    const auto room = static_cast<std::size_t>(std::max(visibleColumns() - 1, 0));
    for (const char c : kSizeNotice.substr(0, std::min(room, kSizeNotice.size()))) {
      notice.cells.push_back({static_cast<char16_t>(c)});
    }
    out.spans.push_back(std::move(notice));
    noticeShown_ = true;
  }
  placeCursor(out, screen);
  return out;
}

void CellRenderer::setTerminalSize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  invalidate();
}

// The last row of a small window holds the notice.
bool CellRenderer::fits(int row, int column) const {
  return column <= visibleColumns() && (tooSmall() ? row < visibleRows() : row <= visibleRows());
}

// The model scrolled rows that hold the console's own content: the console
// scrolls them too.
void CellRenderer::replayScrolls(ConsoleCells& out) {
  for (const int bottom : record_.takeScrolls()) {
    out.scrolls.push_back(bottom);
    record_.scrollShown(bottom);
  }
}

// The rows below the model, in the console's own colours: they are not part
// of the form. A window of 25 rows or fewer has its last row cleared instead,
// row 25 or the notice's.
void CellRenderer::clearBelowScreen(ConsoleCells& out) {
  const int from = std::min(kScreenRows + 1, rows_);
  out.clearFrom = std::min(out.clearFrom.value_or(from), from);
  record_.forgetShownRow(kScreenRows);
  noticeShown_ = false;
}

// Each run of changed cells on a row is one span; a cell the program has
// not written is the console's own and stays as it is.
void CellRenderer::drawChangedCells(ConsoleCells& out, const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    ConsoleSpan* span = nullptr;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
      const Cell cell = screen.cells()[i];
      if (!record_.written(i) || !fits(row, column) || record_.shows(i, cell)) {
        span = nullptr;
        continue;
      }
      if (!span) span = &out.spans.emplace_back(ConsoleSpan{{row, column}, {}, false});
      span->cells.push_back(consoleCellOf(cell));
      record_.sent(i, cell);
    }
  }
}

// A hidden cursor stands where the drawing ended, as a terminal's does after
// the cells the VT renderer sends; with nothing drawn it stays where it is.
void CellRenderer::placeCursor(ConsoleCells& out, const Screen& screen) {
  const int column = std::min(screen.cursorColumn(), kScreenColumns);
  out.cursorVisible =
      screen.cursorShape() != CursorShape::kHidden && fits(screen.cursorRow(), column);
  if (out.cursorVisible) {
    out.cursorPlace = WindowPlace{screen.cursorRow(), column};
    cursorShape_ = consoleShapeOf(screen.cursorShape());
  } else if (!out.spans.empty()) {
    const ConsoleSpan& last = out.spans.back();
    const int end = last.start.column + static_cast<int>(last.cells.size());
    out.cursorPlace = WindowPlace{last.start.row, std::min(end, columns_)};
  }
  out.cursorShape = cursorShape_;
}

ConsoleCells CellRenderer::endCells(int row, int column, bool newLine) const {
  ConsoleCells out;
  row = std::min(row, rows_);
  if (newLine && row == rows_) {
    out.scrolls.push_back(rows_);  // a new line from the window's last row
  } else if (newLine) {
    ++row;
  }
  out.cursorPlace = WindowPlace{row, newLine ? 1 : std::min(column, columns_)};
  out.cursorVisible = true;
  return out;
}

ConsoleCells CellRenderer::restoreCells(const Screen& screen) const {
  return endCells(screen.cursorRow(), std::min(screen.cursorColumn(), kScreenColumns),
                  screen.cursorColumn() > kScreenColumns);
}

ConsoleCells CellRenderer::leaveCells(const Screen& screen) const {
  return endCells(lastUsedRow(screen), 1, true);
}

}  // namespace lbc
