// A terminal sends bytes for its keys, never key events.
#include "platform/terminal.h"

namespace lbc {

bool givesKeyEvents(int) { return false; }

ReadStatus readKeyEvents(int, std::vector<KeyEvent>&, std::optional<std::chrono::milliseconds>) {
  return ReadStatus::kEnd;
}

}  // namespace lbc
