// TERM and its terminfo entry, read with setupterm and tigetstr.
#include "platform/terminfo.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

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

bool localeTakesUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");  // nothing else of the program reads the locale
  return utf8;
}

bool terminalHasLineDrawing(int fd) {
  const char* name = std::getenv("TERM");
  int error = 0;
  if (name == nullptr || setupterm(name, fd, &error) != OK) return false;
  char capability[] = "acsc";
  const char* pairs = tigetstr(capability);
  // The entry's pairs name at least the horizontal and the vertical line.
  const bool drawsLines = pairs != nullptr && pairs != reinterpret_cast<char*>(-1) &&
                          std::strchr(pairs, 'q') != nullptr && std::strchr(pairs, 'x') != nullptr;
  del_curterm(cur_term);
  return drawsLines;
}

}  // namespace lbc
