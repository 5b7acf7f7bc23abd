// The tones as sound: the square wave's samples for the console's tone
// lengths, and the program running the same with the sound library, without
// it, and with sound switched off.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/posix/alsa_speaker.h"
#include "platform/sound_setting.h"
#include "platform/square_wave.h"
#include "support/logbook_records.h"
#include "support/program_run.h"

namespace lbc {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;

// The places (sample numbers) where the wave rises from its low to its high level.
std::vector<long> risingEdges(const SquareWave& wave) {
  std::vector<long> edges;
  for (long n = 1; n < wave.sampleCount; ++n) {
    if (wave.sample(n - 1) < 0 && wave.sample(n) > 0) edges.push_back(n);
  }
  return edges;
}

TEST(SquareWave, SixHundredHertzForHalfATickAndTwoTicks) {
  // 600 Hz is the timer's 1193180 Hz divided by 1988, so 600.19 Hz sounds.
  const double frequency = 1193180.0 / 1988;
  const double period = kRate / frequency;  // about 79.98 samples
  struct Case {
    double ticks;
    int steps;  // the console's length: 16 and 66 steps of 2048 timer counts
  };
  for (const Case& c : {Case{0.5, 16}, Case{2, 66}}) {
    const double seconds = c.steps * 2048.0 / 1193180;
    const auto length = std::chrono::microseconds(std::llround(seconds * 1e6));
    const SquareWave wave = squareWaveFor(600, length, kRate);
    EXPECT_NEAR(wave.frequency, frequency, 1e-9) << c.ticks;
    EXPECT_EQ(wave.sampleCount, std::lround(seconds * kRate)) << c.ticks;  // 1318 and 5438

    // Two levels, high first, each half period about 40 samples long.
    EXPECT_GT(wave.sample(0), 0);
    for (long n = 0; n < wave.sampleCount; ++n) {
      ASSERT_EQ(std::abs(wave.sample(n)), wave.amplitude) << n;
    }
    const std::vector<long> edges = risingEdges(wave);
    ASSERT_EQ(edges.size(), static_cast<std::size_t>(wave.sampleCount / period)) << c.ticks;
    EXPECT_NEAR(static_cast<double>(edges.back() - edges.front()) / double(edges.size() - 1),
                period, 0.05);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      EXPECT_NEAR(edges[i], (i + 1) * period, 1.0) << i;
    }
  }
}

TEST(SquareWave, SilenceAndPitchesAboveTheTimer) {
  for (const int hertz : {0, 1193181}) {
    const SquareWave wave = squareWaveFor(hertz, 100ms, kRate);
    EXPECT_EQ(wave.sampleCount, 4800);
    EXPECT_EQ(wave.frequency, 0);
    EXPECT_EQ(wave.sample(0), 0);
    EXPECT_EQ(wave.sample(1234), 0);
  }
}

// The threads of this process, as the system counts them.
int threadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

// Without its library the speaker still takes every call in any order, and
// once it is gone so is its worker thread, with a tone still due.
TEST(AlsaSpeaker, WithoutItsLibraryTakesEveryOrderAndEndsCleanly) {
  const int before = threadCount();
  ASSERT_GT(before, 0);
  auto speaker = makeAlsaSpeaker("liblbc-no-such-sound-library.so.2");
  ASSERT_NE(speaker, nullptr);
  speaker->startTone(600, 27ms);
  speaker->stopTone();
  speaker->stopTone();
  speaker->startTone(600, 113ms);
  speaker->startTone(0, 5ms);
  speaker->startTone(600, 10s);
  speaker.reset();
  EXPECT_EQ(threadCount(), before);
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// One run of the converter with sound: the title tone, the capacity prompt,
// the completion tone. What it leaves: status, output, errors, logbook, capacity file.
auto convertEmptyLogbook(const Environment& environment) {
  testing::ScratchFolder folder;
  folder.write("PILOT.BLD", testing::emptyFormImage());
  folder.write("CUSTOM.LOG", "");
  folder.write("LOGBOOK.DAT", "E" + std::string(189, '\0'));
  const testing::ProgramRun run = testing::runProgramRedirected(
      {folder.path(), "y\r3\rk", std::nullopt, std::nullopt}, {{}, environment});
  return std::tuple(run.exitStatus, run.output, run.errors, folder.read("LOGBOOK.DAT"),
                    folder.read("VELM.CFG"));
}

TEST(SoundRun, WithOrWithoutTheLibraryOrSoundTheProgramRunsAlike) {
  const auto withLibrary = convertEmptyLogbook({});
  EXPECT_EQ(std::get<0>(withLibrary), 0);
  EXPECT_NE(std::get<1>(withLibrary).find("Flight records converted!"), std::string::npos);
  EXPECT_EQ(std::get<2>(withLibrary), "");  // no complaint of a missing device either
  EXPECT_EQ(std::get<4>(withLibrary), " 3 \r\n");
  EXPECT_EQ(
      convertEmptyLogbook({{"LOGBOOK_CONVERT_SOUND_LIBRARY", "liblbc-no-such-sound-library.so.2"}}),
      withLibrary);
  EXPECT_EQ(convertEmptyLogbook({{"LOGBOOK_CONVERT_SOUND", "off"}}), withLibrary);
}

// ALSA's own file plugin stands in for a sound card: the device it opens
// writes every sample the program plays into a file.
TEST(SoundRun, TonesReachTheDeviceSampleBySample) {
  testing::ScratchFolder device;
  const std::string samplesPath = (device.path() / "tones.raw").string();
  device.write("asound.conf", "pcm.!default { type file slave.pcm \"null\" file \"" + samplesPath +
                                  "\" format \"raw\" }\npcm.null { type null }\n");
  const Environment environment = {{"ALSA_CONFIG_PATH", (device.path() / "asound.conf").string()}};

  const auto played = convertEmptyLogbook(environment);
  EXPECT_EQ(played, convertEmptyLogbook({{"LOGBOOK_CONVERT_SOUND", "off"}}));

  // The title tone (0.5 tick), then the completion tone (2 ticks) until the
  // program's end stops it, as 16-bit samples. A device that opens late misses
  // the tones whose time has passed, never a part of one.
  const auto samplesOf = [](int steps) {
    const double seconds = steps * 2048.0 / 1193180;
    const SquareWave wave =
        squareWaveFor(600, std::chrono::microseconds(std::llround(seconds * 1e6)), kRate);
    std::string bytes;
    for (long n = 0; n < wave.sampleCount; ++n) {
      const auto sample = static_cast<std::uint16_t>(wave.sample(n));
      bytes += static_cast<char>(sample & 0xFF);
      bytes += static_cast<char>(sample >> 8);
    }
    return bytes;
  };
  const std::string title = samplesOf(16);
  const std::string completion = samplesOf(66);
  const std::string bytes = device.read("tones.raw");
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE((title + completion).starts_with(bytes) || completion.starts_with(bytes))
      << bytes.size() << " bytes";
  EXPECT_GE(bytes.size(), std::min(title.size(), completion.size()));

  // Switched off, in any of its spellings, nothing reaches the device.
  for (const char* setting : {"off", "OFF", "0", "No", "false"}) {
    std::filesystem::remove(samplesPath);
    Environment off = environment;
    off.emplace_back("LOGBOOK_CONVERT_SOUND", setting);
    convertEmptyLogbook(off);
    EXPECT_FALSE(device.exists("tones.raw")) << setting;
  }
}

TEST(SoundSetting, SilencesForOffZeroNoAndFalseInAnyCase) {
  for (const char* setting : {"off", "OFF", "Off", "0", "no", "NO", "false", "False"}) {
    EXPECT_TRUE(silencesSound(setting)) << setting;
  }
  for (const char* setting : {"", "on", "1", "yes", "offf", "of", " off", "00", "nope"}) {
    EXPECT_FALSE(silencesSound(setting)) << setting;
  }
}

}  // namespace
}  // namespace lbc
