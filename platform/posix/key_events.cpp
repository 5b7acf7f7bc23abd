// A terminal sends bytes for its keys, never key events, and takes the
// screen as VT sequences, never as cells; and it outlives the programs run
// in it, so no window needs keeping open at the end.
#include "platform/terminal.h"

namespace lbc {

bool givesKeyEvents(int) { return false; }

ReadStatus readKeyEvents(int, std::vector<KeyEvent>&, std::optional<std::chrono::milliseconds>) {
  return ReadStatus::kEnd;
}

bool Terminal::takesCells() const { return false; }

void Terminal::showCells(const ConsoleCells&) {}

bool windowClosesAtExit() { return false; }

void waitForOneKey() {}

}  // namespace lbc
