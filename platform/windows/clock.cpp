// The clock on Windows: the local time of day, steady_clock for intervals,
// and sleeps that block on the wake event, so a close of the console still
// ends the program while it sleeps.
#include "platform/clock.h"

#include <windows.h>

#include "platform/windows/console_events.h"

namespace lbc {
namespace {

class SystemClock final : public Clock {
 public:
  TimeOfDay timeOfDay() override {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
  }
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleepUntil(TimePoint deadline) override {
    for (TimePoint at = now(); at < deadline; at = now()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - at);
      waitForObjectOrWake(nullptr, static_cast<DWORD>(left.count()));
    }
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace lbc
