// What a terminal can show of the PC character set. A UTF-8 terminal shows
// every glyph; any other gets plain ASCII only, with the box-drawing glyphs
// through the DEC line-drawing set where its terminfo entry has one, and a
// stand-in for every other byte, so that no byte above 127 is ever sent.
#pragma once

#include <cstdint>

namespace lbc {

enum class GlyphSet : std::uint8_t {
  kUtf8,            // every glyph as its UTF-8
  kDecLineDrawing,  // ASCII, and box drawing in the DEC line-drawing set
  kAscii,           // ASCII stand-ins only
};

// How a byte is shown without UTF-8: a printable ASCII character, in the DEC
// line-drawing set (ESC ( 0) when `lineDrawing`, else in plain ASCII.
struct StandIn {
  char character;
  bool lineDrawing;
};

// The stand-in of a PC byte for `set` (kDecLineDrawing or kAscii).
StandIn standInFor(std::uint8_t code, GlyphSet set);

}  // namespace lbc
