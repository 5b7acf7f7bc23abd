// The terminal renderer: the screen model as bytes for a UTF-8 terminal.
//
// Every sequence it sends (CSI is ESC [):
//   CSI 0 m                   default colours, no blink (first in a full repaint,
//                             before clearing below the model, and in the restore)
//   CSI Ps;...;Ps m           colours and blink, only the parts that change:
//                               5 / 25      blink on / off
//                               30-37       foreground, PC colours 0-7
//                               90-97       foreground, PC colours 8-15
//                               40-47       background, PC colours 0-7
//                               38;2;r;g;b  foreground, 24-bit (true-colour mode)
//                               48;2;r;g;b  background, 24-bit (true-colour mode)
//   CSI H                     cursor home (full repaint)
//   CSI 2 J                   erase the whole terminal screen (full repaint)
//   CSI row;column H          cursor to a cell, only before a cell that does not
//                             follow the one just written, and to show the cursor
//   CSI 26;1H  CSI J          erase the terminal's rows below the model after a clear
//   CSI ? 25 l / CSI ? 25 h   hide / show the cursor
//   CSI 4 SP q / CSI 2 SP q   underline / block cursor
//   CSI Ps SP q               the terminal's own cursor shape as it answered at
//                             the start, else its default (0) (restore only)
//   CSI 1;b r  CSI b;1H  LF  CSI r
//                             rows 1 to b scrolled up in a scroll region, while
//                             the terminal shows content the program has not
//                             written (taken as found at the start)
//   ESC ( 0 / ESC ( B         the DEC line-drawing set / ASCII, for box drawing
//                             on a terminal that does not take UTF-8 (ESC ( B also
//                             first in the end sequences there)
//   CR LF                     restore only: the cursor past the end of a row goes
//                             on at the start of the next line; and after a
//                             signal or for a stop, below the last row in use
// A terminal smaller than 80x25 gets the cells that fit and, on its last row,
// a notice in plain ASCII that asks for 80x25.
// Cell bytes are never sent as they are: each goes out as the UTF-8 of its
// code page 437 glyph, or, on a terminal that does not take UTF-8, as its
// ASCII or DEC line-drawing stand-in (no byte above 127 is sent then), so
// no byte of the model can act as a control. There is
// no bold and no alternate screen.
#include "console/terminal/renderer.h"

#include <algorithm>

#include "console/screen/pc_charset.h"

namespace lbc {
namespace {

constexpr std::string_view kCsi = "\x1b[";

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

void appendParameter(std::string& params, std::string_view parameter) {
  if (!params.empty()) params += ';';
  params += parameter;
}

std::string rgbParameter(int selector, Rgb colour) {
  return std::to_string(selector) + ";2;" + std::to_string(colour.red) + ';' +
         std::to_string(colour.green) + ';' + std::to_string(colour.blue);
}

// The lowest row that shows something (a glyph or a coloured background),
// or the cursor's row when that is lower.
int lastUsedRow(const Screen& screen) {
  for (int row = kScreenRows; row > screen.cursorRow(); --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = screen.cell(row, column);
      const bool blank = cell.character == 0x20 || cell.character == 0 || cell.character == 0xFF;
      if (!blank || (cell.attribute & 0x70) != 0) return row;
    }
  }
  return screen.cursorRow();
}

}  // namespace

std::string TerminalRenderer::render(const Screen& screen) {
  std::string out;
  if (fullRepaintDue_ && firstRender_ && screen.anyUnwritten()) {
    // The terminal keeps what it shows where the program has not written.
    takeOver(out);
    clearCount_ = screen.clearCount();
    replayScrolls(out, screen);
  } else if (fullRepaintDue_) {
    repaintFrom(out);
    clearCount_ = screen.clearCount();
    scrollsShown_ = screen.scrollsOverUnwritten().size();
  } else if (screen.scrollsOverUnwritten().size() != scrollsShown_) {
    replayScrolls(out, screen);
  }
  firstRender_ = false;
  if (screen.clearCount() != clearCount_) {
    clearBelowScreen(out);
    clearCount_ = screen.clearCount();
  }
  // Hidden before drawing, so it does not travel over the cells being drawn.
  if (screen.cursorShape() == CursorShape::kHidden && cursorVisible_ != false) {
    out += kCsi;
    out += "?25l";
    cursorVisible_ = false;
  }
  drawChangedCells(out, screen);
  if (tooSmall() && !noticeShown_) drawSizeNotice(out);
  showCursor(out, screen);
  return out;
}

void TerminalRenderer::invalidate() {
  fullRepaintDue_ = true;
  lineDrawingOn_.reset();
}

void TerminalRenderer::appendGlyph(std::string& out, std::uint8_t code) {
  if (glyphs_ == GlyphSet::kUtf8) {
    appendPcGlyph(out, code);
    return;
  }
  const StandIn standIn = standInFor(code, glyphs_);
  if (lineDrawingOn_ != standIn.lineDrawing) {
    out += standIn.lineDrawing ? "\x1b(0" : "\x1b(B";
    lineDrawingOn_ = standIn.lineDrawing;
  }
  out += standIn.character;
}

void TerminalRenderer::setTerminalSize(int rows, int columns) {
  rows = std::min(rows, kScreenRows);
  columns = std::min(columns, kScreenColumns);
  if (rows == visibleRows_ && columns == visibleColumns_) return;
  visibleRows_ = rows;
  visibleColumns_ = columns;
  invalidate();
}

// The last row of a small terminal holds the notice.
bool TerminalRenderer::fits(int row, int column) const {
  return column <= visibleColumns_ && (tooSmall() ? row < visibleRows_ : row <= visibleRows_);
}

void TerminalRenderer::drawSizeNotice(std::string& out) {
  constexpr std::string_view kNotice = "Make the window 80x25 for logbook-convert";
  resetPen(out);
  moveTo(out, visibleRows_, 1);
  // Never into the last column of the last row, so that nothing scrolls.
  const auto room = static_cast<std::size_t>(std::max(visibleColumns_ - 1, 0));
  out += kNotice.substr(0, std::min(room, kNotice.size()));
  terminalCursor_.reset();
  noticeShown_ = true;
}

void TerminalRenderer::takeOver(std::string& out) {
  out += kCsi;
  out += "0m";
  pen_ = Pen{};
  terminalCursor_.reset();
  frontKnown_.reset();
  cursorVisible_.reset();
  cursorShape_.reset();
  fullRepaintDue_ = false;
}

// The model scrolled rows that hold the terminal's own content: the terminal
// scrolls them too, in a scroll region of those rows.
void TerminalRenderer::replayScrolls(std::string& out, const Screen& screen) {
  const std::vector<int>& scrolls = screen.scrollsOverUnwritten();
  for (; scrollsShown_ < scrolls.size(); ++scrollsShown_) {
    const int bottom = scrolls[scrollsShown_];
    resetPen(out);
    out += kCsi;
    out += "1;";
    appendNumber(out, bottom);
    out += 'r';
    out += kCsi;
    appendNumber(out, bottom);
    out += ";1H\n";
    out += kCsi;
    out += 'r';
    const auto first = static_cast<std::size_t>((bottom - 1) * kScreenColumns);
    for (std::size_t i = 0; i < first; ++i) {
      front_[i] = front_[i + kScreenColumns];
      frontKnown_[i] = frontKnown_[i + kScreenColumns];
    }
    for (std::size_t i = first; i < first + kScreenColumns; ++i) frontKnown_.reset(i);
    terminalCursor_.reset();
  }
}

void TerminalRenderer::repaintFrom(std::string& out) {
  out += kCsi;
  out += "0m";
  out += kCsi;
  out += 'H';
  out += kCsi;
  out += "2J";
  pen_ = Pen{};
  terminalCursor_ = Place{1, 1};
  frontKnown_.reset();
  cursorVisible_.reset();
  cursorShape_.reset();
  noticeShown_ = false;
  fullRepaintDue_ = false;
}

void TerminalRenderer::clearBelowScreen(std::string& out) {
  // In the terminal's own colours: the rows below are not part of the form.
  resetPen(out);
  out += kCsi;
  out += "26;1H";
  out += kCsi;
  out += 'J';
  terminalCursor_.reset();
  // A terminal of exactly 25 rows puts the cursor on row 25 and erases it too.
  for (int i = (kScreenRows - 1) * kScreenColumns; i < kScreenRows * kScreenColumns; ++i) {
    frontKnown_.reset(static_cast<std::size_t>(i));
  }
}

void TerminalRenderer::drawChangedCells(std::string& out, const Screen& screen) {
  const Screen::Cells& cells = screen.cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell cell = cells[i];
    if (!screen.written(i) || (frontKnown_.test(i) && front_[i] == cell)) continue;
    const int row = static_cast<int>(i) / kScreenColumns + 1;
    const int column = static_cast<int>(i) % kScreenColumns + 1;
    if (!fits(row, column)) continue;
    if (!sendGapInstead(out, screen, row, column)) moveTo(out, row, column);
    setPen(out, cell.attribute);
    appendGlyph(out, cell.character);
    front_[i] = cell;
    frontKnown_.set(i);
    // After column 80 the terminal waits to wrap; where it stands then differs
    // between terminals, so the next cell or the cursor is placed afresh.
    if (column < visibleColumns_) {
      terminalCursor_ = Place{row, column + 1};
    } else {
      terminalCursor_.reset();
    }
  }
}

// A short run of unchanged cells before the next changed one on the same row
// costs fewer bytes sent again than a cursor move over it, when the terminal
// shows them already in the pen at hand.
bool TerminalRenderer::sendGapInstead(std::string& out, const Screen& screen, int row, int column) {
  if (glyphs_ != GlyphSet::kUtf8) return false;  // stand-ins may switch sets on the way
  if (!terminalCursor_ || terminalCursor_->row != row || terminalCursor_->column >= column) {
    return false;
  }
  const std::size_t moveLength = 4 + std::to_string(row).size() + std::to_string(column).size();
  std::string gap;
  for (int c = terminalCursor_->column; c < column; ++c) {
    const auto i = static_cast<std::size_t>((row - 1) * kScreenColumns + (c - 1));
    const Cell cell = screen.cells()[i];
    if (!screen.written(i) || !frontKnown_.test(i) || !(front_[i] == cell) ||
        !penShows(cell.attribute)) {
      return false;
    }
    appendPcGlyph(gap, cell.character);
    if (gap.size() >= moveLength) return false;
  }
  out += gap;
  terminalCursor_ = Place{row, column};
  return true;
}

bool TerminalRenderer::penShows(std::uint8_t attribute) const {
  return pen_.foreground == (attribute & 0x0F) && pen_.background == ((attribute >> 4) & 0x07) &&
         pen_.blink == ((attribute & 0x80) != 0);
}

void TerminalRenderer::setPen(std::string& out, std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  std::string params;
  if (blink != pen_.blink) appendParameter(params, blink ? "5" : "25");
  if (pen_.foreground != foreground) {
    if (trueColour_) {
      appendParameter(params, rgbParameter(38, kPcPalette[foreground]));
    } else {
      const int ansi = ansiColourOf(foreground);
      appendParameter(params, std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8));
    }
  }
  if (pen_.background != background) {
    appendParameter(params, trueColour_ ? rgbParameter(48, kPcPalette[background])
                                        : std::to_string(40 + ansiColourOf(background)));
  }
  if (params.empty()) return;
  out += kCsi;
  out += params;
  out += 'm';
  pen_ = Pen{foreground, background, blink};
}

void TerminalRenderer::resetPen(std::string& out) {
  if (pen_.foreground || pen_.background || pen_.blink) {
    out += kCsi;
    out += "0m";
    pen_ = Pen{};
  }
}

void TerminalRenderer::moveTo(std::string& out, int row, int column) {
  const Place place{row, column};
  if (terminalCursor_ == place) return;
  out += kCsi;
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
  terminalCursor_ = place;
}

void TerminalRenderer::showCursor(std::string& out, const Screen& screen) {
  const CursorShape shape = screen.cursorShape();
  if (shape == CursorShape::kHidden) return;
  const int column = std::min(screen.cursorColumn(), kScreenColumns);
  if (!fits(screen.cursorRow(), column)) {
    if (cursorVisible_ != false) {
      out += kCsi;
      out += "?25l";
      cursorVisible_ = false;
    }
    return;
  }
  moveTo(out, screen.cursorRow(), column);
  if (cursorShape_ != shape) {
    out += kCsi;
    out += shape == CursorShape::kUnderline ? "4 q" : "2 q";
    cursorShape_ = shape;
  }
  if (cursorVisible_ != true) {
    out += kCsi;
    out += "?25h";
    cursorVisible_ = true;
  }
}

void TerminalRenderer::appendRestoreShape(std::string& out) const {
  out += kCsi;
  appendNumber(out, restoreShape_.value_or(0));
  out += " q";
}

std::string TerminalRenderer::leaveSequence(const Screen& screen) const {
  std::string out;
  if (glyphs_ != GlyphSet::kUtf8) out += "\x1b(B";
  out += kCsi;
  out += "0m";
  out += kCsi;
  appendNumber(out, lastUsedRow(screen));
  out += ";1H\r\n";
  appendRestoreShape(out);
  out += kCsi;
  out += "?25h";
  return out;
}

std::string TerminalRenderer::restoreSequence(const Screen& screen) const {
  std::string out;
  if (glyphs_ != GlyphSet::kUtf8) out += "\x1b(B";
  out += kCsi;
  out += "0m";
  const bool pastEnd = screen.cursorColumn() > kScreenColumns;
  out += kCsi;
  appendNumber(out, screen.cursorRow());
  out += ';';
  appendNumber(out, std::min(screen.cursorColumn(), kScreenColumns));
  out += 'H';
  if (pastEnd) out += "\r\n";
  appendRestoreShape(out);
  out += kCsi;
  out += "?25h";
  return out;
}

}  // namespace lbc
