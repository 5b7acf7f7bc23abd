// The VT bytes as console cells; see the header for the rules it keeps.
//
// What it acts on (CSI is ESC [; anything else is taken whole and ignored):
//   text (UTF-8), CR, LF, BS, HT, BEL (counted for the caller to ring)
//   CSI A B C D E F G d H f   cursor moves          CSI r      scroll region
//   CSI J K X @ P L M S T     erases, inserts, deletes, scrolls
//   CSI m                     colours: 0 39 49 30-37 90-97 40-47 100-107,
//                             38;2;r;g;b and 48;2;r;g;b (nearest PC colour);
//                             blink and the rest leave the colours as they are
//   CSI ? 25 h / l            cursor shown / hidden
//   CSI Ps SP q               cursor shape
//   ESC 7 / 8                 cursor saved / restored
//   ESC D, ESC E, ESC M       index, next line, reverse index
//   ESC ( 0 / ESC ( B         the DEC line-drawing set / ASCII
//   DCS, OSC, APC, PM, SOS    strings, up to ST or BEL: ignored
#include "platform/vt_cell_player.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace lbc {
namespace {

// Plays a stream of terminal bytes onto a grid of cells held in memory. Bytes are decoded from
// UTF-8 one code point at a time, a state machine sorts text from escape sequences, and the
// finished sequences move the cursor, set colours or rewrite cells. Decoder, parser, cursor and
// colours keep their state between calls, so a character or a sequence may be split over two calls
// of play. Each change of a cell widens its row's changed range, which takeChanges hands out and
// empties. Rows and columns count from 0 here, from 1 in the sequences.
constexpr char32_t kEscape = 0x1B;

// The PC text colours as 24-bit values, by PC colour number.
constexpr std::array<std::uint32_t, 16> kPcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI counts red-green-blue, the PC blue-green-red: bits 0 and 2 change places.
int pcColourOfAnsi(int ansi) {
  // Bit 3, the bright bit, and bit 1, green, stay where they are. ANSI 1 (red) becomes PC 4, and
  // ANSI 9 (bright red) becomes 8 + 4 = 12.
  return (ansi & 8) | ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
}

// Compares squared distances in red, green and blue over the 16 colours. For 255,128,0 both colour
// 6 (AA5500) and colour 12 (FF5555) come out at 9074.
int nearestPcColour(int red, int green, int blue) {
  int best = 0;
  long bestDistance = LONG_MAX;
  for (int colour = 0; colour < 16; ++colour) {
    const long r = static_cast<long>((kPcColours[colour] >> 16) & 0xFF) - red;
    const long g = static_cast<long>((kPcColours[colour] >> 8) & 0xFF) - green;
    const long b = static_cast<long>(kPcColours[colour] & 0xFF) - blue;
    const long distance = r * r + g * g + b * b;
    // Strictly less, so that of two equally near colours the lower number stays: 6, not 12, in the
    // case of 255,128,0.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = colour;
    }
  }
  return best;
}

// The DEC line-drawing set, for the bytes 0x60 to 0x7E.
constexpr std::u16string_view kLineDrawing =
    u"\u25C6\u2592\u2409\u240C\u240D\u240A\u00B0\u00B1\u2424\u240B\u2518\u2510\u250C\u2514"
    u"\u253C\u23BA\u23BB\u2500\u23BC\u23BD\u251C\u2524\u2534\u252C\u2502\u2264\u2265\u03C0"
    u"\u2260\u00A3\u00B7";

}  // namespace

VtCellPlayer::VtCellPlayer(int rows, int columns, std::vector<ConsoleCell> cells, int cursorRow,
                           int cursorColumn, std::uint16_t defaultAttributes)
    : rows_(0),
      columns_(0),
      cursorRow_(0),
      cursorColumn_(0),
      defaultAttributes_(defaultAttributes),
      attributes_(defaultAttributes),
      scrollBottom_(0) {
  // The default attributes must be set before this call, since retake fills missing cells with
  // them.
  retake(rows, columns, std::move(cells), cursorRow, cursorColumn);
}

// Takes over a new grid, for a first start or a changed size. The scroll region goes back to the
// whole window and the record of changes is emptied, while the colours, the saved cursor, the
// bells and a half-read sequence carry on.
void VtCellPlayer::retake(int rows, int columns, std::vector<ConsoleCell> cells, int cursorRow,
                          int cursorColumn) {
  // At least one row and one column, so that the clamps below have a valid range and the cursor
  // has a cell to stand on.
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  cells_ = std::move(cells);
  // The cells lie row by row. Too few are filled up with default blanks and surplus ones are cut
  // off, so the grid's size matches rows_ times columns_ whatever was passed.
  cells_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_),
                ConsoleCell{u' ', defaultAttributes_});
  // INT_MAX and -1 make an empty range: first is greater than last until touch widens it.
  changed_.assign(static_cast<std::size_t>(rows_), {INT_MAX, -1});
  cursorRow_ = std::clamp(cursorRow, 0, rows_ - 1);
  cursorColumn_ = std::clamp(cursorColumn, 0, columns_ - 1);
  wrapPending_ = false;
  scrollTop_ = 0;
  scrollBottom_ = rows_ - 1;
}

// Gives one range per changed row, last column included, and empties the record. A row touched at
// columns 3 and 70 is reported as 3 to 70, so the range may take in cells that did not change.
std::vector<VtCellPlayer::RowChange> VtCellPlayer::takeChanges() {
  std::vector<RowChange> changes;
  for (int row = 0; row < rows_; ++row) {
    auto& [first, last] = changed_[static_cast<std::size_t>(row)];
    if (first <= last) changes.push_back({row, first, last});
    first = INT_MAX;
    last = -1;
  }
  return changes;
}

// Reading the count also sets it to 0, so that no bell is reported twice.
int VtCellPlayer::takeBells() { return std::exchange(bells_, 0); }

// Must follow a write to cells_, or takeChanges does not report it. On an empty range the minimum
// and maximum simply take the new columns.
void VtCellPlayer::touch(int row, int first, int last) {
  auto& [from, to] = changed_[static_cast<std::size_t>(row)];
  from = std::min(from, first);
  to = std::max(to, last);
}

void VtCellPlayer::play(std::string_view bytes) {
  for (const char signedByte : bytes) {
    const auto byte = static_cast<unsigned char>(signedByte);
    // Inside a multi-byte character. E2 94 80 goes 0x02, 0x94, 0x2500, and the code point is
    // handed on when the last continuation byte is in.
    if (pendingContinuations_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        pendingCodePoint_ = (pendingCodePoint_ << 6) | (byte & 0x3F);
        if (--pendingContinuations_ == 0) takeCodePoint(pendingCodePoint_);
        continue;
      }
      // The character was cut short: a replacement character stands for it, and the present byte
      // is then read afresh below, so an ESC or a letter that follows is not lost.
      pendingContinuations_ = 0;
      takeCodePoint(0xFFFD);
    }
    if (byte < 0x80) {
      takeCodePoint(byte);
    } else if ((byte & 0xE0) == 0xC0) {
      pendingCodePoint_ = byte & 0x1F;
      pendingContinuations_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      pendingCodePoint_ = byte & 0x0F;
      pendingContinuations_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      pendingCodePoint_ = byte & 0x07;
      pendingContinuations_ = 3;
    } else {
      // A continuation byte with no lead byte before it, or a byte from 0xF8 up, which starts no
      // character.
      takeCodePoint(0xFFFD);
    }
  }
}

// One step of the parser. Each code point is taken in the state left by the one before, and
// whatever ends a sequence puts the state back to kGround.
void VtCellPlayer::takeCodePoint(char32_t codePoint) {
  switch (state_) {
    case State::kGround:
      if (codePoint < 0x20 || codePoint == 0x7F) {
        control(codePoint);
      } else {
        print(codePoint);
      }
      return;
    case State::kEscape:
      if (codePoint == '[') {
        state_ = State::kCsi;
        // Whatever an earlier sequence left is cleared here, since csiFinal leaves its parameters
        // in place.
        parameters_.clear();
        parameterStarted_ = false;
        privateMarker_ = 0;
        intermediates_.clear();
      } else if (codePoint == 'P' || codePoint == ']' || codePoint == '_' || codePoint == '^' ||
                 codePoint == 'X') {
        state_ = State::kString;
      } else if (codePoint >= 0x20 && codePoint <= 0x2F) {
        // ESC ( x sets the shown set; ESC ) x and the like are taken and ignored.
        state_ = State::kCharset;
        designatesShownSet_ = codePoint == '(';
      } else {
        state_ = State::kGround;
        escapeFinal(codePoint);
      }
      return;
    case State::kCharset:
      // Any designation other than 0, such as B, switches the line drawing off.
      if (designatesShownSet_) lineDrawing_ = codePoint == '0';
      state_ = State::kGround;
      return;
    case State::kCsi:
      if (codePoint >= '0' && codePoint <= '9') {
        // The first digit opens a new parameter; further digits extend it.
        if (!parameterStarted_) {
          parameters_.push_back(0);
          parameterStarted_ = true;
        }
        int& value = parameters_.back();
        // Capped at each digit, so a long run of digits cannot overflow the int, and sums with a
        // cursor position stay small.
        value = std::min(value * 10 + static_cast<int>(codePoint - '0'), 99999);
      } else if (codePoint == ';' || codePoint == ':') {
        // -1 marks an omitted parameter: 5;;7 is stored as 5, -1, 7. Nothing is stored for one
        // omitted at the very end; parameter() treats both alike.
        if (!parameterStarted_) parameters_.push_back(-1);
        parameterStarted_ = false;
      } else if (codePoint >= 0x3C && codePoint <= 0x3F) {
        privateMarker_ = codePoint;
      } else if (codePoint >= 0x20 && codePoint <= 0x2F) {
        intermediates_.push_back(static_cast<char>(codePoint));
      } else if (codePoint >= 0x40 && codePoint <= 0x7E) {
        state_ = State::kGround;
        csiFinal(codePoint);
      } else if (codePoint == kEscape) {
        state_ = State::kEscape;  // cut short by a new sequence
      } else if (codePoint < 0x20) {
        control(codePoint);  // acted on in the middle, as terminals do
      } else {
        state_ = State::kGround;  // not a sequence after all
      }
      return;
    case State::kString:
      if (codePoint == kEscape) {
        state_ = State::kStringEscape;
      } else if (codePoint == 0x07) {
        state_ = State::kGround;
      }
      return;
    case State::kStringEscape:
      // Only a backslash after ESC ends the string; after any other character the string goes on.
      state_ = codePoint == '\\' ? State::kGround : State::kString;
      return;
  }
}

void VtCellPlayer::control(char32_t byte) {
  switch (byte) {
    case kEscape:
      state_ = State::kEscape;
      break;
    case '\r':
      cursorColumn_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
    case 0x0B:
    case 0x0C:
      lineFeed();
      break;
    case '\b':
      // The cursor stops at the left edge and does not go back to the row above.
      if (cursorColumn_ > 0) --cursorColumn_;
      wrapPending_ = false;
      break;
    case '\t':
      // Tab stops stand at every eighth column: from column 10 the cursor goes to (10 / 8 + 1) * 8
      // = 16, and in 80 columns from 75 to 79. The cells passed over are not changed.
      cursorColumn_ = std::min((cursorColumn_ / 8 + 1) * 8, columns_ - 1);
      wrapPending_ = false;
      break;
    case 0x07:
      ++bells_;
      break;
    default:
      break;  // the other controls show nothing
  }
}

void VtCellPlayer::escapeFinal(char32_t byte) {
  switch (byte) {
    case '7':
      saved_ = {cursorRow_, cursorColumn_, attributes_};
      break;
    case '8':
      // Through moveTo, because retake may have made the grid smaller since the position was
      // saved.
      moveTo(saved_.row, saved_.column);
      attributes_ = saved_.attributes;
      break;
    case 'D':
      lineFeed();
      break;
    case 'E':
      cursorColumn_ = 0;
      lineFeed();
      break;
    case 'M':
      wrapPending_ = false;
      // Only at the region's top row does the region scroll down; elsewhere the cursor moves up,
      // and on the window's first row it stays.
      if (cursorRow_ == scrollTop_) {
        scrollDown(scrollTop_, scrollBottom_, 1);
      } else if (cursorRow_ > 0) {
        --cursorRow_;
      }
      break;
    default:
      break;  // ESC \ (a lone string end), keypad modes and the rest
  }
}

// Missing, omitted (-1) and 0 all give the fallback, so CSI A and CSI 0 A both move up by one.
int VtCellPlayer::parameter(std::size_t i, int fallback) const {
  if (i >= parameters_.size() || parameters_[i] <= 0) return fallback;
  return parameters_[i];
}

// Clamps any target into the window, so callers may pass places outside it. It also drops a
// pending wrap, so that the next character is printed at the new place.
void VtCellPlayer::moveTo(int row, int column) {
  cursorRow_ = std::clamp(row, 0, rows_ - 1);
  cursorColumn_ = std::clamp(column, 0, columns_ - 1);
  wrapPending_ = false;
}

void VtCellPlayer::csiFinal(char32_t byte) {
  // Must come before the test for intermediates below, which would drop this sequence for its
  // space.
  if (byte == 'q' && intermediates_ == " " && privateMarker_ == 0) {
    cursorShape_ = parameters_.empty() || parameters_[0] < 0 ? 0 : parameters_[0];
    return;
  }
  if (privateMarker_ == '?') {
    // Several modes may be set in one sequence, so 25 is looked for at every position; the other
    // private modes change nothing.
    if ((byte == 'h' || byte == 'l') &&
        std::find(parameters_.begin(), parameters_.end(), 25) != parameters_.end()) {
      cursorVisible_ = byte == 'h';
    }
    return;
  }
  if (privateMarker_ != 0 || !intermediates_.empty()) return;  // queries and the like
  const int count = parameter(0, 1);
  switch (byte) {
    case 'A':
      // From the region's top row or below, the move stops at that top row; from above the region
      // it goes on to the window's edge. With the region's top at row 4 and the cursor at 6, CSI
      // 10 A ends at 4.
      moveTo(
          cursorRow_ >= scrollTop_ ? std::max(cursorRow_ - count, scrollTop_) : cursorRow_ - count,
          cursorColumn_);
      break;
    case 'B':
      moveTo(cursorRow_ <= scrollBottom_ ? std::min(cursorRow_ + count, scrollBottom_)
                                         : cursorRow_ + count,
             cursorColumn_);
      break;
    case 'C':
      moveTo(cursorRow_, cursorColumn_ + count);
      break;
    case 'D':
      moveTo(cursorRow_, cursorColumn_ - count);
      break;
    case 'E':
      moveTo(cursorRow_ + count, 0);
      break;
    case 'F':
      moveTo(cursorRow_ - count, 0);
      break;
    case 'G':
    case '`':
      moveTo(cursorRow_, count - 1);
      break;
    case 'd':
      moveTo(count - 1, cursorColumn_);
      break;
    case 'H':
    case 'f':
      moveTo(parameter(0, 1) - 1, parameter(1, 1) - 1);
      break;
    case 'J': {
      // Read again with fallback 0, since count would turn a missing mode into 1 and erase the
      // wrong side of the cursor.
      const int mode = parameter(0, 0);
      if (mode == 0) {
        eraseCells(cursorRow_, cursorColumn_, columns_ - 1);
        for (int row = cursorRow_ + 1; row < rows_; ++row) eraseCells(row, 0, columns_ - 1);
      } else if (mode == 1) {
        for (int row = 0; row < cursorRow_; ++row) eraseCells(row, 0, columns_ - 1);
        eraseCells(cursorRow_, 0, cursorColumn_);
      } else if (mode == 2 || mode == 3) {
        for (int row = 0; row < rows_; ++row) eraseCells(row, 0, columns_ - 1);
      }
      wrapPending_ = false;
      break;
    }
    case 'K': {
      const int mode = parameter(0, 0);
      if (mode == 0) eraseCells(cursorRow_, cursorColumn_, columns_ - 1);
      if (mode == 1) eraseCells(cursorRow_, 0, cursorColumn_);
      if (mode == 2) eraseCells(cursorRow_, 0, columns_ - 1);
      wrapPending_ = false;
      break;
    }
    case 'X':
      // Limited to the row's end: at column 78 of 80, a count of 5 erases 78 to 79.
      eraseCells(cursorRow_, cursorColumn_, std::min(cursorColumn_ + count, columns_) - 1);
      wrapPending_ = false;
      break;
    case '@':
    case 'P': {
      // At most the cells from the cursor to the row's end, which keeps the moves below inside
      // this row.
      const int shift = std::min(count, columns_ - cursorColumn_);
      auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(index(cursorRow_, cursorColumn_));
      auto end = cells_.begin() + static_cast<std::ptrdiff_t>(index(cursorRow_, columns_ - 1)) + 1;
      if (byte == '@') {
        // Moved from the back because source and target overlap. With 80 columns, the cursor at 10
        // and a count of 3, cells 10 to 76 go to 13 to 79 and 10 to 12 are blanked.
        std::move_backward(begin, end - shift, end);
        eraseCells(cursorRow_, cursorColumn_, cursorColumn_ + shift - 1);
      } else {
        // The reverse: in the same case cells 13 to 79 go to 10 to 76, and 77 to 79 are blanked.
        std::move(begin + shift, end, begin);
        eraseCells(cursorRow_, columns_ - shift, columns_ - 1);
      }
      // eraseCells records only the blanks, so the moved cells need recording here.
      touch(cursorRow_, cursorColumn_, columns_ - 1);
      wrapPending_ = false;
      break;
    }
    case 'L':
    case 'M':
      // Outside the scroll region these do nothing. Inside it, only the rows from the cursor to
      // the region's bottom move.
      if (cursorRow_ >= scrollTop_ && cursorRow_ <= scrollBottom_) {
        if (byte == 'L') {
          scrollDown(cursorRow_, scrollBottom_, count);
        } else {
          scrollUp(cursorRow_, scrollBottom_, count);
        }
        cursorColumn_ = 0;
        wrapPending_ = false;
      }
      break;
    case 'S':
      scrollUp(scrollTop_, scrollBottom_, count);
      break;
    case 'T':
      scrollDown(scrollTop_, scrollBottom_, count);
      break;
    case 'r': {
      const int top = parameter(0, 1) - 1;
      const int bottom = std::min(parameter(1, rows_), rows_) - 1;
      // A region needs at least two rows; otherwise the old region and the cursor stay. CSI 5;20 r
      // gives rows 4 to 19, and CSI r alone the whole window.
      if (top < bottom) {
        scrollTop_ = top;
        scrollBottom_ = bottom;
        moveTo(0, 0);
      }
      break;
    }
    case 'm':
      selectGraphicRendition();
      break;
    default:
      break;  // CSI n (a query), CSI c and the rest: nothing to show
  }
}

void VtCellPlayer::selectGraphicRendition() {
  // CSI m without parameters means CSI 0 m, a reset.
  if (parameters_.empty()) parameters_.push_back(0);
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    const int value = parameters_[i] < 0 ? 0 : parameters_[i];
    const auto setForeground = [this](int pc) {
      // Only the low four bits change, so the background and any higher bits are kept;
      // setBackground does the same for bits 4 to 7.
      attributes_ = static_cast<std::uint16_t>((attributes_ & ~0x0F) | pc);
    };
    const auto setBackground = [this](int pc) {
      attributes_ = static_cast<std::uint16_t>((attributes_ & ~0xF0) | (pc << 4));
    };
    if (value == 0) {
      attributes_ = defaultAttributes_;
    } else if (value >= 30 && value <= 37) {
      setForeground(pcColourOfAnsi(value - 30));
    } else if (value >= 90 && value <= 97) {
      setForeground(pcColourOfAnsi(value - 90 + 8));
    } else if (value >= 40 && value <= 47) {
      setBackground(pcColourOfAnsi(value - 40));
    } else if (value >= 100 && value <= 107) {
      setBackground(pcColourOfAnsi(value - 100 + 8));
    } else if (value == 39) {
      setForeground(defaultAttributes_ & 0x0F);
    } else if (value == 49) {
      setBackground((defaultAttributes_ >> 4) & 0x0F);
    } else if (value == 38 || value == 48) {
      int pc = -1;
      // All three components must be there. The jump by 4, with the loop's own step, passes over
      // them, so that a component of 31 is not taken for a text colour.
      if (i + 4 < parameters_.size() && parameters_[i + 1] == 2) {
        pc = nearestPcColour(std::max(parameters_[i + 2], 0), std::max(parameters_[i + 3], 0),
                             std::max(parameters_[i + 4], 0));
        i += 4;
      } else if (i + 2 < parameters_.size() && parameters_[i + 1] == 5) {
        const int indexed = parameters_[i + 2];
        // Indexes from 16 up leave pc at -1: the colour stays as it is, but the parameters are
        // still used up.
        if (indexed >= 0 && indexed < 16) pc = pcColourOfAnsi(indexed);
        i += 2;
      } else {
        break;  // cut short: nothing more can be read
      }
      if (pc >= 0) {
        if (value == 38) {
          setForeground(pc);
        } else {
          setBackground(pc);
        }
      }
    }
    // Blink, bold and the rest have no colour of their own on the console.
  }
}

void VtCellPlayer::print(char32_t codePoint) {
  // The wrap put off by the character in the last column happens only now, so filling the bottom
  // row to its end does not scroll by itself.
  if (wrapPending_) {
    cursorColumn_ = 0;
    lineFeed();
  }
  // A cell holds a single UTF-16 unit, so a code point that would need a surrogate pair is shown
  // as U+FFFD.
  char16_t character = codePoint > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(codePoint);
  if (lineDrawing_ && codePoint >= 0x60 && codePoint <= 0x7E) {
    // The table starts at 0x60: q (0x71) is entry 17, the horizontal line U+2500.
    character = kLineDrawing[codePoint - 0x60];
  }
  cells_[index(cursorRow_, cursorColumn_)] = {character, attributes_};
  touch(cursorRow_, cursorColumn_, cursorColumn_);
  if (cursorColumn_ == columns_ - 1) {
    wrapPending_ = true;
  } else {
    ++cursorColumn_;
  }
}

void VtCellPlayer::lineFeed() {
  wrapPending_ = false;
  // Only the region's bottom row scrolls. Below the region the cursor moves down as far as the
  // window's last row and then stays there.
  if (cursorRow_ == scrollBottom_) {
    scrollUp(scrollTop_, scrollBottom_, 1);
  } else if (cursorRow_ < rows_ - 1) {
    ++cursorRow_;
  }
}

void VtCellPlayer::scrollUp(int top, int bottom, int count) {
  // A count as large as the region copies nothing and blanks all of it.
  count = std::min(count, bottom - top + 1);
  // From the top down, so each row is read before it is overwritten. With rows 2 to 5 and a count
  // of 1, row 3 goes to 2, 4 to 3, 5 to 4, and row 5 is blanked.
  for (int row = top; row + count <= bottom; ++row) {
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(row + count, 0)), columns_,
                cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 0)));
    touch(row, 0, columns_ - 1);
  }
  for (int row = bottom - count + 1; row <= bottom; ++row) eraseCells(row, 0, columns_ - 1);
}

void VtCellPlayer::scrollDown(int top, int bottom, int count) {
  count = std::min(count, bottom - top + 1);
  // From the bottom up, for the same reason: the other order would copy the top rows over and
  // over.
  for (int row = bottom; row - count >= top; --row) {
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(row - count, 0)), columns_,
                cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 0)));
    touch(row, 0, columns_ - 1);
  }
  for (int row = top; row < top + count; ++row) eraseCells(row, 0, columns_ - 1);
}

// Blanks one row from first to last, both included, and records the change. After CSI 44 m the
// blanks are blue, and so are the rows that a scroll brings in.
void VtCellPlayer::eraseCells(int row, int first, int last) {
  if (first > last) return;
  for (int column = first; column <= last; ++column) {
    // An erase leaves blanks in the colours now, as xterm does.
    cells_[index(row, column)] = {u' ', attributes_};
  }
  touch(row, first, last);
}

}  // namespace lbc
