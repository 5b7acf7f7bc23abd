// What the program knows of the running terminal beyond cursor placing, put
// together at the start from its terminfo entry, the family TERM names and
// COLORTERM: the keypad mode to switch on and off, its keys that the key
// decoder's table does not give as it means them, whether it takes a cursor
// colour, and how exactly it can show the PC colours.
// Pure: the entry is read by the platform and handed in.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard/key_decoder.h"
#include "console/terminal/renderer.h"
#include "platform/terminfo.h"

namespace lbc {

struct TerminalProfile {
  std::string keypadOn;   // smkx; empty where the entry has none
  std::string keypadOff;  // rmkx
  std::vector<ExtraKeySequence> keys;
  bool cursorColour = false;  // takes OSC 12 and OSC 112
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

// A capability's bytes without the delays ($<5>, $<2/>) terminfo keeps in it.
std::string withoutPadding(std::string_view capability);

}  // namespace lbc
