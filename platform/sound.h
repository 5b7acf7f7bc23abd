// The speaker. A tone sounds by itself while the program goes on; the
// console keeps the timing of tones, the speaker only makes them audible.
#pragma once

#include <chrono>

namespace lbc {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts a tone of `hertz` (0: silence) for `length`; replaces any tone.
  virtual void startTone(int hertz, std::chrono::microseconds length) = 0;
  virtual void stopTone() = 0;
};

// No sound device is driven: tones are silent, their timing is kept by the console.
Speaker& silentSpeaker();

}  // namespace lbc
