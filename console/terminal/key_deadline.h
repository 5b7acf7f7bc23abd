// The one deadline of a key source's wait, on the Clock port: what is left
// of a timeout, in whole milliseconds rounded up, and whether it has passed.
// No timeout is no deadline.
#pragma once

#include <algorithm>
#include <chrono>

#include "console/keyboard/keys.h"
#include "platform/clock.h"

namespace lbc {

class KeyDeadline {
 public:
  KeyDeadline(Clock& clock, KeySource::Timeout timeout)
      : clock_(clock),
        limited_(timeout.has_value()),
        at_(limited_ ? clock.now() + *timeout : Clock::TimePoint::max()) {}

  // What is left until `when` (the deadline when not given), never below 0.
  std::chrono::milliseconds until(Clock::TimePoint when) const {
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::max(when - clock_.now(), Clock::TimePoint::duration::zero()));
  }
  // The wait left: nullopt for no limit.
  KeySource::Timeout left() const {
    return limited_ ? KeySource::Timeout(until(at_)) : std::nullopt;
  }
  bool passed() const { return limited_ && clock_.now() >= at_; }

 private:
  Clock& clock_;
  bool limited_;
  Clock::TimePoint at_;
};

}  // namespace lbc
