// One table of stand-ins for all 256 PC bytes: each byte's DEC line-drawing
// character (0: none) and its plain ASCII stand-in.
#include "console/terminal/glyph_sets.h"

#include <array>

namespace lbc {
namespace {

struct Row {
  char lineDrawing;  // DEC special graphics character, 0 when there is none
  char ascii;
};

constexpr std::array<Row, 256> kStandIns = [] {
  std::array<Row, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = Row{0, '?'};
  for (int code = 32; code < 127; ++code) table[code] = Row{0, static_cast<char>(code)};
  table[0] = table[255] = Row{0, ' '};
  // Arrows and triangles.
  table[0x10] = table[0x1A] = Row{0, '>'};
  table[0x11] = table[0x1B] = Row{0, '<'};
  table[0x18] = table[0x1E] = Row{0, '^'};
  table[0x19] = table[0x1F] = Row{0, 'v'};
  table[0x12] = table[0x17] = table[0x1D] = Row{0, '|'};
  table[0x07] = table[0x09] = table[0xF9] = table[0xFA] = Row{0, '.'};
  table[0x04] = Row{'`', '*'};
  // Shades and blocks.
  for (const int code : {0xB0, 0xB1, 0xB2}) table[code] = Row{'a', '#'};
  for (const int code : {0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}) table[code] = Row{0, '#'};
  // Box drawing, single and double lines alike.
  const auto lines = [&](std::initializer_list<int> codes, char lineDrawing, char ascii) {
    for (const int code : codes) table[code] = Row{lineDrawing, ascii};
  };
  lines({0xC4, 0xCD}, 'q', '-');
  lines({0xB3, 0xBA}, 'x', '|');
  lines({0xDA, 0xC9, 0xD5, 0xD6}, 'l', '+');
  lines({0xBF, 0xBB, 0xB7, 0xB8}, 'k', '+');
  lines({0xC0, 0xC8, 0xD3, 0xD4}, 'm', '+');
  lines({0xD9, 0xBC, 0xBD, 0xBE}, 'j', '+');
  lines({0xC3, 0xCC, 0xC6, 0xC7}, 't', '+');
  lines({0xB4, 0xB9, 0xB5, 0xB6}, 'u', '+');
  lines({0xC2, 0xCB, 0xD1, 0xD2}, 'w', '+');
  lines({0xC1, 0xCA, 0xCF, 0xD0}, 'v', '+');
  lines({0xC5, 0xCE, 0xD7, 0xD8}, 'n', '+');
  // Letters with marks: the letter.
  const char* accented = "CueaaaaceeeiiiAAEaAooouuyOUc$Y?faiounN";
  for (int code = 0x80; code <= 0xA5; ++code) table[code] = Row{0, accented[code - 0x80]};
  table[0xF8] = Row{'f', 'o'};  // degree
  table[0xF1] = Row{'g', '+'};  // plus or minus
  table[0xF3] = Row{'z', '<'};  // less than or equal
  table[0xF2] = Row{'y', '>'};  // greater than or equal
  table[0xE3] = Row{'{', 'n'};  // pi
  table[0x9C] = Row{'}', 'L'};  // pound sign
  return table;
}();

}  // namespace

StandIn standInFor(std::uint8_t code, GlyphSet set) {
  const Row& row = kStandIns[code];
  if (set == GlyphSet::kDecLineDrawing && row.lineDrawing != 0) return {row.lineDrawing, true};
  return {row.ascii, false};
}

}  // namespace lbc
