// The system's clock, the same on both systems but for the local time and
// the sleep, which each half gives.
#include "platform/clock.h"

#include "platform/os_parts.h"

namespace lbc {
namespace {

class SystemClock final : public Clock {
 public:
  TimeOfDay timeOfDay() override { return localTimeOfDay(); }
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleepUntil(TimePoint deadline) override { sleepUntilDeadline(deadline); }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace lbc
