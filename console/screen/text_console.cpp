// The text console's operations over the screen model and its ports.
#include "console/screen/text_console.h"

#include <algorithm>
#include <cmath>

namespace lbc {
namespace {

// A tone lasts whole steps of 2048 counts of the speaker's timer, u + u/2 of
// them for u = ticks * 22.
constexpr double kStepSeconds = 2048.0 / kSpeakerTimerHertz;

}  // namespace

// The bell handler captures this, so the console must stay at one address while screen_ can call
// it. The display is registered here, before a caller can write through the console.
TextConsole::TextConsole(ConsolePorts ports) : ports_(ports) {
  screen_.setBellHandler([this] { bell(); });
  if (ports_.display) ports_.display->watch(screen_);
}

void TextConsole::moveCursor(int row, int column, CallSite site) {
  screen_.moveCursor(row, column, site);
}

void TextConsole::setColours(int foreground, CallSite site) {
  screen_.setColours(foreground, std::nullopt, site);
}

void TextConsole::setColours(int foreground, int background, CallSite site) {
  screen_.setColours(foreground, background, site);
}

// Redirected text bypasses the screen model entirely, so neither the cursor nor the cells change.
void TextConsole::writeText(std::string_view text, bool keepWhole) {
  if (ports_.redirectedOutput) {
    ports_.redirectedOutput->write(text);
  } else {
    screen_.writeText(text, keepWhole);
    presentIfStale();
  }
}

void TextConsole::writeLine(std::string_view text, bool keepWhole) {
  writeText(text, keepWhole);
  outputLineEnd();
  // writeText checked for staleness before the line end was made, so this second check lets the
  // new line show too.
  presentIfStale();
}

void TextConsole::outputLineEnd() {
  if (ports_.redirectedOutput) {
    ports_.redirectedOutput->write("\r\n");
  } else {
    screen_.lineEnd();
  }
}

void TextConsole::clearScreen() { screen_.clearScreen(); }

// Without a keyboard a read finds the input ended at once.
Text TextConsole::readLine(CallSite site) {
  // The next statement dereferences the port, so this call must not return. pollKey relies on
  // endProgram in the same way.
  if (!ports_.keyboard) raiseFatalError(kInputPastEndOfFile, site);
  return ports_.keyboard->readLine(*this, site);
}

Text TextConsole::pollKey(CallSite site) {
  if (!ports_.keyboard) endProgram(site);
  return ports_.keyboard->pollKey(*this, site);
}

void TextConsole::playTone(int frequency, double duration, CallSite site) {
  // Frequency 0 passes, as does 37 and up. Arguments are checked before toneTimingStopped_, so bad
  // ones still fail after stopTone().
  if ((frequency >= 1 && frequency <= 36) || frequency < 0 || duration < 0 || duration >= 65535.5) {
    raiseFatalError(kIllegalFunctionCall, site);
  }
  if (toneTimingStopped_) return;
  // A zero duration cuts off a sounding tone without waiting for it.
  if (duration == 0) {
    if (toneEnd_) ports_.speaker->stopTone();
    toneEnd_.reset();
    return;
  }
  // A duration of 1 gives 22 units, and one of 0.02 gives 0.44, which rounds to 0 and returns
  // without touching the sounding tone.
  const double units = std::min(std::nearbyint(duration * 22.0), 65535.0);
  if (units == 0) return;
  waitForTone();
  const auto u = static_cast<long>(units);
  // Integer arithmetic: 22 units make 22 + 11 = 33 steps. The cap takes hold above 43690 units,
  // which make exactly 65535.
  const long steps = std::min(u + u / 2, 65535L);
  const auto length = std::chrono::microseconds(
      static_cast<long long>(std::llround(static_cast<double>(steps) * kStepSeconds * 1e6)));
  present();
  // The clock is read after present(), so drawing time does not shorten the tone's recorded end.
  toneEnd_ = clock().now() + length;
  ports_.speaker->startTone(frequency, length);
}

void TextConsole::waitForTone() {
  if (!toneEnd_) return;
  // A tone whose end has passed is just forgotten, with no frame drawn and no sleep.
  if (clock().now() < *toneEnd_) {
    present();
    clock().sleepUntil(*toneEnd_);
  }
  toneEnd_.reset();
}

void TextConsole::waitForInput() {
  present();
  if (ports_.keyboard) ports_.keyboard->waitForInput();
}

void TextConsole::sleepFor(std::chrono::milliseconds length) {
  present();
  clock().sleepUntil(clock().now() + length);
}

void TextConsole::bell() {
  // The wait may present the screen, even when the model rings the bell partway through an
  // operation.
  waitForTone();
  if (ports_.display) ports_.display->bell();
}

float TextConsole::secondsSinceMidnight() {
  const TimeOfDay time = clock().timeOfDay();
  const double seconds =
      (time.hours * 60.0 + time.minutes) * 60.0 + time.seconds + time.hundredths / 100.0;
  // Summed in double and narrowed once: 01:02:03.50 gives 3723.5.
  return static_cast<float>(seconds);
}

void TextConsole::stopTone() {
  if (toneEnd_) ports_.speaker->stopTone();
  toneEnd_.reset();
  // Nothing here clears this flag, so later valid playTone calls return silently.
  toneTimingStopped_ = true;
}

void TextConsole::present() {
  if (!ports_.display) return;
  ports_.display->present(screen_);
  // Taken after drawing, so the 40 ms of presentIfStale run from the end of a frame.
  lastPresent_ = clock().now();
}

void TextConsole::presentIfStale() {
  constexpr auto kFrameInterval = std::chrono::milliseconds(40);
  if (ports_.display && clock().now() - lastPresent_ >= kFrameInterval) present();
}

void TextConsole::releaseConsole() {
  // Hidden before present(), so that the last frame carries the change.
  screen_.setCursorShape(CursorShape::kHidden);
  present();
}

}  // namespace lbc
