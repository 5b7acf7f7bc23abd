// TERM and its terminfo entry, read with setupterm and tigetstr.
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace lbc {

std::optional<std::string> whyTerminalCannotShowTheScreen(int fd) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    return "TERM is not set, so the kind of terminal is not known.";
  }
  const std::string term = name;
  int error = 0;
  if (setupterm(name, fd, &error) != OK) {
    return "No terminfo entry describes TERM=" + term + ".";
  }
  char capability[] = "cup";
  const char* cursorAddress = tigetstr(capability);
  const bool addressing = cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressing) return "TERM=" + term + " cannot place the cursor.";
  return std::nullopt;
}

}  // namespace lbc
