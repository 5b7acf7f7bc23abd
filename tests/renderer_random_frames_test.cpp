// The renderer's updates against an independent picture of the same model:
// random changes, frame after frame, each frame's bytes fed into libvterm,
// whose screen and cursor must then match a second emulator that was given
// the whole model the plainest way (every written cell placed absolutely in
// its full colours). Covers column 80 and row 25, colour changes, cells the
// program has not written, the cursor hidden and shown, true colour, the
// stand-in glyph sets and a terminal smaller than 80x25.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/screen/pc_charset.h"
#include "console/terminal/renderer.h"
#include "support/random_screen_changes.h"
#include "support/vterm_screen.h"

namespace lbc {
namespace {

using testing::RandomChanges;
using testing::VtermScreen;

// What the terminal showed before the program started: rows 1 to 24 full
// of coloured text, short of the terminal's last column so that nothing
// wraps, the cursor on row 24 after its text.
std::string ownContent(int columns) {
  std::string out;
  for (int row = 1; row <= 24; ++row) {
    out += "\x1b[" + std::to_string(row) + "H\x1b[3" + std::to_string(row % 8) + "m";
    for (int column = 1; column < columns; ++column) {
      out += static_cast<char>('a' + (row + column) % 26);
    }
  }
  return out + "\x1b[0m\x1b[24;8H";
}
constexpr int kOwnCursorRow = 24;
constexpr int kOwnCursorColumn = 8;

// The whole model as plainly as it can be said: each written cell that fits
// placed absolutely, its colours from a reset, its glyph; then the cursor.
std::string plainRendering(const Screen& model, const RandomChanges& changes, ColourTier colours,
                           GlyphSet glyphs, int rows, int columns) {
  std::string out;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const auto i = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
      if (!changes.written(i)) continue;
      const Cell cell = model.cells()[i];
      const int foreground = cell.attribute & 0x0F;
      const int background = (cell.attribute >> 4) & 0x07;
      out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[0";
      if (colours == ColourTier::k256) {
        out += ";38;5;" + std::to_string(kPalette256OfPc[static_cast<std::size_t>(foreground)]) +
               ";48;5;" + std::to_string(kPalette256OfPc[static_cast<std::size_t>(background)]);
      } else if (colours == ColourTier::kDirect) {
        const Rgb fg = kPcPalette[static_cast<std::size_t>(foreground)];
        const Rgb bg = kPcPalette[static_cast<std::size_t>(background)];
        out += ";38;2;" + std::to_string(fg.red) + ";" + std::to_string(fg.green) + ";" +
               std::to_string(fg.blue) + ";48;2;" + std::to_string(bg.red) + ";" +
               std::to_string(bg.green) + ";" + std::to_string(bg.blue);
      } else {
        const int ansi = ansiColourOf(foreground);
        out += ";" + std::to_string(ansi < 8 ? 30 + ansi : 82 + ansi);
        out += ";" + std::to_string(40 + ansiColourOf(background));
      }
      if ((cell.attribute & 0x80) != 0) out += ";5";
      out += "m";
      if (glyphs == GlyphSet::kUtf8) {
        appendPcGlyph(out, cell.character);
      } else {
        const StandIn standIn = standInFor(cell.character, glyphs);
        out += standIn.lineDrawing ? "\x1b(0" : "\x1b(B";
        out += standIn.character;
      }
    }
  }
  out += "\x1b(B\x1b[0m";
  const int column = std::min(model.cursorColumn(), kScreenColumns);
  if (model.cursorShape() == CursorShape::kHidden || model.cursorRow() > rows || column > columns) {
    return out + "\x1b[?25l";
  }
  out += "\x1b[" + std::to_string(model.cursorRow()) + ";" + std::to_string(column) + "H";
  out += model.cursorShape() == CursorShape::kUnderline ? "\x1b[4 q" : "\x1b[2 q";
  return out + "\x1b[?25h";
}

// The first cells and the cursor where the two emulators differ; empty when
// they agree over rows 1 to `rows` and columns 1 to `columns`.
std::string differences(const VtermScreen& shown, const VtermScreen& expected, int rows,
                        int columns) {
  std::string report;
  int reported = 0;
  for (int row = 1; row <= rows && reported < 6; ++row) {
    for (int column = 1; column <= columns && reported < 6; ++column) {
      const bool same =
          shown.glyph(row, column) == expected.glyph(row, column) &&
          shown.foreground(row, column) == expected.foreground(row, column) &&
          shown.background(row, column) == expected.background(row, column) &&
          shown.foregroundIndex(row, column) == expected.foregroundIndex(row, column) &&
          shown.backgroundIndex(row, column) == expected.backgroundIndex(row, column) &&
          shown.defaultForeground(row, column) == expected.defaultForeground(row, column) &&
          shown.defaultBackground(row, column) == expected.defaultBackground(row, column) &&
          shown.blink(row, column) == expected.blink(row, column) &&
          !shown.otherAttributes(row, column);
      if (same) continue;
      ++reported;
      std::string glyphs;
      appendUtf8(glyphs, shown.glyph(row, column));
      glyphs += "' instead of '";
      appendUtf8(glyphs, expected.glyph(row, column));
      report += "row " + std::to_string(row) + ", column " + std::to_string(column) + ": '" +
                glyphs + "' (or its colours)\n";
    }
  }
  if (shown.cursorVisible() != expected.cursorVisible()) {
    report += expected.cursorVisible() ? "the cursor hidden\n" : "the cursor shown\n";
  } else if (expected.cursorVisible() && (shown.cursorRow() != expected.cursorRow() ||
                                          shown.cursorColumn() != expected.cursorColumn() ||
                                          shown.cursorShape() != expected.cursorShape())) {
    report += "the cursor at " + std::to_string(shown.cursorRow()) + "," +
              std::to_string(shown.cursorColumn()) + " instead of " +
              std::to_string(expected.cursorRow()) + "," + std::to_string(expected.cursorColumn()) +
              " (or in another shape)\n";
  }
  return report;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    out += code == 0x1B  ? std::string("\\e")
           : code < 0x20 ? "^" + std::string(1, static_cast<char>(code + 64))
                         : std::string(1, byte);
  }
  return out;
}

TEST(RendererRandomFrames, EveryFrameShowsTheModel) {
  const struct {
    const char* name;
    ColourTier colours;
    GlyphSet glyphs;
    bool takenAsFound;  // cells unwritten until the changes reach them
    int rows;
    int columns;
  } cases[] = {
      {"UTF-8, 16 colours", ColourTier::kSixteen, GlyphSet::kUtf8, false, 25, 80},
      {"UTF-8, true colour", ColourTier::kDirect, GlyphSet::kUtf8, false, 25, 80},
      {"UTF-8, 256 colours", ColourTier::k256, GlyphSet::kUtf8, false, 25, 80},
      {"UTF-8, taken as found, 30 rows", ColourTier::kSixteen, GlyphSet::kUtf8, true, 30, 80},
      {"DEC line drawing, taken as found", ColourTier::kSixteen, GlyphSet::kDecLineDrawing, true,
       25, 80},
      {"ASCII, true colour", ColourTier::kDirect, GlyphSet::kAscii, false, 25, 80},
      {"UTF-8, 20x60", ColourTier::kSixteen, GlyphSet::kUtf8, false, 20, 60},
      {"DEC line drawing, true colour, 24x79, taken as found", ColourTier::kDirect,
       GlyphSet::kDecLineDrawing, true, 24, 79},
  };
  constexpr int kFrames = 150;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool small = c.rows < kScreenRows || c.columns < kScreenColumns;
    const int drawnRows = small ? c.rows - 1 : kScreenRows;
    const int drawnColumns = std::min(c.columns, kScreenColumns);
    TerminalRenderer renderer(c.colours, c.glyphs);
    renderer.setTerminalSize(c.rows, c.columns);
    VtermScreen terminal(c.rows, c.columns);
    terminal.feed(ownContent(c.columns));
    Screen model;
    renderer.watch(model);
    RandomChanges changes(static_cast<unsigned>(c.rows * 100 + c.columns), !c.takenAsFound);
    if (c.takenAsFound) changes.takeTerminalAsFound(model, kOwnCursorRow, kOwnCursorColumn);
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame > 0) changes.apply(model);
      const std::string bytes = renderer.render(model);
      terminal.feed(bytes);
      VtermScreen expected(c.rows, c.columns);
      expected.feed(ownContent(c.columns));
      expected.feed(plainRendering(model, changes, c.colours, c.glyphs, drawnRows, drawnColumns));
      const std::string wrong = differences(terminal, expected, drawnRows, drawnColumns);
      ASSERT_EQ(wrong, "") << "frame " << frame << ", sent: " << printable(bytes) << "\n"
                           << terminal.dump();
      ASSERT_EQ(renderer.render(model), "") << "frame " << frame << ": nothing changed";
      if (small) {
        ASSERT_TRUE(terminal.rowText(c.rows).starts_with("Make the window 80x25"))
            << "frame " << frame << ", sent: " << printable(bytes) << "\n"
            << terminal.dump();
      }
    }
    EXPECT_EQ(terminal.scrolledOffRows(), 0);
    EXPECT_EQ(terminal.bellCount(), 0);
  }
}

}  // namespace
}  // namespace lbc
