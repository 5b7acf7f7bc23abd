#include "platform/square_wave.h"

#include <cmath>

#include "platform/speaker_timer.h"

namespace lbc {
namespace {

// A quarter of full scale: a square wave at full scale is harsh and loud.
constexpr std::int16_t kAmplitude = 8192;

}  // namespace

std::int16_t SquareWave::sample(long n) const {
  if (frequency == 0) return 0;
  const double cycles = static_cast<double>(n) * frequency / sampleRate;
  return cycles - std::floor(cycles) < 0.5 ? amplitude : static_cast<std::int16_t>(-amplitude);
}

SquareWave squareWaveFor(int hertz, std::chrono::microseconds length, int sampleRate) {
  SquareWave wave;
  wave.sampleRate = sampleRate;
  wave.sampleCount = std::lround(static_cast<double>(length.count()) * sampleRate / 1e6);
  // The timer counts down a whole-number divisor; above the timer's own rate
  // the divisor would be 0 and nothing audible sounds.
  const int divisor = hertz > 0 ? kSpeakerTimerHertz / hertz : 0;
  if (divisor > 0) {
    wave.frequency = static_cast<double>(kSpeakerTimerHertz) / divisor;
    wave.amplitude = kAmplitude;
  }
  return wave;
}

}  // namespace lbc
