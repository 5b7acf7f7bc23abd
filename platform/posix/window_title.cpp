// The terminal's title on a POSIX system: only terminfo is asked; the title
// goes in the terminal's bytes.
#include "platform/window_title.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace lbc {

bool terminalEntryIsXtermLike(int fd) {
  const char* name = std::getenv("TERM");
  int error = 0;
  if (name == nullptr || *name == '\0' || setupterm(name, fd, &error) != OK) return false;
  char capability[] = "XT";
  const bool xtermLike = tigetflag(capability) > 0;
  del_curterm(cur_term);
  return xtermLike;
}

bool hasConsoleTitle() { return false; }
void saveConsoleTitle() {}
void setConsoleTitle(std::string_view) {}
void restoreConsoleTitle() {}

}  // namespace lbc
