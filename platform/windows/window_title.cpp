// The console's title on Windows, through GetConsoleTitleW and
// SetConsoleTitleW.
#include "platform/window_title.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/windows/wide_text.h"

namespace lbc {
namespace {

std::optional<std::wstring>& savedTitle() {
  static std::optional<std::wstring> title;
  return title;
}

}  // namespace

bool hasConsoleTitle() { return true; }

void saveConsoleTitle() {
  wchar_t title[1024] = {};
  // An empty title is a title too; only a console that cannot tell keeps none.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetConsoleTitleW(title, static_cast<DWORD>(std::size(title)));
  if (length > 0 || GetLastError() == ERROR_SUCCESS) savedTitle() = std::wstring(title, length);
}

void setConsoleTitle(std::string_view utf8) { SetConsoleTitleW(toWide(utf8).c_str()); }

void restoreConsoleTitle() {
  if (savedTitle()) SetConsoleTitleW(savedTitle()->c_str());
}

}  // namespace lbc
