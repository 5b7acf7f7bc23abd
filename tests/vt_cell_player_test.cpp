// The VT cell player, which shows the renderer's frames on a console that
// does not act on VT sequences. Two oracles: the screen model itself (what
// the renderer's frames must bring any terminal to), and libvterm, a real
// terminal emulator fed the same bytes.
#include "platform/vt_cell_player.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/screen/pc_charset.h"
#include "console/terminal/renderer.h"
#include "support/vterm_screen.h"

namespace lbc {
namespace {

using testing::VtermScreen;

VtCellPlayer blankPlayer(int rows = kScreenRows, int columns = kScreenColumns) {
  return VtCellPlayer(rows, columns, {}, 0, 0, 0x07);
}

// The first difference between the player's grid and the model's written
// cells (colours without blink, which a console cannot show), or empty.
std::string differenceFromModel(const VtCellPlayer& player, const Screen& model) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
      if (!model.written(i)) continue;
      const Cell want = model.cell(row, column);
      const ConsoleCell got = player.cell(row - 1, column - 1);
      if (got.character != static_cast<char16_t>(pcGlyph(want.character)) ||
          got.attributes != (want.attribute & 0x7F)) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": byte " +
               std::to_string(want.character) + " attribute " + std::to_string(want.attribute) +
               ", shown U+" + std::to_string(got.character) + " attribute " +
               std::to_string(got.attributes);
      }
    }
  }
  return {};
}

// Random frames: cells, colours, clears, scrolls and cursor moves and shapes,
// each shown by the renderer and played; after each frame the grid and the
// cursor must be the model's. Both colour forms, whole and in split writes.
TEST(VtCellPlayer, ShowsEveryFrameOfTheRendererAsTheModel) {
  // The Windows console gets 16 colours, or direct colour from COLORTERM.
  for (const bool trueColour : {false, true}) {
    for (const std::size_t split : {std::size_t{0}, std::size_t{7}}) {
      std::mt19937 random(trueColour * 2 + (split ? 1 : 0) + 1);
      Screen model;
      TerminalRenderer renderer(trueColour ? ColourTier::kDirect : ColourTier::kSixteen);
      VtCellPlayer player = blankPlayer();
      for (int frame = 0; frame < 300; ++frame) {
        const int changes = static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
          const int row = static_cast<int>(random() % kScreenRows) + 1;
          const int column = static_cast<int>(random() % kScreenColumns) + 1;
          model.setCell(row, column,
                        Cell{static_cast<std::uint8_t>(random()),
                             static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0x1F)});
        }
        switch (random() % 12) {
          case 0:
            model.clearScreen();
            break;
          case 1:
            model.scrollWindowUp();
            break;
          case 2:
            model.setCursorShape(static_cast<CursorShape>(random() % 3));
            break;
          default:
            break;
        }
        model.placeCursor(static_cast<int>(random() % kScreenRows) + 1,
                          static_cast<int>(random() % kScreenColumns) + 1);
        const std::string bytes = renderer.render(model);
        if (split == 0) {
          player.play(bytes);
        } else {
          for (std::size_t at = 0; at < bytes.size(); at += split) {
            player.play(std::string_view(bytes).substr(at, split));
          }
        }
        const std::string difference = differenceFromModel(player, model);
        ASSERT_EQ(difference, "") << "frame " << frame << " true colour " << trueColour;
        ASSERT_EQ(player.cursorVisible(), model.cursorShape() != CursorShape::kHidden);
        if (model.cursorShape() != CursorShape::kHidden) {
          ASSERT_EQ(player.cursorRow() + 1, model.cursorRow()) << "frame " << frame;
          ASSERT_EQ(player.cursorColumn() + 1, std::min(model.cursorColumn(), kScreenColumns));
          ASSERT_EQ(player.cursorShape(), model.cursorShape() == CursorShape::kBlock ? 2 : 4);
        }
      }
    }
  }
}

// Sequences beyond the renderer's everyday ones, against libvterm: the
// player's glyphs and cursor must be the emulator's.
TEST(VtCellPlayer, ActsAsATerminalOnSequencesAndIgnoresTheRest) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"autowrap held at the last column", std::string(80, 'a') + "\x1b[31mb" + "\r\nc"},
      {"a move cancels the held wrap", std::string(80, 'a') + "\x1b[1;1Hb"},
      {"scroll region and line feeds", "top\x1b[3;5r\x1b[5;1Hx\ny\nz\x1b[r\x1b[25;1H\n\nend"},
      {"reverse index at the top", "\x1b[2;1Hrow2\x1b[1;1H\x1bMnew"},
      {"relative moves", "\x1b[10;10Hx\x1b[3Ay\x1b[2Bz\x1b[5Cw\x1b[4Dv\x1b[20Gu\x1b[7dt\bs"},
      {"erases", "abcdefgh\x1b[1;4H\x1b[1K\x1b[2;1Hijklmnop\x1b[2;3H\x1b[3X\x1b[3;1Hq\x1b[J"},
      {"insert and delete", "abcdefgh\x1b[1;3H\x1b[2@\x1b[1;7H\x1b[1P"},
      {"queries and strings show nothing",
       "a\x1b[6n\x1bP$q q\x1b\\\x1b[c\x1b]0;title\x07\x1b[>c\x1b[?2004hb"},
      {"tabs", "a\tb\tc"},
      {"save and restore",
       "\x1b[5;5H\x1b"
       "7\x1b[9;9Hx\x1b"
       "8y"},
      {"line drawing set", "\x1b(0lqqk\x1b(Bxq"},
      {"UTF-8 glyphs", "\xe2\x95\x94\xe2\x95\x90\xc3\xa9\xe2\x96\x91"},
      {"a sequence cut by another", "\x1b[12\x1b[3;3Hx"},
      {"scroll up and down", "1\r\n2\r\n3\x1b[2S\x1b[1T"},
      {"lines inserted and deleted", "1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[L\x1b[4;1H\x1b[2M"},
  };
  for (const auto& c : cases) {
    VtermScreen emulator;
    emulator.feed(c.bytes);
    VtCellPlayer player = blankPlayer();
    player.play(c.bytes);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        ASSERT_EQ(static_cast<char32_t>(player.cell(row - 1, column - 1).character),
                  emulator.glyph(row, column))
            << c.what << " at " << row << "," << column << "\n"
            << emulator.dump();
      }
    }
    EXPECT_EQ(player.cursorRow() + 1, emulator.cursorRow()) << c.what;
    EXPECT_EQ(player.cursorColumn() + 1, emulator.cursorColumn()) << c.what;
  }
}

TEST(VtCellPlayer, ColoursAreTheConsolesAttributes) {
  const struct {
    const char* bytes;
    std::uint16_t attributes;
  } cases[] = {
      {"\x1b[0mx", 0x07},
      {"\x1b[31mx", 0x04},
      {"\x1b[94;41mx", 0x49},
      {"\x1b[33;44;5mx", 0x16},
      {"\x1b[34;42m\x1b[39mx", 0x27},
      {"\x1b[97;100m\x1b[49mx", 0x0F},
      {"\x1b[38;2;170;85;0mx", 0x06},
      {"\x1b[48;2;250;250;90;38;2;0;0;170mx", 0xE1},
      {"\x1b[38;5;12mx", 0x09},
      {"\x1b[31;42m\x1b[mx", 0x07},
  };
  for (const auto& c : cases) {
    VtCellPlayer player = blankPlayer();
    player.play(c.bytes);
    EXPECT_EQ(player.cell(0, 0).attributes, c.attributes) << ::testing::PrintToString(c.bytes);
  }
}

// Only what changed is reported, once; the bells rung are counted.
TEST(VtCellPlayer, ReportsTheChangedSpansOfEachRowOnce) {
  VtCellPlayer player = blankPlayer();
  player.play("\x1b[3;10Habc\x1b[3;40Hd\x1b[7;1H\x1b[K\a\a");
  const auto changes = player.takeChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].row, 2);
  EXPECT_EQ(changes[0].first, 9);
  EXPECT_EQ(changes[0].last, 39);
  EXPECT_EQ(changes[1].row, 6);
  EXPECT_EQ(changes[1].first, 0);
  EXPECT_EQ(changes[1].last, 79);
  EXPECT_TRUE(player.takeChanges().empty());
  EXPECT_EQ(player.takeBells(), 2);
  EXPECT_EQ(player.takeBells(), 0);
}

}  // namespace
}  // namespace lbc
