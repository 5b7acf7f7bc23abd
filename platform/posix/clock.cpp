// The clock's POSIX part: the local time from the C library, and sleeps that
// the system makes again when a signal cuts them short.
#include <ctime>
#include <thread>

#include "platform/os_parts.h"

namespace lbc {

TimeOfDay localTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

void sleepUntilDeadline(Clock::TimePoint deadline) { std::this_thread::sleep_until(deadline); }

}  // namespace lbc
