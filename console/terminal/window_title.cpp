#include "console/terminal/window_title.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "console/terminal/terminal_profile.h"
#include "platform/restore.h"
#include "platform/window_title.h"

namespace lbc {
namespace {

// Terminals that keep xterm's title stack, by the name their XTVERSION
// answer starts with (up to "(" or a blank): "XTerm(379)", "kitty(0.26.5)",
// "tmux 3.3a". Others that answer (Konsole, which keeps its own titles) get none.
constexpr std::array<std::string_view, 4> kTitleStackNames{"XTerm", "kitty", "foot", "tmux"};

// Families, as TERM names them, of terminals that keep a title stack and
// give no XTVERSION answer. TERM's "xterm" is no such family: many a
// terminal takes its name, and xterm itself answers.
constexpr std::array<std::string_view, 5> kTitleStackFamilies{"alacritty", "mlterm", "foot",
                                                              "xterm-kitty", "tmux"};

}  // namespace

bool takesTitleStack(std::string_view term, const std::optional<std::string>& version) {
  if (version) {
    const std::string_view name =
        std::string_view(*version).substr(0, version->find_first_of("( "));
    return std::find(kTitleStackNames.begin(), kTitleStackNames.end(), name) !=
           kTitleStackNames.end();
  }
  return std::any_of(kTitleStackFamilies.begin(), kTitleStackFamilies.end(),
                     [term](std::string_view family) { return inTermFamily(term, family); });
}

std::string titleSequence(std::string_view text) {
  std::string bytes = "\x1b]2;";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) bytes += c;
  }
  return bytes + "\x1b\\";
}

std::shared_ptr<WindowTitle> WindowTitle::start(Terminal& terminal,
                                                const std::optional<std::string>& version) {
  std::shared_ptr<WindowTitle> title;
  if (hasConsoleTitle()) {
    saveConsoleTitle();
    title = std::make_shared<WindowTitle>(terminal, true);
  } else {
    const char* term = std::getenv("TERM");
    if (!takesTitleStack(term ? term : "", version)) return nullptr;
    terminal.write(kSaveTitleSequence);
    title = std::make_shared<WindowTitle>(terminal, false);
  }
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
