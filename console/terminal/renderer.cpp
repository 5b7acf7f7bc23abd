// The terminal renderer: the screen model as bytes for a terminal.
//
// Every sequence it sends (CSI is ESC [, OSC is ESC ]):
//   CSI 0 m                   default colours, no blink (first in a full repaint,
//                             before clearing below the model, and in the restore)
//   CSI Ps;...;Ps m           colours and blink, only the parts that change, or
//                             all of them after a 0 where that is shorter:
//                               0           reset
//                               5 / 25      blink on / off
//                               30-37       foreground, PC colours 0-7
//                               90-97       foreground, PC colours 8-15
//                               40-47       background, PC colours 0-7
//                               38;5;n     foreground, 256-colour palette entry
//                               48;5;n     background, 256-colour palette entry
//                                          (n from kPalette256OfPc, 256-colour tier)
//                               38;2;r;g;b  foreground, 24-bit (direct-colour tier)
//                               48;2;r;g;b  background, 24-bit (direct-colour tier)
//   smkx                      the keypad in application mode, as the terminfo
//                             entry gives it (CSI ? 1 h ESC = for most), first
//                             in each full repaint; where the entry has it
//   rmkx                      the keypad back in normal mode (CSI ? 1 l ESC >),
//                             in the end sequences, after an smkx
//   OSC 12 ; #rrggbb ST       the cursor in the PC colour of the foreground of
//                             the cell under it, when it is shown there and
//                             that colour is not the one it has; only to a
//                             terminal that told its own cursor colour at the
//                             start, or whose entry has Cs and Cr
//   OSC 12 ; its colour ST    the terminal's own cursor colour, in its own words,
//   or Cr (ended by ST)       in the end sequences after an OSC 12, after every
//                             other sequence of them
//   CSI H                     cursor home (full repaint)
//   CSI 2 J                   erase the whole terminal screen (full repaint)
//   the shortest of these cursor moves, to a cell that does not follow the
//   one just written (unless sending the cells in between again is shorter)
//   and to show the cursor:
//     CSI row;column H        absolute (CSI row H for column 1, CSI H for 1,1);
//                             the only one while the cursor's place is not
//                             known, as after the last column, where terminals
//                             differ
//     CSI n A / CSI n B       up / down n rows (n left off when 1)
//     CSI row d               to a row, the column kept
//     CSI n C / CSI n D       right / left n columns (n left off when 1)
//     BS                      left one column, once per column
//     CSI column G            to a column of the row (CSI G for column 1)
//     CR                      to column 1
//     CR LF                   to column 1 of the next row; never from the
//                             terminal's last row, so nothing scrolls
//     LF ... LF CSI column G  down a few rows, then to a column (CR for column
//                             1): the column is given again, since a console
//                             may take LF as CR LF; never past the target row,
//                             so nothing scrolls
//   CSI 26;1H  CSI J          erase the terminal's rows below the model after a clear
//   CSI ? 25 l / CSI ? 25 h   hide / show the cursor
//   CSI 4 SP q / CSI 2 SP q   underline / block cursor
//   CSI Ps SP q               the terminal's own cursor shape as it answered at
//                             the start, else its default (0) (restore only)
//   CSI ? 2 c / CSI ? 4 c     the Linux console's underline / lower-half block,
//   CSI ? 0 c                 and its own shape (restore): it gets no DECSCUSR
//                             and no DCS or OSC string
//   CSI 1;b r  CSI b;1H  LF  CSI r
//                             rows 1 to b scrolled up in a scroll region, while
//                             the terminal shows content the program has not
//                             written (taken as found at the start)
//   ESC ( 0 / ESC ( B         the DEC line-drawing set / ASCII, for box drawing
//                             on a terminal that does not take UTF-8 (ESC ( B also
//                             first in the end sequences there)
//   CR LF                     also in the end sequences: the cursor past the end
//                             of a row goes on at the start of the next line; and
//                             after a signal or for a stop, below the last row in use
// Before the first frame the terminal set-up (terminal_answers.h) asks, once:
//   CSI 6 n                   where the cursor stands
//   DCS $ q SP q ST           the cursor's shape (DECRQSS)
//   CSI 38;2;1;2;3 m  DCS $ q m ST  CSI 0 m
//                             whether a 24-bit colour is kept as sent (DECRQSS
//                             of SGR); the colour is reset before anything is drawn
//   OSC 12 ; ? ST             the cursor's colour
//   CSI > 0 q                 the terminal's name and version (XTVERSION)
//   CSI c                     the device attributes, which end the wait
// (the Linux console only CSI 6 n and CSI c), and the crash-time restore
// sends CSI 0 m, CR LF, rmkx, CSI ? 25 h, the cursor's own shape, its own
// colour where the program may have changed it and, where the title was
// saved, CSI 23 ; 0 t.
// Beside the frames, the display sends the window title's sequences of
// console/terminal/window_title.h, never into the cells:
//   CSI 22 ; 0 t  /  CSI 23 ; 0 t   save the terminal's title / give it back
//   OSC 2 ; text ST                 progress in the window title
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

std::string hexColour(Rgb colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
    out += kDigits[part >> 4];
    out += kDigits[part & 15];
  }
  return out;
}

// CSI n and a final byte; a count of 1 is the default and left off.
std::string countedSequence(int count, char final) {
  std::string out(kCsi);
  if (count != 1) appendNumber(out, count);
  out += final;
  return out;
}

void keepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

std::string absoluteMove(int row, int column) {
  std::string out(kCsi);
  if (row != 1 || column != 1) appendNumber(out, row);
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
  return out;
}

// The cursor to another row, its column kept.
std::string rowMove(int from, int to) {
  if (from == to) return "";
  std::string best = from < to ? countedSequence(to - from, 'B') : countedSequence(from - to, 'A');
  keepShorter(best, countedSequence(to, 'd'));
  return best;
}

// The cursor to another column, its row kept.
std::string columnMove(int from, int to) {
  if (from == to) return "";
  std::string best = to == 1 ? "\r" : countedSequence(to, 'G');
  if (to > from) {
    keepShorter(best, countedSequence(to - from, 'C'));
  } else {
    keepShorter(best, countedSequence(from - to, 'D'));
    keepShorter(best, std::string(static_cast<std::size_t>(from - to), '\b'));
  }
  return best;
}

// Line feeds down are only ever shorter than a move for a few rows.
constexpr int kMostLineFeeds = 4;

// The shortest way from a known place to another. CR LF goes to the next
// row only: the target is on the terminal, so the row left is not its last
// and nothing scrolls.
std::string relativeMove(int fromRow, int fromColumn, int row, int column) {
  if (fromRow == row && fromColumn == column) return "";
  std::string best = absoluteMove(row, column);
  keepShorter(best, rowMove(fromRow, row) + columnMove(fromColumn, column));
  if (row == fromRow + 1) keepShorter(best, "\r\n" + columnMove(1, column));
  if (row > fromRow && row - fromRow <= kMostLineFeeds) {
    keepShorter(best, std::string(static_cast<std::size_t>(row - fromRow), '\n') +
                          (column == 1 ? "\r" : countedSequence(column, 'G')));
  }
  return best;
}

}  // namespace

std::string givingBack(const TerminalOwnState& state) {
  std::string out = state.keypadOff;
  out += kCsi;
  out += "?25h";
  out += kCsi;
  if (state.shapes == CursorShapes::kLinuxConsole) {
    out += "?0c";
  } else {
    appendNumber(out, state.shape.value_or(0));
    out += " q";
  }
  return out + state.cursorColour;
}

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

std::string TerminalRenderer::render(const Screen& screen) {
  std::string out;
  if (fullRepaintDue_ && firstRender_ && record_.anyUnwritten()) {
    // The terminal keeps what it shows where the program has not written.
    takeOver(out);
    replayScrolls(out);
  } else if (fullRepaintDue_) {
    repaintFrom(out);
  } else {
    replayScrolls(out);
  }
  firstRender_ = false;
  if (record_.takeClear()) clearBelowScreen(out);
  // Hidden before drawing, so it does not travel over the cells being drawn.
  if (screen.cursorShape() == CursorShape::kHidden && cursorVisible_ != false) {
    out += kCsi;
    out += "?25l";
    cursorVisible_ = false;
  }
  const std::vector<std::size_t> changed = changedCells(screen);
  const auto inPenAtHand = [&](std::size_t i) {
    return penOf(screen.cells()[i].attribute) == terminal_.pen;
  };
  std::string frame;
  if (std::any_of(changed.begin(), changed.end(), inPenAtHand) &&
      !std::all_of(changed.begin(), changed.end(), inPenAtHand)) {
    TerminalRenderer penAtHandFirst = *this;
    frame = drawFrame(screen, changed, DrawingOrder::kRowByRow);
    std::string other = penAtHandFirst.drawFrame(screen, changed, DrawingOrder::kPenAtHandFirst);
    if (other.size() < frame.size()) {
      *this = std::move(penAtHandFirst);
      frame = std::move(other);
    }
  } else {
    frame = drawFrame(screen, changed, DrawingOrder::kRowByRow);
  }
  return out + frame;
}

std::vector<std::size_t> TerminalRenderer::changedCells(const Screen& screen) const {
  std::vector<std::size_t> changed;
  const Screen::Cells& cells = screen.cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!record_.written(i) || record_.shows(i, cells[i])) continue;
    if (fits(static_cast<int>(i) / kScreenColumns + 1, static_cast<int>(i) % kScreenColumns + 1)) {
      changed.push_back(i);
    }
  }
  return changed;
}

std::string TerminalRenderer::drawFrame(const Screen& screen,
                                        const std::vector<std::size_t>& changed,
                                        DrawingOrder order) {
  std::string out;
  drawChangedCells(out, screen, changed, order);
  if (tooSmall() && !noticeShown_) drawSizeNotice(out);
  showCursor(out, screen);
  return out;
}

void TerminalRenderer::invalidate() {
  fullRepaintDue_ = true;
  terminal_.lineDrawing.reset();
}

void TerminalRenderer::appendGlyph(std::string& out, TerminalState& state,
                                   std::uint8_t code) const {
  if (glyphs_ == GlyphSet::kUtf8) {
    appendPcGlyph(out, code);
    return;
  }
  const StandIn standIn = standInFor(code, glyphs_);
  if (state.lineDrawing != standIn.lineDrawing) {
    out += standIn.lineDrawing ? "\x1b(0" : "\x1b(B";
    state.lineDrawing = standIn.lineDrawing;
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
  resetPen(out);
  moveTo(out, visibleRows_, 1);
  // Never into the last column of the last row, so that nothing scrolls.
  const auto room = static_cast<std::size_t>(std::max(visibleColumns_ - 1, 0));
  out += kSizeNotice.substr(0, std::min(room, kSizeNotice.size()));
  terminal_.cursor.reset();
  noticeShown_ = true;
}

// What each full repaint starts with: the keypad switched to application
// mode (again, after a stop), the cursor's colour not known.
void TerminalRenderer::startFullRepaint(std::string& out) {
  out += keypadOn_;
  keypadSent_ = keypadSent_ || !keypadOn_.empty();
  cursorColour_.reset();
}

void TerminalRenderer::takeOver(std::string& out) {
  startFullRepaint(out);
  out += kCsi;
  out += "0m";
  terminal_.pen = Pen{};
  terminal_.cursor.reset();
  record_.forgetShown();
  cursorVisible_.reset();
  cursorShape_.reset();
  fullRepaintDue_ = false;
}

// The model scrolled rows that hold the terminal's own content: the terminal
// scrolls them too, in a scroll region of those rows.
void TerminalRenderer::replayScrolls(std::string& out) {
  for (const int bottom : record_.takeScrolls()) {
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
    record_.scrollShown(bottom);
    terminal_.cursor.reset();
  }
}

void TerminalRenderer::repaintFrom(std::string& out) {
  startFullRepaint(out);
  out += kCsi;
  out += "0m";
  out += kCsi;
  out += 'H';
  out += kCsi;
  out += "2J";
  terminal_.pen = Pen{};
  terminal_.cursor = Place{1, 1};
  record_.repainted();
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
  terminal_.cursor.reset();
  // A terminal of exactly 25 rows puts the cursor on row 25 and erases it too;
  // a smaller one erases its last row, the notice's.
  record_.forgetShownRow(kScreenRows);
  noticeShown_ = false;
}

void TerminalRenderer::drawChangedCells(std::string& out, const Screen& screen,
                                        const std::vector<std::size_t>& changed,
                                        DrawingOrder order) {
  const Pen penAtHand = terminal_.pen;
  // In two passes, the first takes only the cells in the pen at hand.
  const bool inTwoPasses = order == DrawingOrder::kPenAtHandFirst;
  for (int pass = inTwoPasses ? 0 : 1; pass < 2; ++pass) {
    for (const std::size_t i : changed) {
      const Cell cell = screen.cells()[i];
      // Sent already, in a gap on the way to another.
      if (record_.shows(i, cell)) continue;
      if (pass == 0 && !(penOf(cell.attribute) == penAtHand)) continue;
      const int row = static_cast<int>(i) / kScreenColumns + 1;
      const int column = static_cast<int>(i) % kScreenColumns + 1;
      approach(out, screen, Place{row, column}, cell.attribute);
      appendCell(out, terminal_, cell);
      record_.sent(i, cell);
    }
  }
}

void TerminalRenderer::approach(std::string& out, const Screen& screen, Place target,
                                std::uint8_t attribute) {
  TerminalState moved = terminal_;
  std::string way = cursorMove(moved.cursor, target);
  moved.cursor = target;
  appendPen(way, moved, attribute);

  // A short run of cells before the target may cost less sent again, even
  // with the colour changes it carries, than the move over it.
  TerminalState resent = terminal_;
  std::string gap;
  if (sendGap(gap, resent, screen, target, way.size())) {
    appendPen(gap, resent, attribute);
    if (gap.size() < way.size()) {
      const auto first = static_cast<std::size_t>((target.row - 1) * kScreenColumns);
      for (int column = terminal_.cursor->column; column < target.column; ++column) {
        const std::size_t i = first + static_cast<std::size_t>(column - 1);
        record_.sent(i, screen.cells()[i]);
      }
      way = std::move(gap);
      moved = resent;
    }
  }
  out += way;
  terminal_ = moved;
}

// Any cell the program has written may be sent again as the model has it;
// one it has not written is the terminal's own and stays as it is.
bool TerminalRenderer::sendGap(std::string& out, TerminalState& state, const Screen& screen,
                               Place target, std::size_t limit) const {
  if (!state.cursor || state.cursor->row != target.row || state.cursor->column >= target.column) {
    return false;
  }
  const auto first = static_cast<std::size_t>((target.row - 1) * kScreenColumns);
  for (int column = state.cursor->column; column < target.column; ++column) {
    const std::size_t i = first + static_cast<std::size_t>(column - 1);
    if (!record_.written(i)) return false;
    appendCell(out, state, screen.cells()[i]);
    if (out.size() >= limit) return false;
  }
  return true;
}

void TerminalRenderer::appendCell(std::string& out, TerminalState& state, Cell cell) const {
  appendPen(out, state, cell.attribute);
  appendGlyph(out, state, cell.character);
  // After the last column the terminal waits to wrap; where it stands then
  // differs between terminals, so the next cell or the cursor is placed afresh.
  if (state.cursor && state.cursor->column < visibleColumns_) {
    ++state.cursor->column;
  } else {
    state.cursor.reset();
  }
}

std::string TerminalRenderer::colourParameter(int selector, int pcColour) const {
  const auto index = static_cast<std::size_t>(pcColour);
  switch (colours_) {
    case ColourTier::kDirect:
      return rgbParameter(selector, kPcPalette[index]);
    case ColourTier::k256:
      return std::to_string(selector) + ";5;" + std::to_string(kPalette256OfPc[index]);
    case ColourTier::kSixteen:
      break;
  }
  const int ansi = ansiColourOf(pcColour);
  if (selector == 48) return std::to_string(40 + ansi);
  return std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
}

std::string TerminalRenderer::penChanges(const Pen& from, const Pen& to) const {
  std::string params;
  if (to.blink != from.blink) appendParameter(params, to.blink ? "5" : "25");
  if (to.foreground != from.foreground) {
    appendParameter(params, colourParameter(38, to.foreground.value_or(7)));
  }
  if (to.background != from.background) {
    appendParameter(params, colourParameter(48, to.background.value_or(0)));
  }
  return params;
}

TerminalRenderer::Pen TerminalRenderer::penOf(std::uint8_t attribute) {
  return Pen{attribute & 0x0F, (attribute >> 4) & 0x07, (attribute & 0x80) != 0};
}

// Only the parts that change, or all of them after a reset (CSI 0), which
// is shorter where it also ends a blink and both colours change.
void TerminalRenderer::appendPen(std::string& out, TerminalState& state,
                                 std::uint8_t attribute) const {
  const Pen wanted = penOf(attribute);
  if (state.pen == wanted) return;
  std::string params = penChanges(state.pen, wanted);
  keepShorter(params, "0;" + penChanges(Pen{}, wanted));
  out += kCsi;
  out += params;
  out += 'm';
  state.pen = wanted;
}

void TerminalRenderer::resetPen(std::string& out) {
  if (terminal_.pen == Pen{}) return;
  out += kCsi;
  out += "0m";
  terminal_.pen = Pen{};
}

std::string TerminalRenderer::cursorMove(const std::optional<Place>& from, Place to) {
  return from ? relativeMove(from->row, from->column, to.row, to.column)
              : absoluteMove(to.row, to.column);
}

void TerminalRenderer::moveTo(std::string& out, int row, int column) {
  out += cursorMove(terminal_.cursor, Place{row, column});
  terminal_.cursor = Place{row, column};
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
  appendCursorColour(out, screen, column);
  if (cursorShape_ != shape) {
    const bool underline =
        shape == CursorShape::kUnderline && cursorShapes_ != CursorShapes::kBlockOnly;
    out += kCsi;
    if (cursorShapes_ == CursorShapes::kLinuxConsole) {
      out += underline ? "?2c" : "?4c";
    } else {
      out += underline ? "4 q" : "2 q";
    }
    cursorShape_ = shape;
  }
  if (cursorVisible_ != true) {
    out += kCsi;
    out += "?25h";
    cursorVisible_ = true;
  }
}

// As on the PC, the cursor takes the foreground colour of the cell under
// it, so that it shows on any background.
void TerminalRenderer::appendCursorColour(std::string& out, const Screen& screen, int column) {
  if (!cursorColourBack_) return;
  const int colour = screen.cell(screen.cursorRow(), column).attribute & 0x0F;
  if (cursorColour_ == colour) return;
  out += "\x1b]12;";
  out += hexColour(kPcPalette[static_cast<std::size_t>(colour)]);
  out += "\x1b\\";
  cursorColour_ = colour;
  cursorColourChanged_ = true;
}

// The keypad, the cursor's shape and its colour as the terminal had them.
void TerminalRenderer::appendGivingBack(std::string& out) const {
  TerminalOwnState own;
  if (keypadSent_) own.keypadOff = keypadOff_;
  own.shapes = cursorShapes_;
  own.shape = restoreShape_;
  if (cursorColourChanged_ && cursorColourBack_) own.cursorColour = *cursorColourBack_;
  out += givingBack(own);
}

std::string TerminalRenderer::leaveSequence(const Screen& screen) const {
  std::string out;
  if (glyphs_ != GlyphSet::kUtf8) out += "\x1b(B";
  out += kCsi;
  out += "0m";
  out += kCsi;
  appendNumber(out, lastUsedRow(screen));
  out += ";1H\r\n";
  appendGivingBack(out);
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
  appendGivingBack(out);
  return out;
}

}  // namespace lbc
