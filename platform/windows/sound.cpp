// The speaker on Windows: each tone sounds through Beep on a worker thread at
// the pitch the PC speaker's timer makes of its frequency, so the program
// never waits for it. The console keeps the timing of tones; a tone replaced
// or stopped while Beep sounds ends with that Beep, at most one tone late.
// LOGBOOK_CONVERT_SOUND=off (or 0, no, false) keeps the speaker silent.
#include "platform/sound.h"

#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/sound_setting.h"
#include "platform/square_wave.h"

namespace lbc {
namespace {

// The range of pitches Beep sounds.
constexpr double kLowestBeepHertz = 37;
constexpr double kHighestBeepHertz = 32767;

class BeepSpeaker final : public Speaker {
 public:
  BeepSpeaker() {
    std::thread([this] { run(); }).detach();
  }

  void startTone(int hertz, std::chrono::microseconds length) override {
    std::lock_guard lock(mutex_);
    next_ = Tone{squareWaveFor(hertz, length, 1).frequency, length};
    changed_.notify_one();
  }

  void stopTone() override {
    std::lock_guard lock(mutex_);
    next_.reset();
  }

 private:
  struct Tone {
    double frequency;
    std::chrono::microseconds length;
  };

  void run() {
    for (;;) {
      Tone tone{};
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return next_.has_value(); });
        tone = *next_;
        next_.reset();
      }
      const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(tone.length).count();
      if (tone.frequency >= kLowestBeepHertz && tone.frequency <= kHighestBeepHertz) {
        Beep(static_cast<DWORD>(tone.frequency + 0.5), static_cast<DWORD>(milliseconds));
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Tone> next_;
};

}  // namespace

Speaker& machineSpeaker() {
  const char* setting = std::getenv("LOGBOOK_CONVERT_SOUND");
  if (setting && silencesSound(setting)) return silentSpeaker();
  static BeepSpeaker speaker;
  return speaker;
}

}  // namespace lbc
