// The cell renderer, which shows the model on a console that does not act on
// VT sequences. Its cells, frame after frame of random changes, are applied
// to a plain grid of console cells (two of them, each with its renderer, on
// one model), which must then show the model: every
// written cell that fits as its glyph and colours, every other cell as the
// console's own content (scrolled as the model scrolled it, gone after a
// repaint), the notice of a small window, and the cursor.
#include "console/terminal/cell_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen/pc_charset.h"
#include "console/terminal/renderer.h"
#include "support/random_screen_changes.h"

namespace lbc {
namespace {

using testing::RandomChanges;

constexpr std::uint8_t kOwnColours = 0x17;  // the console's own: grey on blue

// A console as plain as can be: its cells, its cursor, ConsoleCells applied.
class PlainConsole {
 public:
  PlainConsole(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        cells_(static_cast<std::size_t>(rows * columns), {u' ', kOwnColours}) {}

  // Rows 1 to 24 full of coloured text, short of the last column.
  void fillWithOwnContent() {
    for (int row = 1; row <= 24 && row <= rows_; ++row) {
      for (int column = 1; column < columns_; ++column) {
        at(row, column) = {static_cast<char16_t>(u'a' + (row + column) % 26),
                           static_cast<std::uint8_t>(row % 8)};
      }
    }
  }
  void blank() { std::fill(cells_.begin(), cells_.end(), ConsoleCell{u' ', kOwnColours}); }

  ConsoleCell& at(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

  void scrollUp(int bottom) {
    bottom = std::min(bottom, rows_);
    if (bottom < 2) return;
    for (int row = 1; row < bottom; ++row) {
      for (int column = 1; column <= columns_; ++column) at(row, column) = at(row + 1, column);
    }
    for (int column = 1; column <= columns_; ++column) at(bottom, column) = {u' ', kOwnColours};
  }

  void apply(const ConsoleCells& update) {
    for (const int bottom : update.scrolls) scrollUp(bottom);
    for (int row = update.clearFrom.value_or(rows_ + 1); row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) at(row, column) = {u' ', kOwnColours};
    }
    for (const ConsoleSpan& span : update.spans) {
      ASSERT_GE(span.start.row, 1);
      ASSERT_LE(span.start.row, rows_);
      ASSERT_GE(span.start.column, 1);
      ASSERT_LE(span.start.column + static_cast<int>(span.cells.size()) - 1, columns_);
      int column = span.start.column;
      for (ConsoleCell cell : span.cells) {
        if (span.consoleColours) cell.attribute = kOwnColours;
        at(span.start.row, column++) = cell;
      }
    }
    if (update.cursorPlace) cursor = *update.cursorPlace;
    cursorVisible = update.cursorVisible;
    cursorShape = update.cursorShape;
  }

  WindowPlace cursor{1, 1};
  bool cursorVisible = true;
  ConsoleCursorShape cursorShape = ConsoleCursorShape::kConsoles;

 private:
  int rows_;
  int columns_;
  std::vector<ConsoleCell> cells_;
};

std::string describe(ConsoleCell cell) {
  std::string text;
  appendUtf8(text, cell.character);
  return "'" + text + "' in " + std::to_string(cell.attribute);
}

// The first cells where `shown` differs from what the model and the
// console's own content (`own`) make; empty when none does.
std::string differences(PlainConsole& shown, PlainConsole& own, const Screen& model,
                        const RandomChanges& changes, int rows, int columns) {
  const bool small = rows < kScreenRows || columns < kScreenColumns;
  const int drawnRows = small ? std::min(rows, kScreenRows) - 1 : kScreenRows;
  std::string report;
  for (int row = 1; row <= rows && report.size() < 400; ++row) {
    for (int column = 1; column <= columns; ++column) {
      if (small && row == std::min(rows, kScreenRows)) continue;  // the notice's
      const auto i = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
      ConsoleCell want = own.at(row, column);
      if (row <= drawnRows && column <= kScreenColumns && changes.written(i)) {
        const Cell cell = model.cells()[i];
        want = {static_cast<char16_t>(pcGlyph(cell.character)),
                static_cast<std::uint8_t>(cell.attribute & 0x7F)};
      }
      if (!(shown.at(row, column) == want)) {
        report += "row " + std::to_string(row) + ", column " + std::to_string(column) + ": " +
                  describe(shown.at(row, column)) + " instead of " + describe(want) + "\n";
      }
    }
  }
  return report;
}

// Two consoles show one model, each from its own record of what it shows:
// one takes every frame and is resized once, the other only every third
// frame, so the scrolls and the writes it is told of pile up in between.
TEST(CellRenderer, EveryFrameShowsTheModel) {
  const struct {
    const char* name;
    bool takenAsFound;  // cells unwritten until the changes reach them
    int rows;
    int columns;
  } cases[] = {
      {"25x80", false, 25, 80},
      {"taken as found, 25x80", true, 25, 80},
      {"taken as found, 30x100", true, 30, 100},
      {"30x100", false, 30, 100},
      {"20x60", false, 20, 60},
      {"taken as found, 24x79", true, 24, 79},
  };
  constexpr int kFrames = 200;
  constexpr int kResizedFrame = 120;  // the first console's window changed under the program
  struct Shown {
    int every;  // renders every that many frames
    bool resized;
    CellRenderer renderer;
    PlainConsole console;
    PlainConsole own;  // what the console keeps of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool small = c.rows < kScreenRows || c.columns < kScreenColumns;
    Shown consoles[] = {
        {1, true, {}, {c.rows, c.columns}, {c.rows, c.columns}},
        {3, false, {}, {c.rows, c.columns}, {c.rows, c.columns}},
    };
    Screen model;
    for (Shown& shown : consoles) {
      shown.renderer.setTerminalSize(c.rows, c.columns);
      shown.renderer.watch(model);
      shown.console.fillWithOwnContent();
      shown.own.fillWithOwnContent();
    }
    RandomChanges changes(static_cast<unsigned>(c.rows * 100 + c.columns), !c.takenAsFound);
    if (c.takenAsFound) changes.takeTerminalAsFound(model, 24, 8);
    int scrolls = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame > 0) changes.apply(model);
      // Now and then the text window scrolls, over the console's own content
      // too (in a window of 80x25 or more: one that is smaller at the start
      // is refused, and a repaint after a resize leaves nothing of its own).
      if (frame % 17 == 5 && !small) {
        if (changes.anyUnwritten()) {
          for (Shown& shown : consoles) shown.own.scrollUp(kWindowRows);
          ++scrolls;
        }
        changes.scrollWindowUp(model);
      }
      for (Shown& shown : consoles) {
        if (frame % shown.every != 0) continue;
        SCOPED_TRACE("the console of every " + std::to_string(shown.every) + " frames, frame " +
                     std::to_string(frame));
        const bool resized = shown.resized && frame == kResizedFrame;
        if (resized) shown.renderer.invalidate();
        if ((frame == 0 && !c.takenAsFound) || resized) shown.own.blank();
        PlainConsole& console = shown.console;
        const ConsoleCells update = shown.renderer.render(model);
        console.apply(update);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string wrong =
            differences(console, shown.own, model, changes, c.rows, c.columns);
        ASSERT_EQ(wrong, "");
        ASSERT_FALSE(shown.renderer.render(model).changesCells()) << "nothing changed";

        const int column = std::min(model.cursorColumn(), kScreenColumns);
        const bool fits = small ? model.cursorRow() < std::min(c.rows, kScreenRows) &&
                                      column <= std::min(c.columns, kScreenColumns)
                                : true;
        ASSERT_EQ(console.cursorVisible, fits && model.cursorShape() != CursorShape::kHidden);
        if (console.cursorVisible) {
          ASSERT_EQ(console.cursor.row, model.cursorRow());
          ASSERT_EQ(console.cursor.column, column);
        } else if (!update.spans.empty()) {
          // Hidden, it stands where the drawing ended, as on a terminal.
          const ConsoleSpan& last = update.spans.back();
          ASSERT_EQ(console.cursor.row, last.start.row);
          ASSERT_EQ(console.cursor.column,
                    std::min(last.start.column + static_cast<int>(last.cells.size()), c.columns));
        }
        if (console.cursorVisible) {
          ASSERT_EQ(console.cursorShape, model.cursorShape() == CursorShape::kBlock
                                             ? ConsoleCursorShape::kBlock
                                             : ConsoleCursorShape::kUnderline);
        }
        if (small) {
          const int row = std::min(c.rows, kScreenRows);
          const std::u16string_view notice = u"Make the window 80x25";
          for (int i = 0; i < static_cast<int>(notice.size()); ++i) {
            ASSERT_EQ(console.at(row, i + 1), (ConsoleCell{notice[i], kOwnColours}))
                << "the notice's column " << i + 1;
          }
        }
      }
    }
    if (c.takenAsFound && !small) {
      EXPECT_GT(scrolls, 0) << "no scroll over the console's own content";
    }
  }
}

// The end: the cursor shown in the console's own shape at the model's
// cursor, from past the end of a row on the next line; after a signal, on
// a fresh line below the rows in use. A new line from the window's last row
// scrolls the window.
TEST(CellRenderer, TheEndShowsTheCursorWhereTheTerminalWouldHaveIt) {
  const struct {
    const char* name;
    bool leaving;
    int rows;
    int cursorRow;
    int cursorColumn;
    int textRow;  // 0: none
    std::vector<int> scrolls;
    WindowPlace cursor;
  } cases[] = {
      {"at the model's cursor", false, 25, 10, 5, 0, {}, {10, 5}},
      {"past the end of a row", false, 25, 12, kPastEndColumn, 0, {}, {13, 1}},
      {"past the end of the last row", false, 25, 25, kPastEndColumn, 0, {25}, {25, 1}},
      {"past the end of row 25 of 30", false, 30, 25, kPastEndColumn, 0, {}, {26, 1}},
      {"leaving below the text", true, 25, 3, 7, 20, {}, {21, 1}},
      {"leaving below the cursor", true, 25, 14, 7, 0, {}, {15, 1}},
      {"leaving from the last row", true, 25, 3, 7, 25, {25}, {25, 1}},
      {"leaving from row 25 of 30", true, 30, 3, 7, 25, {}, {26, 1}},
  };
  for (const auto& c : cases) {
    CellRenderer renderer;
    renderer.setTerminalSize(c.rows, kScreenColumns);
    Screen model;
    if (c.textRow != 0) model.setCell(c.textRow, 40, Cell{'x', 0x07});
    model.placeCursor(c.cursorRow, c.cursorColumn);
    model.setCursorShape(CursorShape::kBlock);
    renderer.render(model);
    const ConsoleCells end = c.leaving ? renderer.leaveCells(model) : renderer.restoreCells(model);
    EXPECT_EQ(end.scrolls, c.scrolls) << c.name;
    EXPECT_FALSE(end.clearFrom) << c.name;
    EXPECT_TRUE(end.spans.empty()) << c.name;
    ASSERT_TRUE(end.cursorPlace) << c.name;
    EXPECT_EQ(end.cursorPlace->row, c.cursor.row) << c.name;
    EXPECT_EQ(end.cursorPlace->column, c.cursor.column) << c.name;
    EXPECT_TRUE(end.cursorVisible) << c.name;
    EXPECT_EQ(end.cursorShape, ConsoleCursorShape::kConsoles) << c.name;
  }
}

}  // namespace
}  // namespace lbc
