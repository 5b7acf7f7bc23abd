// TerminalRenderer: turns the screen model into the bytes that make a
// terminal show it at its top left, on the normal screen, in the colours of
// the best tier the terminal has, with its keypad in application mode and
// (where it takes one) the cursor in the colour of the cell under it. It keeps what the
// terminal shows (cells, colours, cursor; its own content where the program has
// not written, from the model's reports) and sends only what changed, by
// the shortest bytes it finds (relative cursor moves, cells sent again over
// a short gap, only the colour parts that change).
// It does no I/O itself: model in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"
#include "console/terminal/display_record.h"
#include "console/terminal/glyph_sets.h"

namespace lbc {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The PC text palette, by PC colour number.
inline constexpr std::array<Rgb, 16> kPcPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// How exactly a terminal shows the PC colours. None of them changes the
// terminal's palette.
enum class ColourTier : std::uint8_t {
  kSixteen,  // the terminal's own 16 colours, whatever its palette makes of them
  k256,      // the nearest entries of the 256-colour palette's cube and grey ramp
  kDirect,   // 24-bit colour: the PC colours exactly
};

// The entry of the 256-colour palette (16-255, whose colours terminals do not
// let users change as they do 0-15) nearest each PC colour, by the squared
// distance of their red, green and blue.
inline constexpr std::array<int, 16> kPalette256OfPc = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
};

// The ANSI colour number (0-15) that shows a PC colour (0-15): the PC counts
// blue-green-red, ANSI red-green-blue.
constexpr int ansiColourOf(int pcColour) {
  const int low = pcColour & 7;
  return (pcColour & 8) | ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

// How a terminal's cursor is shaped: DECSCUSR (CSI Ps SP q) as most
// terminals take it; DECSCUSR's block alone, where an underline would not
// be seen; or the Linux console's own CSI ? N c, which has the PC's
// lower-half block.
enum class CursorShapes : std::uint8_t { kDecscusr, kBlockOnly, kLinuxConsole };

// What gives the terminal back its own state at the end, after a crash too:
// the keypad in normal mode and the cursor shown in its own shape, before
// any control string; then its own cursor colour. `shape`: the terminal's
// own DECSCUSR parameter; unknown, its default.
struct TerminalOwnState {
  std::string keypadOff;
  CursorShapes shapes = CursorShapes::kDecscusr;
  std::optional<int> shape;
  std::string cursorColour;  // empty: the colour was left alone
};
std::string givingBack(const TerminalOwnState& state);

// What a terminal smaller than 80x25 shows on its last row, up to its last
// column but one, in its own colours.
inline constexpr std::string_view kSizeNotice = "Make the window 80x25 for logbook-convert";

// The lowest row that shows something (a glyph or a coloured background),
// or the cursor's row when that is lower: the way out by a signal or a stop
// goes on below it.
int lastUsedRow(const Screen& screen);

class TerminalRenderer {
 public:
  // colours: how the colours are sent.
  // glyphs: what the terminal can show of the PC character set.
  explicit TerminalRenderer(ColourTier colours = ColourTier::kSixteen,
                            GlyphSet glyphs = GlyphSet::kUtf8)
      : colours_(colours), glyphs_(glyphs) {}

  // The terminal's sequences that put its keypad in application mode and
  // back (smkx and rmkx); sent with each full repaint and at the end.
  void setKeypadMode(std::string on, std::string off) {
    keypadOn_ = std::move(on);
    keypadOff_ = std::move(off);
  }
  // The terminal's cursor shapes.
  void setCursorShapes(CursorShapes shapes) { cursorShapes_ = shapes; }
  // The terminal takes a cursor colour (OSC 12), and `giveBack` gives it its
  // own again; nullopt: its cursor colour is left alone.
  void setCursorColour(std::optional<std::string> giveBack) {
    cursorColourBack_ = std::move(giveBack);
  }

  // Watches the model it renders, from before it is taken as found: its
  // reports keep the renderer's record of what the terminal shows.
  void watch(Screen& screen) { screen.addWatcher(record_); }

  // The bytes that bring the terminal from what was last rendered to the
  // model now (the watched one, or a copy of it); empty when nothing
  // changed. The first render, and the first after invalidate(), repaints
  // everything.
  std::string render(const Screen& screen);

  // The terminal no longer shows what was rendered (a resize, a resume, or
  // restoreSequence() sent in between): the next render repaints everything.
  void invalidate();

  // The terminal's size. Smaller than 80x25, only the rows and columns that
  // fit are drawn, above a one-line notice on its last row, so that nothing
  // wraps or scrolls; a change of size repaints everything.
  void setTerminalSize(int rows, int columns);

  // The terminal's own cursor shape, as a DECSCUSR parameter, to give back
  // at the end; unknown: the terminal's default (0).
  void setCursorShapeToRestore(std::optional<int> parameter) { restoreShape_ = parameter; }

  // The bytes for the end of the program: default colours, the cursor at the
  // model's cursor (from past the end of a row: the start of the next line),
  // shown in the terminal's default shape and colour, the keypad as before.
  std::string restoreSequence(const Screen& screen) const;
  // The bytes for a way out by a signal or a stop: as restoreSequence, but
  // with the cursor at the start of a fresh line below the rows in use.
  std::string leaveSequence(const Screen& screen) const;

 private:
  struct Pen {
    std::optional<int> foreground;  // PC colour; nullopt: the terminal's default
    std::optional<int> background;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Place {
    int row = 0;
    int column = 0;
    friend bool operator==(const Place&, const Place&) = default;
  };
  // What the terminal is in as far as the bytes sent so far tell; a way to a
  // cell is tried out on a copy before the cheapest is sent.
  struct TerminalState {
    Pen pen;
    std::optional<Place> cursor;  // nullopt: not known (as after column 80)
    // Whether the DEC line-drawing set is designated; not known once a
    // repaint is due.
    std::optional<bool> lineDrawing;
  };
  // The order the changed cells go out in; a frame takes whichever of them
  // sends fewer bytes.
  enum class DrawingOrder : std::uint8_t {
    kRowByRow,
    kPenAtHandFirst,  // the cells in the terminal's pen first, then the rest
  };

  void repaintFrom(std::string& out);
  void takeOver(std::string& out);
  void replayScrolls(std::string& out);
  void appendGivingBack(std::string& out) const;
  // The colour parameters (38/48 for foreground/background) of a PC colour.
  std::string colourParameter(int selector, int pcColour) const;
  void appendCursorColour(std::string& out, const Screen& screen, int column);
  void startFullRepaint(std::string& out);
  bool tooSmall() const { return visibleRows_ < kScreenRows || visibleColumns_ < kScreenColumns; }
  bool fits(int row, int column) const;
  void drawSizeNotice(std::string& out);
  void clearBelowScreen(std::string& out);
  // The cells, by index, that the model has and the terminal does not show.
  std::vector<std::size_t> changedCells(const Screen& screen) const;
  // The changed cells, the size notice and the cursor.
  std::string drawFrame(const Screen& screen, const std::vector<std::size_t>& changed,
                        DrawingOrder order);
  void drawChangedCells(std::string& out, const Screen& screen,
                        const std::vector<std::size_t>& changed, DrawingOrder order);
  // Takes the terminal to the cell at `target` in the pen of `attribute`,
  // ready to draw it: by the cheaper of a cursor move and sending again the
  // cells before it on its row.
  void approach(std::string& out, const Screen& screen, Place target, std::uint8_t attribute);
  // Sends the cells of the model from the cursor up to `target` on its row;
  // false when one of them may not be sent or the bytes would reach `limit`.
  bool sendGap(std::string& out, TerminalState& state, const Screen& screen, Place target,
               std::size_t limit) const;
  // A cell at the cursor: its colours, its glyph, the cursor one on.
  void appendCell(std::string& out, TerminalState& state, Cell cell) const;
  // A cell's byte as the terminal can show it.
  void appendGlyph(std::string& out, TerminalState& state, std::uint8_t code) const;
  void appendPen(std::string& out, TerminalState& state, std::uint8_t attribute) const;
  // The SGR parameters that take the pen `from` to `to`, only the parts that differ.
  std::string penChanges(const Pen& from, const Pen& to) const;
  static Pen penOf(std::uint8_t attribute);
  void resetPen(std::string& out);
  // The shortest bytes that take the cursor from `from` (nullopt: not known) to `to`.
  static std::string cursorMove(const std::optional<Place>& from, Place to);
  void moveTo(std::string& out, int row, int column);
  void showCursor(std::string& out, const Screen& screen);

  ColourTier colours_;
  GlyphSet glyphs_;
  std::string keypadOn_;
  std::string keypadOff_;
  bool keypadSent_ = false;
  CursorShapes cursorShapes_ = CursorShapes::kDecscusr;
  std::optional<std::string> cursorColourBack_;
  std::optional<int> cursorColour_;  // the PC colour last given the cursor
  bool cursorColourChanged_ = false;
  bool fullRepaintDue_ = true;
  bool firstRender_ = true;
  std::optional<int> restoreShape_;
  int visibleRows_ = kScreenRows;
  int visibleColumns_ = kScreenColumns;
  bool noticeShown_ = false;
  DisplayRecord record_;    // what the terminal shows
  TerminalState terminal_;  // after the bytes sent so far
  std::optional<bool> cursorVisible_;
  std::optional<CursorShape> cursorShape_;  // kUnderline or kBlock
};

}  // namespace lbc
