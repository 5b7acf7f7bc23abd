// The window title on a POSIX system: there is no console title call; the
// title goes in the terminal's bytes.
#include "platform/window_title.h"

namespace lbc {

bool hasConsoleTitle() { return false; }
void saveConsoleTitle() {}
void setConsoleTitle(std::string_view) {}
void restoreConsoleTitle() {}

}  // namespace lbc
