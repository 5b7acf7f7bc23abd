// The PC speaker's tone as sound samples: a square wave at the pitch the
// speaker's timer makes of a frequency, for a tone's length. Pure.
#pragma once

#include <chrono>
#include <cstdint>

namespace lbc {

struct SquareWave {
  double frequency = 0;  // hertz really sounded; 0 for silence
  int sampleRate = 0;
  long sampleCount = 0;
  std::int16_t amplitude = 0;

  // Sample n, from 0: +amplitude in the first half of each period, -amplitude
  // in the second, so every sample is one of two levels (0 in silence).
  std::int16_t sample(long n) const;
};

// The wave of a tone of `hertz` (0: silence) lasting `length`.
SquareWave squareWaveFor(int hertz, std::chrono::microseconds length, int sampleRate);

}  // namespace lbc
