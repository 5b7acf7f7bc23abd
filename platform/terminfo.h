// The terminal's description in the terminfo database (through ncurses'
// libtinfo; nothing is drawn with curses): whether the terminal named by TERM
// can place the cursor, and whether it can draw lines; and the locale's
// character set.
#pragma once

#include <optional>
#include <string>

namespace lbc {

// Why the terminal named by TERM cannot show the screen, for the start-up
// failure's second line; nullopt when it can (it has cursor addressing).
std::optional<std::string> whyTerminalCannotShowTheScreen(int fd);

// Whether the locale's character set is UTF-8 (LC_ALL, LC_CTYPE, LANG).
bool localeTakesUtf8();

// Whether TERM's terminfo entry has the DEC line-drawing set (acsc).
bool terminalHasLineDrawing(int fd);

}  // namespace lbc
