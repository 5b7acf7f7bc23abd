// The terminal's description in the terminfo database (through ncurses'
// libtinfo; nothing is drawn with curses): whether the terminal named by TERM
// can place the cursor, and whether it can draw lines; the capabilities of
// its entry that the console asks for; and the locale's character set.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace lbc {

// Why the terminal named by TERM cannot show the screen, for the start-up
// failure's second line; nullopt when it can (it has cursor addressing).
std::optional<std::string> whyTerminalCannotShowTheScreen(int fd);

// Whether the locale's character set is UTF-8 (LC_ALL, LC_CTYPE, LANG).
bool localeTakesUtf8();

// Whether TERM's terminfo entry has the DEC line-drawing set (acsc).
bool terminalHasLineDrawing(int fd);

// What TERM's entry holds of the capabilities asked for: the string ones
// that it has (as stored, padding included), the others (flags, numbers or
// strings, such as RGB) that it has in any form, and its number of colours.
struct TerminfoEntry {
  std::map<std::string, std::string, std::less<>> strings;
  std::set<std::string, std::less<>> present;
  int colours = 0;
};
// nullopt when TERM names no entry (and on a system without terminfo).
std::optional<TerminfoEntry> readTerminfoEntry(int fd, std::span<const std::string_view> strings,
                                               std::span<const std::string_view> present);

}  // namespace lbc
