/*
 * Drives the 25 by 80 screen model through its public calls and checks the cells, the cursor and
 * the current attribute afterwards. Two tables of cases feed parameterised tests, one for plain
 * text and line ends, one for control characters; each case starts on a new screen. The rule
 * behind many of them is that rows 1 to 24 form a window that scrolls and clears while row 25
 * stands apart. The last tests cover refused arguments, the reports sent to a watcher, and writing
 * by video byte offset.
 */
#include "console/screen/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/screen_text.h"

namespace lbc {
namespace {

using testing::errorOf;

using testing::rowText;

// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is erased. Leading blanks stay and count towards the size.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// An endColumn of 81 means the cursor waits past the end of a full row, with no wrap made yet. The
// first byte's place is the one after any scroll; firstRow 0 skips that check.
struct WriteCase {
  const char* name;
  int row, column;
  std::string text;
  bool keepWhole;
  bool line;
  int endRow, endColumn;
  int firstRow, firstColumn;  // where the text's first byte landed
  friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
};

class ScreenWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ScreenWrite, PlacesTextAndCursor) {
  const WriteCase& c = GetParam();
  Screen screen;
  screen.moveCursor(c.row, c.column);
  if (c.line) {
    screen.writeLine(c.text, c.keepWhole);
  } else {
    screen.writeText(c.text, c.keepWhole);
  }
  EXPECT_EQ(screen.cursorRow(), c.endRow);
  EXPECT_EQ(screen.cursorColumn(), c.endColumn);
  if (!c.text.empty() && c.firstRow > 0) {
    EXPECT_EQ(screen.cell(c.firstRow, c.firstColumn).character,
              static_cast<std::uint8_t>(c.text[0]));
  }
}

// Ten characters at column 75 have room for six. Kept whole, they start on row 6 and end at column
// 11; otherwise six stay on row 5, four wrap, and the cursor ends at column 5. A text of 100 fits
// no row, so it wraps at 80 even when it should be kept whole. A line end on row 24 scrolls its
// text up to row 23; on row 25 the text stays and the cursor goes to row 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenWrite,
    ::testing::Values(
        WriteCase{"FillsRow25WithoutScroll", 25, 1, std::string(80, 'x'), true, false, 25, 81, 25,
                  1},
        WriteCase{"FullRowLineEndsOnce", 10, 1, std::string(80, 'x'), true, true, 11, 1, 10, 1},
        WriteCase{"KeepWholeMovesToNextRow", 5, 75, "0123456789", true, false, 6, 11, 6, 1},
        WriteCase{"PictureTextWraps", 5, 75, "0123456789", false, false, 6, 5, 5, 75},
        WriteCase{"LongTextWraps", 3, 1, std::string(100, 'y'), true, false, 4, 21, 3, 1},
        WriteCase{"EmptyLineEnd", 7, 30, "", true, true, 8, 1, 0, 0},
        WriteCase{"LineOnRow24Scrolls", 24, 5, "abc", true, true, 24, 1, 23, 5},
        WriteCase{"LineOnRow25Scrolls", 25, 5, "abc", true, true, 24, 1, 25, 5},
        WriteCase{"ExactFitStays", 1, 71, "0123456789", true, false, 1, 81, 1, 71}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, Row25KeepsItsTextWhenTheWindowScrolls) {
  Screen screen;
  screen.moveCursor(25, 1);
  screen.writeText("bottom");
  screen.moveCursor(1, 1);
  screen.writeText("top");
  screen.moveCursor(2, 1);
  screen.writeText("second");
  // The line end comes from row 25, yet it scrolls rows 1 to 24: "top" is lost, "second" moves up
  // to row 1 and row 24 turns blank.
  screen.moveCursor(25, 10);
  screen.writeLine("");
  EXPECT_EQ(trimmed(rowText(screen, 25)), "bottom");
  EXPECT_EQ(trimmed(rowText(screen, 1)), "second");
  EXPECT_EQ(trimmed(rowText(screen, 24)), "");
}

TEST(Screen, EmptyTextPastTheEndMakesNoLineEnd) {
  Screen screen;
  screen.moveCursor(4, 71);
  screen.writeText("0123456789");
  screen.writeText("");
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.moveCursor(9, 9);  // a move from past the end scrolls nothing
  // The size is 80 only if the '9' in column 80 is still on row 4, since trimming takes blanks
  // from the right alone.
  EXPECT_EQ(trimmed(rowText(screen, 4)).size(), 80u);
}

TEST(Screen, ScrollBlanksInCurrentAttribute) {
  Screen screen;
  screen.setColours(14, 1);
  screen.moveCursor(24, 1);
  screen.writeLine("x");
  EXPECT_EQ(screen.cell(24, 40), (Cell{0x20, attributeOf(14, 1)}));
  EXPECT_EQ(screen.cell(23, 1), (Cell{'x', attributeOf(14, 1)}));
}

struct ControlCase {
  const char* name;
  int row, column;
  std::string text;
  int endRow, endColumn;
  friend void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }
};

class ScreenControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ScreenControl, MovesTheCursor) {
  const ControlCase& c = GetParam();
  Screen screen;
  screen.moveCursor(c.row, c.column);
  screen.writeText(c.text, false);
  EXPECT_EQ(screen.cursorRow(), c.endRow);
  EXPECT_EQ(screen.cursorColumn(), c.endColumn);
}

// Tab stops are columns 1, 9, 17 and so on up to 73; from 73 or beyond a tab goes to 81, past the
// end. Left and right wrap between rows inside the window, but not out of it: right stays at 24,80
// and left at 1,1. From row 25 neither left at column 1 nor up leads into the window.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenControl,
                         ::testing::Values(ControlCase{"TabFromColumn1", 3, 1, "\t", 3, 9},
                                           ControlCase{"TabOnAStop", 3, 9, "\t", 3, 17},
                                           ControlCase{"TabToTheLastStop", 3, 66, "\t", 3, 73},
                                           ControlCase{"TabJustBeforeTheLastStop", 3, 72, "\t", 3,
                                                       73},
                                           ControlCase{"TabNearEnd", 3, 75, "\t", 3, 81},
                                           ControlCase{"TabFromLastStop", 3, 73, "\t", 3, 81},
                                           ControlCase{"LineFeed", 3, 40, "\n", 4, 1},
                                           ControlCase{"CarriageReturn", 3, 40, "\r", 4, 1},
                                           ControlCase{"Home", 9, 40, "\x0b", 1, 1},
                                           ControlCase{"RightWraps", 5, 80, "\x1c", 6, 1},
                                           ControlCase{"RightStaysOnRow24", 24, 80, "\x1c", 24, 80},
                                           ControlCase{"Right", 5, 10, "\x1c", 5, 11},
                                           ControlCase{"LeftWrapsUp", 5, 1, "\x1d", 4, 80},
                                           ControlCase{"LeftStaysOnRow1", 1, 1, "\x1d", 1, 1},
                                           ControlCase{"LeftStaysOnRow25", 25, 1, "\x1d", 25, 1},
                                           ControlCase{"Up", 5, 7, "\x1e", 4, 7},
                                           ControlCase{"UpNotFromRow1", 1, 7, "\x1e", 1, 7},
                                           ControlCase{"UpNotFromRow25", 25, 7, "\x1e", 25, 7},
                                           ControlCase{"Down", 5, 7, "\x1f", 6, 7},
                                           ControlCase{"DownNotFromRow24", 24, 7, "\x1f", 24, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, ControlGlyphsAreWrittenAndBellRings) {
  Screen screen;
  int bells = 0;
  screen.setBellHandler([&bells] { ++bells; });
  screen.moveCursor(2, 1);
  // The explicit length keeps the zero byte, which would otherwise end the string. Four bytes take
  // a cell each and the bell takes none, hence column 5.
  screen.writeText(std::string("\x01\x08\x1b\x00\x07", 5));
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(screen.cell(2, 1).character, 1);
  EXPECT_EQ(screen.cell(2, 2).character, 8);
  EXPECT_EQ(screen.cell(2, 3).character, 27);
  EXPECT_EQ(screen.cell(2, 4).character, 0);
  EXPECT_EQ(screen.cursorColumn(), 5);
}

TEST(Screen, FormFeedClearsTheWindowOnly) {
  Screen screen;
  screen.moveCursor(25, 1);
  screen.writeText("keep");
  screen.moveCursor(3, 3);
  screen.writeText("gone");
  screen.setColours(0, 2);
  screen.writeText("\x0c");
  EXPECT_EQ(trimmed(rowText(screen, 3)), "");
  EXPECT_EQ(screen.cell(3, 3).attribute, attributeOf(0, 2));
  EXPECT_EQ(trimmed(rowText(screen, 25)), "keep");
  EXPECT_EQ(screen.cursorRow(), 1);
}

TEST(Screen, ClearScreenFillsAllRowsInCurrentAttribute) {
  Screen screen;
  screen.moveCursor(25, 80);
  screen.writeText("z");
  screen.setColours(0, 2);
  screen.clearScreen();
  // The second 0x20 is an attribute, black on green (2 * 16 + 0), not a blank. Unlike a form feed,
  // the clear reaches row 25 too.
  for (const Cell& cell : screen.cells()) ASSERT_EQ(cell, (Cell{0x20, 0x20}));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, AttributeArithmetic) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t attribute;
  };
  // Foreground 16 and above sets the blink bit 0x80, and the background keeps only its low three
  // bits. So 28 on 9 is 0x80 + 1 * 16 + 12 = 156, and 15 on 15 gives 0x7F.
  for (const Case& c : {Case{28, 9, 156}, Case{7, 0, 7}, Case{15, 15, 0x7F}, Case{16, 0, 0x80},
                        Case{31, 8, 0x8F}, Case{0, 2, 0x20}}) {
    Screen screen;
    screen.setColours(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute) << c.foreground << " on " << c.background;
  }
  Screen screen;
  screen.setColours(0, 2);
  screen.setColours(14);  // the background stays
  EXPECT_EQ(screen.attribute(), attributeOf(14, 2));
}

TEST(Screen, FailingArgumentsChangeNothing) {
  Screen screen;
  screen.setColours(12, 1);
  screen.moveCursor(7, 9);
  const auto before = screen.cells();
  struct Case {
    const char* name;
    std::function<void()> action;
  };
  // Column 81 is refused here although writing can leave the cursor there. In the pairs with one
  // valid half, such as 7 on 16, that half must not take effect either.
  const Case cases[] = {
      {"row 26", [&] { screen.moveCursor(26, 1); }},
      {"row 0", [&] { screen.moveCursor(0, 1); }},
      {"column 0", [&] { screen.moveCursor(1, 0); }},
      {"column 81", [&] { screen.moveCursor(1, 81); }},
      {"negative", [&] { screen.moveCursor(-1, -1); }},
      {"foreground 32", [&] { screen.setColours(32); }},
      {"foreground -1", [&] { screen.setColours(-1, 0); }},
      {"background 16", [&] { screen.setColours(7, 16); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.action), kIllegalFunctionCall) << c.name;
    EXPECT_EQ(screen.cursorRow(), 7) << c.name;
    EXPECT_EQ(screen.cursorColumn(), 9) << c.name;
    EXPECT_EQ(screen.attribute(), attributeOf(12, 1)) << c.name;
  }
  EXPECT_EQ(screen.cells(), before);
  EXPECT_EQ(errorOf([&] { screen.moveCursor(25, 1); }), 0);
}

// Whoever watches the model is told of every cell that changes: a cell
// written, a row of a scroll, or the whole screen cleared.
TEST(Screen, EveryChangedCellIsReported) {
  // Marks the cells each report covers. A scroll marks its rows whole, since any cell in them may
  // have changed.
  class Reported final : public ScreenWatcher {
   public:
    void cellWritten(int row, int column) override { mark(row, column); }
    void rowsScrolledUp(int bottomRow) override {
      for (int row = 1; row <= bottomRow; ++row) markRow(row);
    }
    void screenCleared() override {
      for (int row = 1; row <= kScreenRows; ++row) markRow(row);
    }
    // Marks nothing, so cells changed by taking the terminal as found must also be reported
    // through one of the other calls.
    void takenAsFound() override {}
    bool test(int row, int column) const { return cells_[index(row, column)]; }

   private:
    static std::size_t index(int row, int column) {
      return static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
    }
    void mark(int row, int column) { cells_[index(row, column)] = true; }
    void markRow(int row) {
      for (int column = 1; column <= kScreenColumns; ++column) mark(row, column);
    }
    std::vector<bool> cells_ = std::vector<bool>(kScreenRows * kScreenColumns, false);
  };
  const struct {
    const char* name;
    std::function<void(Screen&)> change;
  } cases[] = {
      {"text that wraps", [](Screen& s) { s.writeText(std::string(100, 'w'), false); }},
      {"a line on row 24",
       [](Screen& s) {
         s.moveCursor(24, 70);
         s.writeLine("scrolls");
       }},
      {"a character past the end of row 25",
       [](Screen& s) {
         // placeCursor sets the place past the end directly, without a full row being written
         // first.
         s.placeCursor(25, kPastEndColumn);
         s.putCharacter('x');
       }},
      {"a tab and a form feed", [](Screen& s) { s.writeText("\t\x0c", false); }},
      {"a clear",
       [](Screen& s) {
         s.setColours(1, 2);
         s.clearScreen();
       }},
      {"video bytes",
       [](Screen& s) {
         s.setVideoByte(161, 0x4F);
         s.setVideoByte(3998, 'v');
       }},
      {"all 25 rows scrolled", [](Screen& s) { s.scrollUp(kScreenRows); }},
      {"taken as found on row 25", [](Screen& s) { s.takeTerminalAsFound(25, 3); }},
  };
  for (const auto& c : cases) {
    Screen screen;
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
      // No cell is blank, and each differs from the one below it: 80 columns shift the letter by
      // two. A scroll or a clear therefore shows as a change.
      screen.setCell(i / kScreenColumns + 1, i % kScreenColumns + 1,
                     Cell{static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(i)});
    }
    screen.moveCursor(3, 75);
    // Copied after the filling and before the watcher is added, so only the change under test is
    // compared and reported.
    const Screen before = screen;
    Reported reported;
    screen.addWatcher(reported);
    c.change(screen);
    int changed = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        // The check runs one way: reporting an unchanged cell is allowed, missing a changed one is
        // not.
        if (screen.cell(row, column) == before.cell(row, column)) continue;
        ++changed;
        EXPECT_TRUE(reported.test(row, column)) << c.name << ": " << row << "," << column;
      }
    }
    // Without this, a change that altered nothing would pass unnoticed.
    EXPECT_GT(changed, 0) << c.name;
  }
}

TEST(Screen, VideoBytesLandInCellsAndNowhereElse) {
  Screen screen;
  // Even offsets hold characters and odd ones attributes, 160 bytes to a row: 160 and 161 make up
  // row 2, column 1, and 3999 is the attribute of the last cell, whose character stays blank.
  screen.setVideoByte(160, 'A');
  screen.setVideoByte(161, 0x1E);
  screen.setVideoByte(3999, 0x4F);
  screen.setVideoByte(4000, 'X');  // beyond the screen: ignored
  screen.setVideoByte(-1, 'X');
  EXPECT_EQ(screen.cell(2, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(screen.cell(25, 80), (Cell{0x20, 0x4F}));
}

}  // namespace
}  // namespace lbc
