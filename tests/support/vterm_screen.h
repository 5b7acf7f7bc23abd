// VtermScreen: a real terminal emulator (libvterm) in memory, for tests to
// feed the bytes a terminal would get and read back what it shows: glyphs,
// colours, blink, the cursor's place, visibility, shape and colour, the
// window title. Beyond libvterm it can play the parts other terminals have:
// a cursor colour it tells (OSC 12), an XTVERSION answer, a title stack,
// the Linux console's cursor shapes (CSI ? N c).
// Rows and columns are 1-based, as on the console.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"
#include "console/terminal/renderer.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace lbc::testing {

enum class TerminalCursorShape { kBlock, kUnderline, kBarLeft };

// How the colours of the cells are expected to have been sent.
enum class ColourForm {
  kIndexed,     // SGR 30-37, 90-97, 40-47: the terminal's palette entries 0-15
  kTrueColour,  // 24-bit colour, the exact PC palette
  kPalette256,  // entries 16-255 of the 256-colour palette, the nearest to the PC colour
};

// The colour of an entry (16-255) of xterm's 256-colour palette: the 6x6x6
// cube of levels 0, 95, 135, 175, 215, 255, then 24 greys from 8 by 10.
Rgb xtermPaletteColour(int index);
// The squared distance of two colours' red, green and blue.
int colourDistance(Rgb a, Rgb b);

// What the emulator does beyond libvterm, as some terminals do.
struct EmulatedManners {
  // Its own cursor colour, as it names it in answer to OSC 12 ; ?; it then
  // takes OSC 12 and OSC 112. nullopt: it tells none and takes neither.
  std::optional<std::string> cursorColour;
  // Its XTVERSION answer (CSI > 0 q); nullopt: none.
  std::optional<std::string> version;
  bool titleStack = false;  // CSI 22 t and CSI 23 t push and pop the title
};

class VtermScreen {
 public:
  // The emulator's palette entries 0-15 are set to the PC palette in ANSI
  // order, so a colour sent either way reads back as the same RGB.
  explicit VtermScreen(int rows = kScreenRows, int columns = kScreenColumns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);
  // Where the emulator's own answers (to status queries) go; dropped when unset.
  void setAnswerHandler(std::function<void(std::string_view)> handler);
  void setManners(EmulatedManners manners);
  // The cursor's colour as last set (in the words the setter used), or the
  // emulator's own; nullopt when it plays no cursor colour.
  const std::optional<std::string>& cursorColour() const { return cursorColour_; }
  // The window title; empty until one is set.
  const std::string& title() const { return title_; }
  // The last CSI ? N c parameter (the Linux console's cursor shape); nullopt: none came.
  std::optional<int> linuxCursorShape() const { return linuxCursorShape_; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // A cell never written shows as U+0020.
  char32_t glyph(int row, int column) const;
  // The row as UTF-8, trailing blanks left off.
  std::string rowText(int row) const;
  // Whether some row holds `utf8` (within one row).
  bool contains(std::string_view utf8) const;

  Rgb foreground(int row, int column) const;
  Rgb background(int row, int column) const;
  // The palette entry of an indexed colour; nullopt for RGB or default colour.
  std::optional<int> foregroundIndex(int row, int column) const;
  std::optional<int> backgroundIndex(int row, int column) const;
  // No colour was ever set for the cell: it shows the terminal's default.
  bool defaultForeground(int row, int column) const;
  bool defaultBackground(int row, int column) const;
  bool blink(int row, int column) const;
  // Bold, underline, italic, reverse or strike-out: none of them is ever meant.
  bool otherAttributes(int row, int column) const;

  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  TerminalCursorShape cursorShape() const { return cursorShape_; }
  bool cursorBlinking() const { return cursorBlinking_; }
  bool altScreen() const { return altScreen_; }
  int bellCount() const { return bellCount_; }
  // Rows pushed off the top into the scrollback.
  int scrolledOffRows() const { return scrolledOffRows_; }
  // The keyboard's modes as the program left them, read from what the
  // emulator's Up and keypad 0 keys would send (nothing reaches the program).
  bool applicationCursorKeys() const;
  bool applicationKeypad() const;
  // An entry of the emulator's palette.
  Rgb paletteColour(int index) const;

  // Every row, numbered, and the cursor: for failure messages.
  std::string dump() const;

  // Compares rows 1-25, columns 1-80 with the model: glyph, foreground,
  // background, blink, the colour form, and no other attribute. Empty when
  // they agree, else a description of the first `maxReported` mismatches.
  std::string differencesFrom(const Screen& model, ColourForm form = ColourForm::kIndexed,
                              int maxReported = 8) const;

 private:
  struct Callbacks;
  std::string keyBytes(int key) const;

  VTerm* vterm_;
  VTermState* state_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  TerminalCursorShape cursorShape_ = TerminalCursorShape::kBlock;
  bool cursorBlinking_ = false;
  bool altScreen_ = false;
  int bellCount_ = 0;
  int scrolledOffRows_ = 0;
  std::function<void(std::string_view)> answer_;
  EmulatedManners manners_;
  std::optional<std::string> cursorColour_;
  std::string title_;
  std::vector<std::string> titleStack_;
  std::optional<int> linuxCursorShape_;
  // While a key is tried out, what the emulator sends is kept here instead.
  mutable std::optional<std::string> probed_;
};

}  // namespace lbc::testing
