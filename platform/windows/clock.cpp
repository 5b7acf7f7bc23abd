// The clock's Windows part: the local time of day, and sleeps that block on
// the wake event, so a close of the console still ends the program while it
// sleeps.
#include <windows.h>

#include "platform/os_parts.h"
#include "platform/windows/console_events.h"

namespace lbc {

TimeOfDay localTimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

void sleepUntilDeadline(Clock::TimePoint deadline) {
  for (auto at = std::chrono::steady_clock::now(); at < deadline;
       at = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - at);
    waitForObjectOrWake(nullptr, static_cast<DWORD>(left.count()));
  }
}

}  // namespace lbc
