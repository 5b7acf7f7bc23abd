// What the terminal tells about itself at the start: where its cursor stands
// (CSI 6 n), its cursor shape (DECRQSS for DECSCUSR), whether it keeps a
// 24-bit colour as given (DECRQSS for SGR after setting one, which the
// terminal reports back as it took it) and, last, its primary
// device attributes (CSI c), which every terminal of the VT100 family
// answers, so that an answer missing before it is known missing at once.
// The parse is pure; the typed keys mixed in with the answers are kept.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace lbc {

// The requests, in the order they are sent; the colour probe's SGR is reset
// at once, before anything is drawn.
inline constexpr std::string_view kTerminalRequests =
    "\x1b[6n\x1bP$q q\x1b\\\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

struct TerminalAnswers {
  std::optional<int> cursorRow;  // 1-based, as the terminal counts
  std::optional<int> cursorColumn;
  std::optional<int> cursorShape;  // the DECSCUSR parameter
  bool directColour = false;       // the probe's colour came back as sent
  bool deviceAttributes = false;   // the last answer came
  std::string typedKeys;           // every byte that is no answer, in order
};

// The answers in `bytes`; a sequence cut off at the end counts as typed keys.
TerminalAnswers parseTerminalAnswers(std::string_view bytes);

// Sends the requests to `terminal` and reads its answers until the device
// attributes come or `limit` passes.
TerminalAnswers askTerminal(Terminal& terminal, std::chrono::milliseconds limit);

}  // namespace lbc
