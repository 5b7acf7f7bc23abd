// The console's cursor kept and given back, with a visible one wherever the
// console refuses a call.
#include "platform/windows/console_cursor.h"

namespace lbc {

CONSOLE_CURSOR_INFO cursorToGiveBack(HANDLE handle) {
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(handle, &cursor) == 0 || cursor.dwSize < 1 || cursor.dwSize > 100) {
    return kVisibleCursor;
  }
  return cursor;
}

void giveCursorBack(HANDLE handle, const CONSOLE_CURSOR_INFO& cursor) noexcept {
  if (SetConsoleCursorInfo(handle, &cursor) == 0) SetConsoleCursorInfo(handle, &kVisibleCursor);
}

}  // namespace lbc
