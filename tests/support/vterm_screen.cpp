// VtermScreen: libvterm behind a small interface for tests.
#include "support/vterm_screen.h"

#include <vterm.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "console/screen/pc_charset.h"

namespace lbc::testing {
namespace {

// The PC palette as 0xRRGGBB, by PC colour number and by ANSI colour number.
// Written out twice on purpose: the renderer's mapping is what is under test.
constexpr std::array<std::uint32_t, 16> kPcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The same sixteen colours as above with the red and blue bits of the number swapped: PC colour 4
// is AA0000, and here AA0000 stands at 1. The constructor loads this table into the emulator,
// while differencesFrom looks up the other one, so a renderer that sends PC numbers unswapped
// shows up as a wrong RGB value.
constexpr std::array<std::uint32_t, 16> kAnsiColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

Rgb rgbOf(std::uint32_t value) {
  // Each cast keeps the low eight bits: for 0xAA5500 the shifts give 0xAA, then 0xAA55 cut to
  // 0x55, then 0x00.
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

std::string hexOf(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

std::string codePointText(char32_t codePoint) {
  char text[16];
  // Four digits is the least width, not the most: U+2550 has four, a code point above U+FFFF has
  // more, and the buffer has room for eight.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  std::string out = text;
  out += " '";
  appendUtf8(out, codePoint);
  out += "'";
  return out;
}

// Whether `index` is an entry of 16-255 nearest to `expected`.
bool nearestOf256(int index, Rgb expected) {
  // Entries 0-15 are refused before the lookup: they follow no formula, and a number below 16
  // would make a negative index into the cube's levels.
  if (index < 16 || index > 255) return false;
  const int distance = colourDistance(xtermPaletteColour(index), expected);
  for (int other = 16; other < 256; ++other) {
    // Only a strictly nearer entry rules `index` out, so of two equally near entries either one
    // passes. For AAAAAA the grey 248 (A8A8A8, distance 12) passes and the cube's 145 (AFAFAF,
    // distance 75) does not.
    if (colourDistance(xtermPaletteColour(other), expected) < distance) return false;
  }
  return true;
}

}  // namespace

Rgb xtermPaletteColour(int index) {
  // The greys run from 8 at 232 to 238 at 255. Callers have to keep `index` within 16-255, as
  // nothing here checks it.
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  static constexpr std::array<std::uint8_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  // The cube's offset is a three-digit number in base 6, red first. Entry 130 gives 114, whose
  // digits are 3, 1, 0, hence the colour 175, 95, 0.
  const int cube = index - 16;
  return Rgb{kLevels[static_cast<std::size_t>(cube / 36)],
             kLevels[static_cast<std::size_t>(cube / 6 % 6)],
             kLevels[static_cast<std::size_t>(cube % 6)]};
}

// No square root is taken, as the distances are only compared with each other. The largest, black
// to white, is 195075.
int colourDistance(Rgb a, Rgb b) {
  const auto square = [](int difference) { return difference * difference; };
  return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue);
}

// The functions libvterm calls back. It is a C library, so they are static and find their screen
// again through the `user` pointer the constructor registered. A result of 1 means the event was
// handled, 0 that it was not.
struct VtermScreen::Callbacks {
  static VtermScreen& self(void* user) { return *static_cast<VtermScreen*>(user); }

  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    VtermScreen& screen = self(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        screen.cursorVisible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        screen.cursorBlinking_ = value->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        screen.altScreen_ = value->boolean != 0;
        break;
      case VTERM_PROP_TITLE:
        // A std::string must not be assigned from a null pointer, so a null title counts as an
        // empty one.
        screen.title_ = value->string != nullptr ? value->string : "";
        break;
      case VTERM_PROP_CURSORSHAPE:
        screen.cursorShape_ =
            value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? TerminalCursorShape::kUnderline
            : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? TerminalCursorShape::kBarLeft
                                                               : TerminalCursorShape::kBlock;
        break;
      default:
        break;
    }
    return 1;  // taken: libvterm keeps the property
  }

  static int bell(void* user) {
    ++self(user).bellCount_;
    return 1;
  }

  static int pushLine(int, const VTermScreenCell*, void* user) {
    // Only the number of rows is kept, not their cells; a shrinking resize can add to it as well
    // as scrolling output.
    ++self(user).scrolledOffRows_;
    return 1;
  }

  static void output(const char* bytes, std::size_t length, void* user) {
    VtermScreen& screen = self(user);
    // Key bytes and the emulator's own answers both come out here. While keyBytes has probed_
    // filled, everything is collected there, so a tried key never reaches the answer handler.
    if (screen.probed_) {
      screen.probed_->append(bytes, length);
    } else if (screen.answer_) {
      screen.answer_(std::string_view(bytes, length));
    }
  }

  static void tell(VtermScreen& screen, const std::string& bytes) {
    if (screen.answer_) screen.answer_(bytes);
  }

  // OSC 12 ; ? (told where it plays a cursor colour), OSC 12 ; colour, OSC 112.
  static int osc(const char* command, std::size_t length, void* user) {
    VtermScreen& screen = self(user);
    const std::string_view text(command, length);
    // Past this check cursorColour_ holds a value and may be dereferenced: setManners fills it
    // together with the manners, and the branches below only put another value in its place.
    if (!screen.manners_.cursorColour) return 0;
    // The question has to be tested before the prefix, which it matches too; otherwise "?" would
    // be stored as the colour.
    if (text == "12;?") {
      tell(screen, "\x1b]12;" + *screen.cursorColour_ + "\x1b\\");
    } else if (text.starts_with("12;")) {
      screen.cursorColour_ = std::string(text.substr(3));
    } else if (text == "112") {
      screen.cursorColour_ = screen.manners_.cursorColour;
    } else {
      return 0;
    }
    return 1;
  }

  // XTVERSION, the title stack and the Linux console's cursor shapes.
  static int csi(const char* leader, const long args[], int argcount, const char*, char command,
                 void* user) {
    VtermScreen& screen = self(user);
    const std::string_view lead = leader != nullptr ? leader : "";
    // CSI_ARG strips the flag bit libvterm packs into an argument. An argument left empty arrives
    // as CSI_ARG_MISSING, not as 0, which is why the cursor shape below tests for it.
    const long first = argcount > 0 ? CSI_ARG(args[0]) : 0;
    if (lead == ">" && command == 'q') {
      // The request counts as handled even when there is no version to tell; the program then
      // simply gets no answer.
      if (screen.manners_.version) tell(screen, "\x1bP>|" + *screen.manners_.version + "\x1b\\");
      return 1;
    }
    if (lead == "?" && command == 'c') {
      screen.linuxCursorShape_ = static_cast<int>(first == CSI_ARG_MISSING ? 0 : first);
      return 1;
    }
    if (lead.empty() && command == 't' && screen.manners_.titleStack) {
      // The stack saves and restores title_ alone. A pop with nothing pushed leaves the title as
      // it is, and other CSI t requests are taken without effect.
      if (first == 22) {
        screen.titleStack_.push_back(screen.title_);
      } else if (first == 23 && !screen.titleStack_.empty()) {
        screen.title_ = screen.titleStack_.back();
        screen.titleStack_.pop_back();
      }
      return 1;
    }
    return 0;
  }

  // The entries go by position, so their order has to match libvterm's struct. libvterm keeps the
  // pointer to this table and to the next one, so both need static lifetime.
  static constexpr VTermParserCallbacks kFallbacks = {
      nullptr,  // text
      nullptr,  // control
      nullptr,  // escape
      csi,      // csi
      osc,      // osc
      nullptr,  // dcs
      nullptr,  // resize
  };

  static constexpr VTermScreenCallbacks kScreenCallbacks = {
      nullptr,      // damage
      nullptr,      // moverect
      nullptr,      // movecursor
      setTermProp,  // settermprop
      bell,         // bell
      nullptr,      // resize
      pushLine,     // sb_pushline
      nullptr,      // sb_popline
  };
};

VtermScreen::VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  // Nothing is owned yet at this point, so throwing leaks nothing although the destructor will not
  // run.
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, Callbacks::output, this);
  state_ = vterm_obtain_state(vterm_);
  screen_ = vterm_obtain_screen(vterm_);
  // Without this libvterm refuses the switch to the alternate screen, and altScreen_ would stay
  // false whatever the program sends.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &Callbacks::kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &Callbacks::kFallbacks, this);
  // The reset comes after the callbacks are in place, so the starting cursor properties it
  // announces reach the fields here.
  vterm_screen_reset(screen_, 1);
  for (int index = 0; index < 16; ++index) {
    const Rgb colour = rgbOf(kAnsiColours[static_cast<std::size_t>(index)]);
    VTermColor entry;
    vterm_color_rgb(&entry, colour.red, colour.green, colour.blue);
    vterm_state_set_palette_color(state_, index, &entry);
  }
}

// This frees the state and the screen too; they belong to the VTerm and must not be released on
// their own.
VtermScreen::~VtermScreen() { vterm_free(vterm_); }

void VtermScreen::feed(std::string_view bytes) {
  // The callbacks run inside this call: when it returns, the title, cursor and counters are up to
  // date and the answer handler has already been given its answers.
  if (!bytes.empty()) vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void VtermScreen::resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

void VtermScreen::setAnswerHandler(std::function<void(std::string_view)> handler) {
  answer_ = std::move(handler);
}

void VtermScreen::setManners(EmulatedManners manners) {
  manners_ = std::move(manners);
  // Any colour the program set before is forgotten, so the manners belong before the first bytes
  // are fed.
  cursorColour_ = manners_.cursorColour;
}

std::string VtermScreen::keyBytes(int key) const {
  // Filling probed_ diverts output() for the length of one key press. It has to be emptied again
  // below, or later answers would be collected here instead of reaching the handler.
  probed_.emplace();
  vterm_keyboard_key(vterm_, static_cast<VTermKey>(key), VTERM_MOD_NONE);
  std::string bytes = std::move(*probed_);
  probed_.reset();
  return bytes;
}

// In normal mode the same key sends ESC [ A.
bool VtermScreen::applicationCursorKeys() const { return keyBytes(VTERM_KEY_UP) == "\x1bOA"; }

// In normal mode the same key sends a plain 0.
bool VtermScreen::applicationKeypad() const { return keyBytes(VTERM_KEY_KP_0) == "\x1bOp"; }

Rgb VtermScreen::paletteColour(int index) const {
  VTermColor colour;
  vterm_state_get_palette_color(state_, index, &colour);
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

namespace {

VTermScreenCell cellAt(const VTermScreen* screen, int row, int column) {
  VTermScreenCell cell{};
  // libvterm counts from 0. For a place outside the screen it fills nothing in, and the zeroed
  // cell then reads as a blank.
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

bool isDefault(const VTermColor& colour) { return (colour.type & VTERM_COLOR_DEFAULT_MASK) != 0; }

std::optional<int> indexOf(const VTermColor& colour) {
  // The default flag is set beside the colour's type, so a default colour has to be sorted out
  // before the type is asked.
  if (isDefault(colour) || !VTERM_COLOR_IS_INDEXED(&colour)) return std::nullopt;
  return colour.indexed.idx;
}

}  // namespace

char32_t VtermScreen::glyph(int row, int column) const {
  // Only the cell's first code point counts here; combining marks after it appear in rowText
  // alone.
  const std::uint32_t first = cellAt(screen_, row, column).chars[0];
  return first == 0 ? U' ' : static_cast<char32_t>(first);
}

std::string VtermScreen::rowText(int row) const {
  std::string text;
  std::size_t keep = 0;
  for (int column = 1; column <= columns_; ++column) {
    const VTermScreenCell cell = cellAt(screen_, row, column);
    if (cell.chars[0] == 0xFFFFFFFFu) continue;  // the right half of a wide glyph
    appendUtf8(text, glyph(row, column));
    for (int extra = 1; extra < VTERM_MAX_CHARS_PER_CELL && cell.chars[extra] != 0; ++extra) {
      appendUtf8(text, cell.chars[extra]);
    }
    // `keep` is the length in bytes up to the last cell that is not blank. For "a b" followed by
    // blanks it goes from 1 to 3 and stays there, so the blank in the middle survives the cut.
    if (text.back() != ' ') keep = text.size();
  }
  text.resize(keep);
  return text;
}

bool VtermScreen::contains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    // Since trailing blanks are cut, a text ending in blanks is not found at the end of a row.
    if (rowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

Rgb VtermScreen::foreground(int row, int column) const {
  VTermColor colour = cellAt(screen_, row, column).fg;
  // This changes only the local copy. A palette entry becomes its RGB value, and so does a default
  // colour, which is why defaultForeground has to be asked separately.
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

Rgb VtermScreen::background(int row, int column) const {
  VTermColor colour = cellAt(screen_, row, column).bg;
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

std::optional<int> VtermScreen::foregroundIndex(int row, int column) const {
  return indexOf(cellAt(screen_, row, column).fg);
}

std::optional<int> VtermScreen::backgroundIndex(int row, int column) const {
  return indexOf(cellAt(screen_, row, column).bg);
}

bool VtermScreen::defaultForeground(int row, int column) const {
  return isDefault(cellAt(screen_, row, column).fg);
}

bool VtermScreen::defaultBackground(int row, int column) const {
  return isDefault(cellAt(screen_, row, column).bg);
}

bool VtermScreen::blink(int row, int column) const {
  return cellAt(screen_, row, column).attrs.blink != 0;
}

bool VtermScreen::otherAttributes(int row, int column) const {
  const VTermScreenCellAttrs attrs = cellAt(screen_, row, column).attrs;
  return attrs.bold || attrs.underline || attrs.italic || attrs.reverse || attrs.strike;
}

int VtermScreen::cursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(state_, &position);
  return position.row + 1;
}

int VtermScreen::cursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(state_, &position);
  return position.col + 1;
}

std::string VtermScreen::dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row < 10) out += ' ';
    out += std::to_string(row) + "|";
    out += rowText(row);
    out += "\n";
  }
  out += "cursor at row " + std::to_string(cursorRow()) + ", column " +
         std::to_string(cursorColumn()) + (cursorVisible_ ? ", shown" : ", hidden") + "\n";
  return out;
}

std::string VtermScreen::differencesFrom(const Screen& model, ColourForm form,
                                         int maxReported) const {
  // Smaller sizes would compare places that do not exist. A larger emulator is accepted, but its
  // extra rows and columns are not compared.
  if (rows_ < kScreenRows || columns_ < kScreenColumns) {
    return "the emulator is smaller than 80x25";
  }
  std::string report;
  int mismatches = 0;
  // The form is judged before the value. With kPalette256 the nearest entry is enough and exact
  // RGB is never asked: AA5500 is rightly shown as entry 130, AF5F00. In the other forms the RGB
  // must match exactly, which works for palette entries because the constructor loaded the PC
  // colours.
  const auto colourProblem = [&](const VTermColor& shown, Rgb shownRgb, Rgb expected,
                                 std::string_view which) -> std::string {
    std::string problem;
    if (isDefault(shown)) {
      problem = "the terminal's default colour";
    } else if (form == ColourForm::kPalette256) {
      if (!VTERM_COLOR_IS_INDEXED(&shown) || !nearestOf256(shown.indexed.idx, expected)) {
        problem = "not the nearest entry of the 256-colour palette to " + hexOf(expected);
      }
    } else if (form == ColourForm::kIndexed && !VTERM_COLOR_IS_INDEXED(&shown)) {
      problem = "a 24-bit colour where a palette colour was expected";
    } else if (form == ColourForm::kTrueColour && !VTERM_COLOR_IS_RGB(&shown)) {
      problem = "a palette colour where a 24-bit colour was expected";
    } else if (shownRgb != expected) {
      problem = hexOf(shownRgb) + " instead of " + hexOf(expected);
    }
    // An agreeing colour returns empty, without the "foreground" or "background" in front, because
    // add() takes any text as a problem.
    if (problem.empty()) return problem;
    return std::string(which) + " " + problem;
  };
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell expected = model.cell(row, column);
      const VTermScreenCell shown = cellAt(screen_, row, column);
      std::string problems;
      const auto add = [&problems](std::string problem) {
        if (problem.empty()) return;
        if (!problems.empty()) problems += "; ";
        problems += problem;
      };
      const char32_t expectedGlyph = pcGlyph(expected.character);
      if (glyph(row, column) != expectedGlyph) {
        add("glyph " + codePointText(glyph(row, column)) + " instead of " +
            codePointText(expectedGlyph));
      }
      // The attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and blink
      // in bit 7. 0x9E is therefore colour 14 (FFFF55) on colour 1 (0000AA), blinking.
      add(colourProblem(shown.fg, foreground(row, column),
                        rgbOf(kPcColours[expected.attribute & 0x0F]), "foreground"));
      add(colourProblem(shown.bg, background(row, column),
                        rgbOf(kPcColours[(expected.attribute >> 4) & 0x07]), "background"));
      const bool expectedBlink = (expected.attribute & 0x80) != 0;
      if (blink(row, column) != expectedBlink) {
        add(expectedBlink ? "not blinking" : "blinking");
      }
      if (otherAttributes(row, column)) add("bold, underline, italic, reverse or strike set");
      if (problems.empty()) continue;
      // Cells are counted, not single problems, and counting goes on past the limit so that the
      // last line can tell the rest: 11 differing cells with a limit of 8 end in "3 more".
      if (++mismatches <= maxReported) {
        report += "row " + std::to_string(row) + ", column " + std::to_string(column) + ": " +
                  problems + "\n";
      }
    }
  }
  if (mismatches > maxReported) {
    report += "... " + std::to_string(mismatches - maxReported) + " more cells differ\n";
  }
  return report;
}

}  // namespace lbc::testing
