// What the program knows of the running terminal beyond cursor placing, put
// together at the start from its terminfo entry, the family TERM names and
// COLORTERM: the keypad mode to switch on and off, its keys that the key
// decoder's table does not give as it means them, how its cursor is shaped,
// whether it takes control strings, how its cursor colour is given back,
// and how exactly it can show the PC colours.
// Pure: the entry is read by the platform and handed in.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard/key_decoder.h"
#include "console/terminal/renderer.h"
#include "console/terminal/terminal_answers.h"
#include "platform/terminfo.h"

namespace lbc {

struct TerminalProfile {
  std::string keypadOn;   // smkx; empty where the entry has none
  std::string keypadOff;  // rmkx
  std::vector<ExtraKeySequence> keys;
  // DECSCUSR, or the Linux console's own CSI ? N c.
  CursorShapes cursorShapes = CursorShapes::kDecscusr;
  // DCS and OSC strings (the start's questions, a cursor colour) are
  // parsed, not shown; the Linux console shows them as text.
  bool takesStrings = true;
  // The entry's Cr, ended by ST, where it has both Cs and Cr: how a terminal
  // that does not tell its cursor colour is given it back.
  std::string cursorColourReset;
  // Without the terminal's answer at the start: COLORTERM, RGB or Tc give
  // direct colour, 256 colours the 256-colour palette, else 16 colours.
  ColourTier colours = ColourTier::kSixteen;
};

// The capabilities of the entry the profile is made from.
std::span<const std::string_view> profileStringCapabilities();
std::span<const std::string_view> profilePresentCapabilities();

// `entry`: TERM's entry (nullopt when there is none); `term` and
// `colourTerm`: TERM and COLORTERM (empty when not set).
TerminalProfile profileOf(const std::optional<TerminfoEntry>& entry, std::string_view term,
                          std::string_view colourTerm);

// The bytes that give the terminal its own cursor colour back: the colour
// it told at the start, else its entry's reset; nullopt where its cursor
// colour is to be left alone.
std::optional<std::string> cursorColourGiveBack(const TerminalProfile& profile,
                                                const TerminalAnswers& answers);

// Whether TERM names the family: its name, or its name, a dash and more.
bool inTermFamily(std::string_view term, std::string_view family);

// A capability's bytes without the delays ($<5>, $<2/>) terminfo keeps in it.
std::string withoutPadding(std::string_view capability);

}  // namespace lbc
