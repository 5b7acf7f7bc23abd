// TextConsole: the screen, keyboard, speaker and clock as the converter sees
// them. The screen model is kept here; a Display (when there is a terminal)
// watches and shows it, and ByteSink takes the texts when standard output is
// redirected. The keyboard is reached only through the Keyboard port, so the
// console knows no key and no editor: the program frame plugs them in.
#pragma once

#include <optional>
#include <string_view>

#include "console/screen/display.h"
#include "console/screen/screen.h"
#include "core/failure.h"
#include "core/text.h"
#include "platform/clock.h"
#include "platform/sound.h"

namespace lbc {

class TextConsole;

// The keyboard as the console's operations reach it: the line input of
// readLine, the key poll of pollKey and the wait for a key.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual Text readLine(TextConsole& console, CallSite site) = 0;
  virtual Text pollKey(TextConsole& console, CallSite site) = 0;
  // Sleeps until a key may be waiting (or the input has ended).
  virtual void waitForInput() = 0;
};

struct ConsolePorts {
  Display* display = nullptr;            // null: the screen lives in memory only
  ByteSink* redirectedOutput = nullptr;  // set when standard output is not the terminal
  Keyboard* keyboard = nullptr;          // null: no keyboard (reads end at once)
  Clock* clock = &systemClock();
  Speaker* speaker = &silentSpeaker();
};

class TextConsole {
 public:
  explicit TextConsole(ConsolePorts ports);
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // -- the converter's operations -----------------------------------------
  void moveCursor(int row, int column, CallSite site = CallSite::current());
  void setColours(int foreground, CallSite site = CallSite::current());
  void setColours(int foreground, int background, CallSite site = CallSite::current());
  void writeText(std::string_view text, bool keepWhole = true);
  void writeLine(std::string_view text, bool keepWhole = true);
  void clearScreen();
  Text readLine(CallSite site = CallSite::current());
  Text pollKey(CallSite site = CallSite::current());
  // Frequency in hertz; duration in clock ticks of 1/18.2 second.
  void playTone(int frequency, double duration, CallSite site = CallSite::current());
  float secondsSinceMidnight();
  void stopTone();
  void releaseConsole();

  // -- for the line editor, the image loader and the program frame --------
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  ByteSink* redirectedOutput() { return ports_.redirectedOutput; }
  Clock& clock() { return *ports_.clock; }
  // A line end where texts go: the screen, or CR LF to a redirected output.
  void outputLineEnd();
  // The bell, once a sounding tone has ended.
  void bell();
  // Progress in the window's title (the display's, when there is one).
  void showTitle(std::string_view text) {
    if (ports_.display) ports_.display->showTitle(text);
  }
  // Shows the model on the display now; called before every wait.
  void present();
  // Shows it when it has not been shown for a frame's time, so that what was
  // written before a long piece of work (the pre-fill) is seen during it.
  void presentIfStale();
  // Waits (sleeping) until a sounding tone has ended.
  void waitForTone();
  // Shows the screen, then sleeps until a key may be waiting (or the
  // redirected input has ended), so a key wait never spins.
  void waitForInput();
  // Shows the screen, then sleeps for `length` of clock time.
  void sleepFor(std::chrono::milliseconds length);

 private:
  ConsolePorts ports_;
  Screen screen_;
  Clock::TimePoint lastPresent_{};
  std::optional<Clock::TimePoint> toneEnd_;  // when the sounding tone ends
  bool toneTimingStopped_ = false;
};

}  // namespace lbc
