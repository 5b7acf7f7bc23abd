// The console's cursor where the console refuses its calls: what is kept
// to be given back is a visible cursor, and giving it back never fails.
#include "platform/windows/console_cursor.h"

#include <gtest/gtest.h>

namespace lbc {
namespace {

// A handle that is no console's (a file, or none) refuses every cursor call,
// as a console that has gone does.
TEST(ConsoleCursor, ACursorTheConsoleWillNotTellIsGivenBackVisible) {
  wchar_t folder[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring name =
      std::wstring(folder) + L"lbc-cursor-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (HANDLE handle : {file, INVALID_HANDLE_VALUE}) {
    const CONSOLE_CURSOR_INFO kept = cursorToGiveBack(handle);
    EXPECT_TRUE(kept.bVisible);
    EXPECT_EQ(kept.dwSize, kVisibleCursor.dwSize);
    giveCursorBack(handle, CONSOLE_CURSOR_INFO{0, FALSE});  // refused, and the fallback too
  }
  CloseHandle(file);
}

}  // namespace
}  // namespace lbc
