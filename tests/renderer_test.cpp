// The terminal renderer, checked through a real terminal emulator: what it
// sends is fed into libvterm, whose screen must then show the model.
#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/screen/pc_charset.h"
#include "support/vterm_screen.h"

namespace lbc {
namespace {

using testing::ColourForm;
using testing::TerminalCursorShape;
using testing::VtermScreen;

int countOf(std::string_view haystack, std::string_view needle) {
  int count = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// Cursor moves in the renderer's output: each run of CSI cursor sequences
// (A, B, C, D, G, H, d) and CR, LF, BS counts once.
int cursorMovesIn(std::string_view bytes) {
  int moves = 0;
  bool inMove = false;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = at + 1;
    bool positioning = bytes[at] == '\r' || bytes[at] == '\n' || bytes[at] == '\b';
    if (bytes.substr(at, 2) == "\x1b[") {
      end = at + 2;
      while (end < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
        ++end;
      }
      positioning = end < bytes.size() &&
                    std::string_view("ABCDGHd").find(bytes[end]) != std::string_view::npos;
      ++end;
    }
    if (positioning && !inMove) ++moves;
    inMove = positioning;
    at = end;
  }
  return moves;
}

// Every cell of the model in turn takes a byte 0-255 and an attribute 0-255,
// so one screen shows all glyphs and every colour pair with and without blink.
Screen everyGlyphAndAttribute() {
  Screen screen;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const auto value = static_cast<std::uint8_t>(i % 256);
    const auto attribute = static_cast<std::uint8_t>((i / 256 * 37 + i) % 256);
    screen.setCell(i / kScreenColumns + 1, i % kScreenColumns + 1, Cell{value, attribute});
  }
  return screen;
}

TEST(RendererCharset, KnownGlyphsOfCodePage437) {
  const struct {
    std::uint8_t code;
    char32_t glyph;
  } cases[] = {
      {0, U' '},   {1, U'☺'},   {3, U'♥'},   {7, U'•'},   {10, U'◙'},  {13, U'♪'},
      {20, U'¶'},  {27, U'←'},  {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'},
      {127, U'⌂'}, {128, U'Ç'}, {155, U'¢'}, {158, U'₧'}, {176, U'░'}, {179, U'│'},
      {186, U'║'}, {201, U'╔'}, {205, U'═'}, {219, U'█'}, {224, U'α'}, {225, U'ß'},
      {230, U'µ'}, {237, U'φ'}, {249, U'∙'}, {250, U'·'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pcGlyph(c.code), c.glyph) << "byte " << int{c.code};
  }
}

TEST(RendererCharset, CodePointsLeadBackToTheirByte) {
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(pcByteForCodePoint(pcGlyph(byte)), byte) << "byte " << code;
  }
  EXPECT_EQ(pcByteForCodePoint(U' '), 32);
  EXPECT_EQ(pcByteForCodePoint(U'\r'), std::nullopt);
  EXPECT_EQ(pcByteForCodePoint(U'\x1b'), std::nullopt);
  EXPECT_EQ(pcByteForCodePoint(U'€'), std::nullopt);
  EXPECT_EQ(pcByteForCodePoint(U'\u0080'), std::nullopt);
}

TEST(RendererCharset, Utf8OfGlyphs) {
  std::string out;
  appendPcGlyph(out, 'A');
  appendPcGlyph(out, 0x82);  // é, two bytes
  appendPcGlyph(out, 0x01);  // ☺, three bytes
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x98\xBA");
}

// All 256 glyphs and all 256 attributes, in each colour tier.
TEST(Renderer, FirstRenderShowsEveryGlyphAndColour) {
  const struct {
    const char* name;
    ColourTier tier;
    ColourForm form;
  } tiers[] = {
      {"16 colours", ColourTier::kSixteen, ColourForm::kIndexed},
      {"256 colours", ColourTier::k256, ColourForm::kPalette256},
      {"direct colour", ColourTier::kDirect, ColourForm::kTrueColour},
  };
  for (const auto& tier : tiers) {
    SCOPED_TRACE(tier.name);
    const Screen model = everyGlyphAndAttribute();
    TerminalRenderer renderer(tier.tier);
    VtermScreen terminal;
    const std::string bytes = renderer.render(model);
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H", 0), 0u) << "a full repaint starts afresh";
    terminal.feed(bytes);
    EXPECT_EQ(terminal.differencesFrom(model, tier.form), "");
    EXPECT_FALSE(terminal.altScreen());
    EXPECT_EQ(terminal.scrolledOffRows(), 0) << "writing cell 25,80 must not scroll";
    EXPECT_EQ(terminal.bellCount(), 0);
  }
}

// The PC counts colours blue-green-red: a few pairs read through the
// emulator's own palette numbers.
TEST(Renderer, PcColoursUseTheMatchingAnsiColours) {
  const struct {
    std::uint8_t attribute;
    int foregroundIndex;
    int backgroundIndex;
    bool blink;
  } cases[] = {
      {0x07, 7, 0, false},   // grey on black
      {0x1E, 11, 4, false},  // yellow on blue
      {0x41, 4, 1, false},   // blue on red
      {0x36, 3, 6, false},   // brown on cyan
      {0x9C, 9, 4, true},    // light red, blinking, on blue
      {0xF8, 8, 7, true},    // dark grey, blinking, on grey
  };
  Screen model;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    model.setCell(1, static_cast<int>(i) + 1, Cell{'X', cases[i].attribute});
  }
  TerminalRenderer renderer;
  VtermScreen terminal;
  terminal.feed(renderer.render(model));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int column = static_cast<int>(i) + 1;
    SCOPED_TRACE("attribute " + std::to_string(cases[i].attribute));
    EXPECT_EQ(terminal.foregroundIndex(1, column), cases[i].foregroundIndex);
    EXPECT_EQ(terminal.backgroundIndex(1, column), cases[i].backgroundIndex);
    EXPECT_EQ(terminal.blink(1, column), cases[i].blink);
  }
}

TEST(Renderer, CursorPlaceVisibilityAndShape) {
  const struct {
    CursorShape shape;
    int row;
    int column;
    bool visible;
    TerminalCursorShape shown;
    int shownColumn;
  } cases[] = {
      {CursorShape::kUnderline, 12, 40, true, TerminalCursorShape::kUnderline, 40},
      {CursorShape::kBlock, 25, 1, true, TerminalCursorShape::kBlock, 1},
      {CursorShape::kUnderline, 3, 81, true, TerminalCursorShape::kUnderline, 80},
      {CursorShape::kHidden, 5, 5, false, TerminalCursorShape::kBlock, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cursor at " + std::to_string(c.row) + "," + std::to_string(c.column));
    Screen model;
    model.placeCursor(c.row, c.column);
    model.setCursorShape(c.shape);
    TerminalRenderer renderer;
    VtermScreen terminal;
    terminal.feed(renderer.render(model));
    EXPECT_EQ(terminal.cursorVisible(), c.visible);
    if (!c.visible) continue;
    EXPECT_EQ(terminal.cursorShape(), c.shown);
    EXPECT_EQ(terminal.cursorRow(), c.row);
    EXPECT_EQ(terminal.cursorColumn(), c.shownColumn);
  }
}

TEST(Renderer, CursorSequencesOnlyWhenTheyChange) {
  Screen model;
  model.setCursorShape(CursorShape::kUnderline);
  model.placeCursor(10, 10);
  TerminalRenderer renderer;
  VtermScreen terminal;
  terminal.feed(renderer.render(model));
  EXPECT_EQ(renderer.render(model), "") << "nothing changed";

  model.setCursorShape(CursorShape::kBlock);
  EXPECT_EQ(renderer.render(model), "\x1b[2 q") << "only the shape changed";

  model.placeCursor(10, 11);
  EXPECT_EQ(renderer.render(model), "\x1b[C") << "only the place changed, one to the right";

  model.setCursorShape(CursorShape::kHidden);
  EXPECT_EQ(renderer.render(model), "\x1b[?25l");
  model.placeCursor(2, 2);
  EXPECT_EQ(renderer.render(model), "") << "a hidden cursor is not moved";

  model.setCursorShape(CursorShape::kBlock);
  const std::string shown = renderer.render(model);
  EXPECT_EQ(shown, "\x1b[2;2H\x1b[?25h") << "the shape is still the block";
  terminal.feed(shown);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 2);
  EXPECT_EQ(terminal.cursorColumn(), 2);
}

TEST(Renderer, IncrementalUpdateSendsOnlyChangedCells) {
  Screen model;
  model.clearScreen();
  TerminalRenderer renderer;
  renderer.watch(model);
  VtermScreen terminal;
  terminal.feed(renderer.render(model));

  // A run of three neighbours on row 5 and one cell far away, in new colours.
  model.moveCursor(5, 10);
  model.setColours(14, 1);
  model.writeText("ABC", false);
  model.setColours(28, 1);
  model.moveCursor(20, 80);
  model.writeText("Z", false);
  const std::string update = renderer.render(model);
  terminal.feed(update);

  EXPECT_EQ(terminal.differencesFrom(model), "");
  EXPECT_EQ(cursorMovesIn(update), 2) << "one move per run of changed cells";
  EXPECT_EQ(countOf(update, "m"), 2) << "one colour change per new attribute";
  EXPECT_NE(update.find("ABC"), std::string::npos) << "neighbours follow each other";
  EXPECT_LT(update.size(), 40u) << update;
  EXPECT_EQ(renderer.render(model), "");
}

// After a cell in the terminal's last column the terminal waits to wrap, and
// where its cursor stands differs from one terminal to another (an emulator
// like libvterm cannot tell): the next cell, or the cursor, is placed by an
// absolute move, never by one relative to a place that is not known.
TEST(Renderer, AfterTheLastColumnTheNextPlaceIsAbsolute) {
  const struct {
    const char* name;
    int columns;  // of the terminal
    int nextRow;  // of the cell after 'Z' at row 5 in the last column; 0: none
    int nextColumn;
    int cursorRow;  // shown there at the end
    int cursorColumn;
  } cases[] = {
      {"the start of the next row", 80, 6, 1, 6, 2},
      {"further on in the next row", 80, 6, 4, 6, 5},
      {"the cursor on the cell itself", 80, 0, 0, 5, 80},
      {"the cursor past the end of the row", 80, 0, 0, 5, 81},
      {"a terminal of 60 columns, the next row", 60, 6, 1, 6, 2},
      {"a terminal of 60 columns, the cursor there", 60, 0, 0, 5, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen model;
    model.setCursorShape(CursorShape::kBlock);
    model.placeCursor(5, 1);
    TerminalRenderer renderer;
    renderer.watch(model);
    renderer.setTerminalSize(kScreenRows, c.columns);
    renderer.render(model);

    model.setCell(5, c.columns, Cell{'Z', 0x07});
    if (c.nextRow != 0) model.setCell(c.nextRow, c.nextColumn, Cell{'Y', 0x1E});
    model.placeCursor(c.cursorRow, c.cursorColumn);
    const std::string update = renderer.render(model);
    const std::size_t z = update.find('Z');
    ASSERT_NE(z, std::string::npos) << update;
    const std::string after = update.substr(z + 1);
    std::size_t end = 2;
    while (end < after.size() &&
           (std::isdigit(static_cast<unsigned char>(after[end])) || after[end] == ';')) {
      ++end;
    }
    EXPECT_TRUE(after.starts_with("\x1b[") && end < after.size() && after[end] == 'H')
        << "after Z: " << after;
  }
}

TEST(Renderer, SameColoursAreNotSentAgain) {
  Screen model;
  TerminalRenderer renderer;
  renderer.watch(model);
  VtermScreen terminal;
  terminal.feed(renderer.render(model));
  model.setColours(2, 4);
  model.moveCursor(3, 1);
  model.writeText("one", false);
  model.moveCursor(9, 1);
  model.writeText("two", false);
  const std::string update = renderer.render(model);
  terminal.feed(update);
  EXPECT_EQ(terminal.differencesFrom(model), "");
  EXPECT_EQ(countOf(update, "m"), 1) << update;
}

TEST(Renderer, ClearAlsoClearsTheRowsBelowTheForm) {
  const auto drawForm = [](Screen& model) {
    model.setColours(0, 2);
    model.clearScreen();
    model.moveCursor(25, 1);
    model.writeText("row 25", false);
  };
  for (const int terminalRows : {25, 30}) {
    SCOPED_TRACE(std::to_string(terminalRows) + " terminal rows");
    // Two terminals show the model, each renderer told of the clear.
    Screen model;
    TerminalRenderer renderers[2];
    VtermScreen terminals[] = {VtermScreen(terminalRows, 80), VtermScreen(terminalRows, 80)};
    for (TerminalRenderer& renderer : renderers) renderer.watch(model);
    drawForm(model);
    for (int i = 0; i < 2; ++i) {
      terminals[i].feed(renderers[i].render(model));
      if (terminalRows > kScreenRows) terminals[i].feed("\x1b[30;1Hleft over\x1b[27;5Hmore");
    }

    // The same form again: only the clear tells the renderers anything changed.
    drawForm(model);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("terminal " + std::to_string(i + 1));
      terminals[i].feed(renderers[i].render(model));
      EXPECT_EQ(terminals[i].differencesFrom(model), "") << "row 25 stays as the model has it";
      for (int row = kScreenRows + 1; row <= terminalRows; ++row) {
        EXPECT_EQ(terminals[i].rowText(row), "") << "row " << row;
        EXPECT_TRUE(terminals[i].defaultBackground(row, 1)) << "row " << row;
      }
    }
  }
}

TEST(Renderer, ModelBytesNeverActAsControls) {
  const std::vector<std::uint8_t> hostile = {27, '[', '2', 'J',  0x9B, '3',  '1',  'm',  7,   8,
                                             10, 13,  0,   0x90, 0x9D, 0x84, 0x85, 0x1b, 'c', 127};
  Screen model;
  model.moveCursor(10, 1);
  for (const std::uint8_t byte : hostile) model.putCharacter(byte);
  TerminalRenderer renderer;
  VtermScreen terminal;
  const std::string bytes = renderer.render(model);
  terminal.feed(bytes);

  EXPECT_EQ(terminal.differencesFrom(model), "");
  EXPECT_EQ(terminal.glyph(10, 1), U'←');
  EXPECT_EQ(terminal.glyph(10, 5), U'¢');
  EXPECT_EQ(terminal.bellCount(), 0);
  EXPECT_EQ(terminal.scrolledOffRows(), 0);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    EXPECT_TRUE((code >= 0x20 && code != 0x7F) || code == 0x1B)
        << "control byte " << int{code} << " sent";
  }
}

TEST(Renderer, InvalidateRepaintsWhatTheTerminalLost) {
  Screen model = everyGlyphAndAttribute();
  model.setCursorShape(CursorShape::kUnderline);
  model.placeCursor(7, 7);
  TerminalRenderer renderer;
  const std::string first = renderer.render(model);

  // As after a suspend: the shell wrote over the screen and reset the cursor.
  VtermScreen terminal;
  terminal.feed(first);
  terminal.feed(renderer.restoreSequence(model));
  terminal.feed("\x1b[2J\x1b[Hshell output\r\n$ ");
  renderer.invalidate();
  const std::string again = renderer.render(model);
  EXPECT_EQ(again, first);
  terminal.feed(again);
  EXPECT_EQ(terminal.differencesFrom(model), "");
  EXPECT_EQ(terminal.cursorShape(), TerminalCursorShape::kUnderline);
  EXPECT_EQ(terminal.cursorRow(), 7);
}

TEST(Renderer, RestoreShowsTheCursorWhereTheProgramLeftIt) {
  const struct {
    int row;
    int column;
    int shownRow;
    int shownColumn;
  } cases[] = {
      {10, 5, 10, 5},
      {10, 81, 11, 1},  // past the end of the row: the next line's start
      {24, 1, 24, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cursor at " + std::to_string(c.row) + "," + std::to_string(c.column));
    Screen model;
    model.setColours(15, 4);
    model.clearScreen();
    model.placeCursor(c.row, c.column);
    TerminalRenderer renderer;
    VtermScreen terminal(30, 80);
    terminal.feed(renderer.render(model));
    terminal.feed(renderer.restoreSequence(model));
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.cursorShape(), TerminalCursorShape::kBlock) << "the default shape";
    EXPECT_EQ(terminal.cursorRow(), c.shownRow);
    EXPECT_EQ(terminal.cursorColumn(), c.shownColumn);
    EXPECT_EQ(terminal.differencesFrom(model), "") << "the screen stays";
    terminal.feed("x");
    EXPECT_TRUE(terminal.defaultForeground(c.shownRow, c.shownColumn));
    EXPECT_TRUE(terminal.defaultBackground(c.shownRow, c.shownColumn));
  }
}

// Each PC colour's entry of the 256-colour palette, with its squared
// distance: none of the entries 16-255 is nearer.
TEST(Renderer, Palette256EntriesAreTheNearest) {
  const struct {
    int pcColour;
    int entry;
    int distance;
  } cases[] = {
      {0, 16, 0},     {1, 19, 25},    {2, 34, 25},    {3, 37, 50},  {4, 124, 25},  {5, 127, 50},
      {6, 130, 125},  {7, 248, 12},   {8, 240, 27},   {9, 63, 200}, {10, 83, 200}, {11, 87, 100},
      {12, 203, 200}, {13, 207, 100}, {14, 227, 100}, {15, 231, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("PC colour " + std::to_string(c.pcColour));
    const Rgb pc = kPcPalette[static_cast<std::size_t>(c.pcColour)];
    EXPECT_EQ(kPalette256OfPc[static_cast<std::size_t>(c.pcColour)], c.entry);
    EXPECT_EQ(testing::colourDistance(testing::xtermPaletteColour(c.entry), pc), c.distance);
    for (int other = 16; other < 256; ++other) {
      EXPECT_GE(testing::colourDistance(testing::xtermPaletteColour(other), pc), c.distance)
          << "entry " << other;
    }
  }
}

constexpr std::string_view kKeypadOn = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadOff = "\x1b[?1l\x1b>";

// The keypad goes to application mode with every full repaint (the first,
// and after a stop), and back at the end and on a way out by a signal.
TEST(Renderer, KeypadInApplicationModeUntilTheEnd) {
  for (const bool leaving : {false, true}) {
    SCOPED_TRACE(leaving ? "leave" : "restore");
    Screen model;
    TerminalRenderer renderer;
    renderer.watch(model);
    renderer.setKeypadMode(std::string(kKeypadOn), std::string(kKeypadOff));
    VtermScreen terminal;
    const std::string first = renderer.render(model);
    EXPECT_TRUE(first.starts_with(kKeypadOn));
    terminal.feed(first);
    EXPECT_TRUE(terminal.applicationKeypad() && terminal.applicationCursorKeys());
    model.setCell(1, 1, Cell{'A', 0x07});
    EXPECT_EQ(renderer.render(model).find(kKeypadOn), std::string::npos);
    terminal.feed(leaving ? renderer.leaveSequence(model) : renderer.restoreSequence(model));
    EXPECT_FALSE(terminal.applicationKeypad() || terminal.applicationCursorKeys());
    renderer.invalidate();  // continued after a stop
    terminal.feed(renderer.render(model));
    EXPECT_TRUE(terminal.applicationKeypad() && terminal.applicationCursorKeys());
  }
  // A terminal whose entry has no keypad switch gets none.
  Screen model;
  TerminalRenderer plain;
  const std::string sent = plain.render(model) + plain.restoreSequence(model);
  EXPECT_EQ(sent.find("\x1b="), std::string::npos);
  EXPECT_EQ(sent.find("\x1b>"), std::string::npos);
}

// The cursor takes the foreground colour of the cell under it where the
// terminal takes a cursor colour, and gets the terminal's own back at the end,
// after the keypad, the cursor's visibility and its shape.
TEST(Renderer, CursorInTheColourOfTheCellUnderIt) {
  Screen model;
  model.setCell(10, 10, Cell{'1', 0x1E});  // yellow on blue
  model.setCell(10, 11, Cell{'2', 0x1E});
  model.setCell(10, 12, Cell{' ', 0x70});  // black on grey
  model.setCursorShape(CursorShape::kUnderline);
  model.placeCursor(10, 10);
  const std::string own = "\x1b]12;rgb:cccc/cccc/cccc\x1b\\";
  TerminalRenderer renderer;
  renderer.setKeypadMode(std::string(kKeypadOn), std::string(kKeypadOff));
  renderer.setCursorColour(own);
  EXPECT_NE(renderer.render(model).find("\x1b]12;#ffff55\x1b\\"), std::string::npos);
  model.placeCursor(10, 11);
  EXPECT_EQ(renderer.render(model), "\x1b[C") << "a cell of the same colour";
  model.placeCursor(10, 12);
  EXPECT_EQ(renderer.render(model), "\x1b[C\x1b]12;#000000\x1b\\");
  model.setCursorShape(CursorShape::kHidden);
  model.placeCursor(10, 10);
  EXPECT_EQ(renderer.render(model), "\x1b[?25l") << "a hidden cursor keeps its colour";
  const std::string tail = std::string(kKeypadOff) + "\x1b[?25h\x1b[0 q" + own;
  EXPECT_TRUE(renderer.restoreSequence(model).ends_with(tail)) << renderer.restoreSequence(model);
  EXPECT_TRUE(renderer.leaveSequence(model).ends_with(tail));

  // Elsewhere no OSC at all, and no colour given back that was never set.
  TerminalRenderer plain;
  model.setCursorShape(CursorShape::kBlock);
  std::string sent = plain.render(model);
  model.placeCursor(10, 12);
  sent += plain.render(model) + plain.restoreSequence(model) + plain.leaveSequence(model);
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
  TerminalRenderer neverShown;
  neverShown.setCursorColour(own);
  model.setCursorShape(CursorShape::kHidden);
  sent = neverShown.render(model) + neverShown.restoreSequence(model);
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
}

// The cursor's shapes of each kind of terminal: DECSCUSR's underline and
// block; the block alone where an underline would not show; the Linux
// console's own underline and lower-half block, and its own shape at the
// end, never a DECSCUSR.
TEST(Renderer, TheCursorShapesOfEachKindOfTerminal) {
  const struct {
    CursorShapes shapes;
    const char* underline;
    const char* block;
    const char* endsWith;
    const char* never;
  } cases[] = {
      {CursorShapes::kDecscusr, "\x1b[4 q", "\x1b[2 q", "\x1b[?25h\x1b[0 q", "\x1b[?2c"},
      {CursorShapes::kBlockOnly, "\x1b[2 q", "", "\x1b[?25h\x1b[0 q", "\x1b[4 q"},
      {CursorShapes::kLinuxConsole, "\x1b[?2c", "\x1b[?4c", "\x1b[?25h\x1b[?0c", " q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shapes));
    Screen model;
    model.setCursorShape(CursorShape::kUnderline);
    model.placeCursor(5, 5);
    TerminalRenderer renderer;
    renderer.setCursorShapes(c.shapes);
    std::string sent = renderer.render(model);
    EXPECT_NE(sent.find(c.underline), std::string::npos);
    model.setCursorShape(CursorShape::kBlock);
    const std::string block = renderer.render(model);
    EXPECT_NE(block.find(c.block), std::string::npos);
    const std::string end = renderer.restoreSequence(model);
    EXPECT_TRUE(end.ends_with(c.endsWith)) << end;
    sent += block + end + renderer.leaveSequence(model);
    EXPECT_EQ(sent.find(c.never), std::string::npos);
  }
}

// Whichever the tier, the terminal's palette stays as it was: the only
// operating-system commands sent are the cursor colour's.
TEST(Renderer, ThePaletteIsNeverChanged) {
  for (const ColourTier tier : {ColourTier::kSixteen, ColourTier::k256, ColourTier::kDirect}) {
    SCOPED_TRACE(static_cast<int>(tier));
    Screen model = everyGlyphAndAttribute();
    TerminalRenderer renderer(tier);
    renderer.setCursorColour("\x1b]112\x1b\\");
    renderer.setKeypadMode(std::string(kKeypadOn), std::string(kKeypadOff));
    VtermScreen terminal;
    std::vector<Rgb> before;
    for (int index = 0; index < 256; ++index) before.push_back(terminal.paletteColour(index));
    std::string sent = renderer.render(model);
    model.setCursorShape(CursorShape::kBlock);
    for (int row = 1; row <= kScreenRows; row += 3) {
      for (int column = 1; column <= kScreenColumns; column += 7) {
        model.placeCursor(row, column);
        sent += renderer.render(model);
      }
    }
    sent += renderer.restoreSequence(model);
    terminal.feed(sent);
    for (int index = 0; index < 256; ++index) {
      EXPECT_EQ(terminal.paletteColour(index), before[static_cast<std::size_t>(index)])
          << "entry " << index;
    }
    for (auto at = sent.find("\x1b]"); at != std::string::npos; at = sent.find("\x1b]", at + 1)) {
      const std::string_view command = std::string_view(sent).substr(at + 2, 4);
      EXPECT_TRUE(command.starts_with("12;") || command == "112\x1b") << "OSC at byte " << at;
    }
    EXPECT_GT(countOf(sent, "\x1b]12;"), 10);
  }
}

}  // namespace
}  // namespace lbc
