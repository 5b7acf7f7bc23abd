// The title of the window the terminal is shown in: what the system tells
// of the terminal's title handling. The title's bytes themselves are the
// console's (console/terminal/window_title).
#pragma once

#include <string_view>

namespace lbc {

// Whether TERM's terminfo entry has XT: an xterm-like terminal, which takes
// xterm's title sequences.
bool terminalEntryIsXtermLike(int fd);

// The console's own title call (Windows: GetConsoleTitleW and
// SetConsoleTitleW); elsewhere there is none and these do nothing: the
// title goes in the terminal's bytes.
bool hasConsoleTitle();
// Keeps the title the console has now, for restoreConsoleTitle.
void saveConsoleTitle();
void setConsoleTitle(std::string_view utf8);
void restoreConsoleTitle();

}  // namespace lbc
