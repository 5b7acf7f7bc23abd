// The stand-ins of the PC bytes on a terminal that does not take UTF-8:
// every one printable ASCII, the box drawing in the DEC line-drawing set
// where it is there, and the same renderer output with no byte above 127.
#include "console/terminal/glyph_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/screen/screen.h"
#include "console/terminal/renderer.h"

namespace lbc {
namespace {

TEST(GlyphSets, EveryByteHasAPrintableAsciiStandIn) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    for (const GlyphSet set : {GlyphSet::kAscii, GlyphSet::kDecLineDrawing}) {
      const StandIn standIn = standInFor(static_cast<std::uint8_t>(code), set);
      EXPECT_GE(standIn.character, 0x20);
      EXPECT_LE(standIn.character, 0x7E);
      if (set == GlyphSet::kAscii) {
        EXPECT_FALSE(standIn.lineDrawing);
      }
      // The DEC line-drawing set holds its glyphs at 0x60 to 0x7E.
      if (standIn.lineDrawing) {
        EXPECT_GE(standIn.character, 0x60);
      }
    }
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(standInFor(static_cast<std::uint8_t>(code), GlyphSet::kDecLineDrawing).character,
                static_cast<char>(code));
    }
  }
}

TEST(GlyphSets, BoxDrawingAndShades) {
  struct Case {
    std::uint8_t code;
    char lineDrawing;  // in the DEC set
    char ascii;        // without it
  };
  for (const Case& c :
       {Case{0xC4, 'q', '-'}, Case{0xCD, 'q', '-'}, Case{0xB3, 'x', '|'}, Case{0xBA, 'x', '|'},
        Case{0xC9, 'l', '+'}, Case{0xBB, 'k', '+'}, Case{0xC8, 'm', '+'}, Case{0xBC, 'j', '+'},
        Case{0xCC, 't', '+'}, Case{0xB9, 'u', '+'}, Case{0xCB, 'w', '+'}, Case{0xCA, 'v', '+'},
        Case{0xCE, 'n', '+'}, Case{0xB0, 'a', '#'}, Case{0xB2, 'a', '#'}}) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const StandIn drawn = standInFor(c.code, GlyphSet::kDecLineDrawing);
    EXPECT_TRUE(drawn.lineDrawing);
    EXPECT_EQ(drawn.character, c.lineDrawing);
    EXPECT_EQ(standInFor(c.code, GlyphSet::kAscii).character, c.ascii);
  }
  for (const auto& [code, ascii] : {std::pair<std::uint8_t, char>{0x18, '^'},
                                    {0x19, 'v'},
                                    {0x1A, '>'},
                                    {0x1B, '<'},
                                    {0x00, ' '},
                                    {0xFF, ' '},
                                    {0x81, 'u'}}) {
    EXPECT_EQ(standInFor(code, GlyphSet::kAscii).character, ascii) << static_cast<int>(code);
  }
}

TEST(GlyphSets, TheRendererSendsNoByteAbove127) {
  Screen screen;
  for (int code = 0; code < 256; ++code) {
    screen.setCell(code / 80 + 1, code % 80 + 1,
                   Cell{static_cast<std::uint8_t>(code), std::uint8_t{0x07}});
  }
  for (const GlyphSet set : {GlyphSet::kAscii, GlyphSet::kDecLineDrawing}) {
    TerminalRenderer renderer(ColourTier::kSixteen, set);
    const std::string sent = renderer.render(screen) + renderer.restoreSequence(screen);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](char byte) { return static_cast<unsigned char>(byte) > 127; }),
              0);
    EXPECT_EQ(sent.find("\x1b(0") != std::string::npos, set == GlyphSet::kDecLineDrawing);
  }
}

}  // namespace
}  // namespace lbc
