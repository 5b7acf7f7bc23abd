// Progress in the title of the terminal's window: the title the terminal had
// is saved at the start and given back on every way out, as an undo step of
// its own. Only terminals known to keep xterm's title stack get a title,
// since only they can be given theirs back: known by the name in their
// XTVERSION answer, or, when they give none, by the family TERM names (the
// tables of window_title.cpp). An entry's XT says nothing of a stack: st
// and screen have it and keep none. On the Windows console the system's own
// title call is used instead.
//
// The bytes it sends (CSI is ESC [, OSC is ESC ]):
//   CSI 22 ; 0 t        push the window and icon titles on the terminal's stack
//   OSC 2 ; text ST     the window title; no byte below 32 or 127 in the text
//   CSI 23 ; 0 t        pop them again (the undo step, and the crash restore)
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace lbc {

inline constexpr std::string_view kSaveTitleSequence = "\x1b[22;0t";
inline constexpr std::string_view kRestoreTitleSequence = "\x1b[23;0t";

// Whether the terminal named `term` keeps a title stack; `version`: its
// XTVERSION answer, which decides where there is one.
bool takesTitleStack(std::string_view term, const std::optional<std::string>& version);

// The bytes that make `text` the window title: controls dropped.
std::string titleSequence(std::string_view text);

class WindowTitle {
 public:
  // Saves the terminal's title and registers the undo step that gives it
  // back; null where the terminal's title cannot be given back. `version`:
  // the terminal's XTVERSION answer.
  static std::shared_ptr<WindowTitle> start(Terminal& terminal,
                                            const std::optional<std::string>& version);

  void show(std::string_view text);
  // Gives the title saved at the start back (once).
  void restore();

  explicit WindowTitle(Terminal& terminal, bool console) : terminal_(terminal), console_(console) {}

 private:
  Terminal& terminal_;
  bool console_;  // the system's own title call, not the terminal's bytes
  bool restored_ = false;
};

}  // namespace lbc
