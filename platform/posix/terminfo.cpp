// TERM and its terminfo entry, read with setupterm and tigetstr.
#include "platform/terminfo.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/locale_name.h"

namespace lbc {
namespace {

bool validString(const char* value) {
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

}  // namespace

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
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    // Set but not installed here: the name says what the terminal takes.
    return localeNameSaysUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  }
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

std::optional<TerminfoEntry> readTerminfoEntry(int fd, std::span<const std::string_view> strings,
                                               std::span<const std::string_view> present) {
  const char* name = std::getenv("TERM");
  int error = 0;
  if (name == nullptr || setupterm(name, fd, &error) != OK) return std::nullopt;
  TerminfoEntry entry;
  for (const std::string_view capability : strings) {
    std::string id(capability);
    if (const char* value = tigetstr(id.data()); validString(value)) {
      entry.strings.emplace(std::move(id), value);
    }
  }
  for (const std::string_view capability : present) {
    std::string id(capability);
    // tigetflag gives -1 for a name that is not a flag, tigetnum -2 for one
    // that is not a number: an extended capability may be any of the three.
    if (tigetflag(id.data()) > 0 || tigetnum(id.data()) >= 0 || validString(tigetstr(id.data()))) {
      entry.present.insert(std::move(id));
    }
  }
  char colours[] = "colors";
  entry.colours = std::max(tigetnum(colours), 0);
  del_curterm(cur_term);
  return entry;
}

}  // namespace lbc
