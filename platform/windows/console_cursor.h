// For the Windows half: the console's cursor kept and given back so that
// the pilot is never left without one, whatever the console refuses.
#pragma once

#include <windows.h>

namespace lbc {

// A console's cursor as Windows starts it: visible, a quarter of the cell.
inline constexpr CONSOLE_CURSOR_INFO kVisibleCursor{25, TRUE};

// The console's cursor as it is, to be given back; a visible one where the
// console does not tell (or tells a size it would refuse), so that what is
// given back never hides it.
CONSOLE_CURSOR_INFO cursorToGiveBack(HANDLE handle);

// Gives the cursor back; where the console refuses it as it was, a visible
// one, so the pilot is never left without a cursor.
void giveCursorBack(HANDLE handle, const CONSOLE_CURSOR_INFO& cursor) noexcept;

}  // namespace lbc
