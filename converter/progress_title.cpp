#include "converter/progress_title.h"

#include <algorithm>
#include <cmath>

namespace lbc {
namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(250);
constexpr double kSecondsPerShownRecord = 0.2;
// Flights converted unseen between two readings of the clock: well under a
// tenth of a second of the scan's work.
constexpr float kFlightsBetweenClockReads = 4096;

std::string whole(double value) {
  return std::to_string(static_cast<long long>(std::floor(std::max(value, 0.0))));
}

}  // namespace

std::string settingUpTitle(double capacity, double slot) {
  // The slot named is still being written, so only those before it count: slot 251 of 1000 gives
  // 25 %. A capacity below 1 gives 0 instead of a division by zero.
  const double percent = capacity >= 1 ? std::floor(100 * (slot - 1) / std::floor(capacity)) : 0;
  return "logbook-convert: setting up " + whole(capacity) + " slots, " +
         whole(std::clamp(percent, 0.0, 100.0)) + " %";
}

std::string scanTitle(double done, double flights, double secondsLeft) {
  const std::string left = secondsLeft < 60
                               ? "less than a minute left"
                               : "about " + whole(std::ceil(secondsLeft / 60)) + " min left";
  return "logbook-convert: " + whole(done) + " of " + whole(flights) + " flights, " + left;
}

bool ProgressTitle::due() {
  const Clock::TimePoint now = console_.clock().now();
  if (lastShown_ && now - *lastShown_ < kUpdateInterval) return false;
  lastShown_ = now;
  return true;
}

void ProgressTitle::settingUp(float slot, float capacity) {
  if (due()) console_.showTitle(settingUpTitle(capacity, slot));
}

void ProgressTitle::scanned(float done) {
  const bool last = done >= flights_;
  if (scanStart_ && done < nextClockRead_ && !last) return;
  nextClockRead_ = done + kFlightsBetweenClockReads;
  const Clock::TimePoint now = console_.clock().now();
  if (!scanStart_) scanStart_ = now;
  // The rest at the pace so far, or at the pause of a shown record before
  // there is a pace to go by.
  const double elapsed = std::chrono::duration<double>(now - *scanStart_).count();
  const double remaining = std::max<double>(flights_ - done, 0);
  const double perFlight = done >= 1 && elapsed >= 1 ? elapsed / done : kSecondsPerShownRecord;
  if (due() || last) console_.showTitle(scanTitle(done, flights_, remaining * perFlight));
}

}  // namespace lbc
