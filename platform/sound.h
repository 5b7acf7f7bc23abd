// The speaker. A tone sounds by itself while the program goes on; the
// console keeps the timing of tones, the speaker only makes them audible.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/speaker_timer.h"

namespace lbc {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts a tone of `hertz` (0: silence) for `length`; replaces any tone.
  // Returns at once: sound never holds the program up.
  virtual void startTone(int hertz, std::chrono::microseconds length) = 0;
  virtual void stopTone() = 0;
};

// No sound device is driven: tones are silent, their timing is kept by the console.
Speaker& silentSpeaker();

// This machine's speaker: ALSA's library (LOGBOOK_CONVERT_SOUND_LIBRARY, else
// libasound.so.2) when it and a sound device are there; silent when they are
// not, or when LOGBOOK_CONVERT_SOUND silences it.
Speaker& machineSpeaker();

}  // namespace lbc
