// The clock: the local time of day, and a monotonic clock with sleeping
// waits, so that no wait in the program spins.
#pragma once

#include <chrono>

namespace lbc {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimeOfDay timeOfDay() = 0;
  virtual TimePoint now() = 0;
  // Sleeps until `deadline` (returns at once when it has passed).
  virtual void sleepUntil(TimePoint deadline) = 0;
};

// The system's clock: local time from the C library, steady_clock, nanosleep.
Clock& systemClock();

}  // namespace lbc
