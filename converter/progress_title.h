// Progress in the terminal window's title while the new logbook is set up
// and while the old one is scanned, never on the form: how far the pre-fill
// is, and how many flights are done with the time the rest will take. At
// most a few updates a second reach the terminal, and the scan's clock is
// read only every few thousand flights (or after a shown one, which pauses):
// the progress costs next to nothing per flight.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/screen/text_console.h"

namespace lbc {

// "logbook-convert: setting up N slots, P %"
std::string settingUpTitle(double capacity, double slot);
// "logbook-convert: K of N flights, about M min left", or "less than a minute
// left" under 60 seconds
std::string scanTitle(double done, double flights, double secondsLeft);

class ProgressTitle {
 public:
  // `flights`: the live records the scan will convert.
  ProgressTitle(TextConsole& console, float flights) : console_(console), flights_(flights) {}

  // Slot `slot` of `capacity` is being written.
  void settingUp(float slot, float capacity);
  // `done` flights of the old logbook have been converted.
  void scanned(float done);
  // A flight was shown, with its pause: the next count reads the clock.
  void recordShown() { nextClockRead_ = 0; }

 private:
  // Whether enough time has passed since the last title shown.
  bool due();

  TextConsole& console_;
  float flights_;
  std::optional<Clock::TimePoint> lastShown_;
  std::optional<Clock::TimePoint> scanStart_;
  float nextClockRead_ = 0;  // the count of flights at which the clock is read again
};

}  // namespace lbc
