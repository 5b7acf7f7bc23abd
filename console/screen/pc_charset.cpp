// Code page 437: the glyphs of the PC text screen's character set.
#include "console/screen/pc_charset.h"

#include <array>

namespace lbc {
namespace {

// Bytes 32 to 126 are ASCII; the rest are listed here.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',  // 0-7
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',  // 8-15
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',  // 16-23
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',  // 24-31
};

// Byte 127 lies between the ASCII range and the high table, so it has a constant of its own that
// both directions of the mapping use.
constexpr char32_t kHouse = U'⌂';  // 127

// Indexed by the byte minus 128: byte 130 is entry 2, é. The order is the mapping itself, so
// moving an entry changes both what a byte shows and which byte a typed character gives.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',       // 128-135
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',       // 136-143
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',       // 144-151
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',       // 152-159
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',       // 160-167
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',       // 168-175
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',       // 176-183
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',       // 184-191
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',       // 192-199
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',       // 200-207
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',       // 208-215
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',       // 216-223
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',       // 224-231
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',       // 232-239
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',       // 240-247
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',  // 248-255
};

}  // namespace

// The four ranges cover all 256 bytes, so neither table is read out of bounds: the low one gets 0
// to 31, the high one 0 to 127.
char32_t pcGlyph(std::uint8_t code) {
  if (code < 32) return kLowGlyphs[code];
  if (code < 127) return code;
  if (code == 127) return kHouse;
  return kHighGlyphs[code - 128];
}

// The first byte carries the length mark and the top bits, and each later byte carries six more
// bits under 0x80. For é, U+00E9, the top bits are 3 and the low six 0x29, which gives C3 A9; █,
// U+2588, takes three bytes, E2 96 88.
void appendUtf8(std::string& out, char32_t codePoint) {
  const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    byte(0xC0 | (codePoint >> 6));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    byte(0xE0 | (codePoint >> 12));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    byte(0xF0 | (codePoint >> 18));
    byte(0x80 | ((codePoint >> 12) & 0x3F));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  }
}

void appendPcGlyph(std::string& out, std::uint8_t code) { appendUtf8(out, pcGlyph(code)); }

std::optional<std::uint8_t> pcByteForCodePoint(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<std::uint8_t>(codePoint);
  // Printable ASCII has already returned, so this catches only the control codes 0 to 31 and 127.
  if (codePoint < 128) return std::nullopt;
  if (codePoint == kHouse) return std::uint8_t{127};
  // Byte 0 is left out: its blank is byte 32's.
  for (std::uint8_t code = 1; code < 32; ++code) {
    if (kLowGlyphs[code] == codePoint) return code;
  }
  // The position gives the byte back: é is found at 2 and returns 130, the no-break space at 127
  // and returns 255. Only exact code points match, so a lookalike gives nullopt.
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == codePoint) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

}  // namespace lbc
