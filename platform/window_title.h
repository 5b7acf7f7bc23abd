// The title of the console window, where the system has a call for it. A
// terminal's title is in its bytes, which are the console's
// (console/terminal/window_title), and its terminfo entry says whether it
// takes them (platform/terminfo.h).
#pragma once

#include <string_view>

namespace lbc {

// The console's own title call (Windows: GetConsoleTitleW and
// SetConsoleTitleW); elsewhere there is none and these do nothing: the
// title goes in the terminal's bytes.
bool hasConsoleTitle();
// Keeps the title the console has now, for restoreConsoleTitle.
void saveConsoleTitle();
void setConsoleTitle(std::string_view utf8);
void restoreConsoleTitle();

}  // namespace lbc
