// The PC 8-bit character set (code page 437): the glyph of every byte, as a
// Unicode code point, so that any byte of the screen can be shown on a UTF-8
// terminal, and the way back from a typed code point to the PC byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lbc {

// The glyph of a PC byte. Bytes 0 to 31 and 127 have glyphs too (1 is ☺,
// 127 is ⌂); 0 and 32 are blanks and both give U+0020; 255 gives U+00A0.
char32_t pcGlyph(std::uint8_t code);

// Appends the glyph of a PC byte to `out` as UTF-8 (1 to 3 bytes).
void appendPcGlyph(std::string& out, std::uint8_t code);

// Appends any code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// The PC byte whose glyph is `codePoint`; nullopt when no byte shows it.
// U+0020 gives 32 (not 0). The ASCII control code points 0-31 and 127 give
// nullopt: they are keys, not glyphs.
std::optional<std::uint8_t> pcByteForCodePoint(char32_t codePoint);

}  // namespace lbc
