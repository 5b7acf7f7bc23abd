// The terminal's description in the terminfo database (through ncurses'
// libtinfo; nothing is drawn with curses): whether the terminal named by TERM
// can place the cursor.
#pragma once

#include <optional>
#include <string>

namespace lbc {

// Why the terminal named by TERM cannot show the screen, for the start-up
// failure's second line; nullopt when it can (it has cursor addressing).
std::optional<std::string> whyTerminalCannotShowTheScreen(int fd);

}  // namespace lbc
