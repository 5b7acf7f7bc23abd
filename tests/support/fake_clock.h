// A clock for tests: time moves only when the program sleeps.
#pragma once

#include "platform/clock.h"

namespace lbc::testing {

class FakeClock final : public Clock {
 public:
  TimeOfDay timeOfDay() override {
    using namespace std::chrono;
    const auto sinceMidnight = duration_cast<milliseconds>(now_ - TimePoint{}) + startOfDay;
    const long long ms = sinceMidnight.count() % (24LL * 3600 * 1000);
    return {static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
            static_cast<int>(ms / 1000 % 60), static_cast<int>(ms / 10 % 100)};
  }
  TimePoint now() override { return now_; }
  void sleepUntil(TimePoint deadline) override {
    if (deadline > now_) now_ = deadline;
  }

  std::chrono::milliseconds startOfDay{0};  // the time of day at the start

 private:
  TimePoint now_{};
};

}  // namespace lbc::testing
