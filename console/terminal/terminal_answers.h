// What the terminal tells about itself at the start: where its cursor stands
// (CSI 6 n), its cursor shape (DECRQSS for DECSCUSR), whether it keeps a
// 24-bit colour as given (DECRQSS for SGR after setting one, which the
// terminal reports back as it took it), its cursor's colour (OSC 12 ; ?),
// its name and version (XTVERSION, CSI > 0 q) and, last, its primary
// device attributes (CSI c), which every terminal of the VT100 family
// answers, so that an answer missing before it is known missing at once.
// A terminal that takes no control strings (the Linux console) is asked
// only where its cursor stands and for its attributes.
// The parse is pure; the typed keys mixed in with the answers are kept.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace lbc {

// The requests, in the order they are sent; the colour probe's SGR is reset
// at once, before anything is drawn. Every control string ends with ST.
// `takesStrings`: the terminal parses DCS and OSC strings.
std::string terminalRequests(bool takesStrings);

struct TerminalAnswers {
  std::optional<int> cursorRow;  // 1-based, as the terminal counts
  std::optional<int> cursorColumn;
  std::optional<int> cursorShape;  // the DECSCUSR parameter
  bool directColour = false;       // the probe's colour came back as sent
  // The cursor's colour as the terminal named it (rgb:rrrr/gggg/bbbb, say),
  // to be given back in the same words.
  std::optional<std::string> cursorColour;
  // The XTVERSION answer's text, such as "XTerm(379)" or "tmux 3.3a".
  std::optional<std::string> version;
  bool deviceAttributes = false;  // the last answer came
  std::string typedKeys;          // every byte that is no answer, in order
};

// The answers in `bytes`; a sequence cut off at the end counts as typed keys.
TerminalAnswers parseTerminalAnswers(std::string_view bytes);

// Sends the requests to `terminal` and reads its answers until the device
// attributes come or `limit` passes.
TerminalAnswers askTerminal(Terminal& terminal, bool takesStrings, std::chrono::milliseconds limit);

}  // namespace lbc
