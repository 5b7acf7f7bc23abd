/*
 * Shows text in the window title and puts the earlier title back once. WindowTitle::start chooses
 * between the system's title call and the terminal's escape sequences, and gives null when neither
 * applies. The choice is kept in console_, so show and restore take the same route as the save.
 * Once restored, show does nothing, and a late update can't replace the title given back.
 */
#include "console/terminal/window_title.h"

#include <array>
#include <cstdlib>

#include "platform/restore.h"
#include "platform/terminfo.h"
#include "platform/window_title.h"

namespace lbc {
namespace {

// Families whose terminfo entries leave XT out although the terminal keeps
// xterm's title stack; matched against TERM up to its first "-".
constexpr std::array<std::string_view, 6> kTitleStackFamilies{"xterm", "tmux",      "foot",
                                                              "kitty", "alacritty", "wezterm"};

// Whether TERM's terminfo entry has XT: an xterm-like terminal, which takes
// xterm's title sequences.
bool entryIsXtermLike(int fd) {
  constexpr std::array<std::string_view, 1> kXterm{"XT"};
  const auto entry = readTerminfoEntry(fd, {}, kXterm);
  return entry && entry->present.contains("XT");
}

}  // namespace

bool takesTitleStack(std::string_view term, bool xtermLike, bool insideTmux) {
  if (xtermLike || insideTmux) return true;
  // Without a dash, find gives npos and substr keeps the whole name: "xterm-256color" and "xterm"
  // both give "xterm".
  const std::string_view family = term.substr(0, term.find('-'));
  for (const std::string_view known : kTitleStackFamilies) {
    if (family == known) return true;
  }
  return false;
}

std::string titleSequence(std::string_view text) {
  std::string bytes = "\x1b]2;";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes go because a BEL or ESC in the text would end the sequence early; the unsigned
    // value lets UTF-8 bytes from 128 up through.
    if (byte >= 32 && byte != 127) bytes += c;
  }
  return bytes + "\a";
}

std::shared_ptr<WindowTitle> WindowTitle::start(Terminal& terminal) {
  std::shared_ptr<WindowTitle> title;
  if (hasConsoleTitle()) {
    saveConsoleTitle();
    title = std::make_shared<WindowTitle>(terminal, true);
  } else {
    const char* term = std::getenv("TERM");
    const char* tmux = std::getenv("TMUX");
    if (!takesTitleStack(term ? term : "", entryIsXtermLike(terminal.fd()),
                         tmux != nullptr && *tmux != '\0')) {
      return nullptr;
    }
    terminal.write(kSaveTitleSequence);
    title = std::make_shared<WindowTitle>(terminal, false);
  }
  // Registered only after the save, so the undo never pops a title that was not pushed. The
  // lambda's copy of the pointer keeps the object alive until then.
  registerUndo([title] { title->restore(); });
  return title;
}

void WindowTitle::show(std::string_view text) {
  if (restored_) return;
  if (console_) {
    setConsoleTitle(text);
  } else {
    terminal_.write(titleSequence(text));
  }
}

void WindowTitle::restore() {
  if (restored_) return;
  // Set before the bytes go out, so that a second call can't pop another entry from the stack.
  restored_ = true;
  if (console_) {
    restoreConsoleTitle();
  } else {
    terminal_.write(kRestoreTitleSequence);
  }
}

}  // namespace lbc
