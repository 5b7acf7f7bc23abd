// The Windows console has no terminfo entry to consult: with its virtual
// terminal processing it places the cursor as the screen needs.
#include "platform/terminfo.h"

namespace lbc {

std::optional<std::string> whyTerminalCannotShowTheScreen(int) { return std::nullopt; }

// The console is written in UTF-16: every glyph can be shown.
bool localeTakesUtf8() { return true; }

bool terminalHasLineDrawing(int) { return true; }

std::optional<TerminfoEntry> readTerminfoEntry(int, std::span<const std::string_view>,
                                               std::span<const std::string_view>) {
  return std::nullopt;
}

}  // namespace lbc
