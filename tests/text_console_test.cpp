/*
 * Checks a console's tone timing, bell, time of day and redirected output through ports that
 * record what reaches them. The fixture's console is given a fake clock, so a wait shows as a jump
 * in clock.now() that the tests can measure. The redirect test builds its own console, with a byte
 * sink and no display.
 */
#include "console/screen/text_console.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace lbc {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;

class RecordingSpeaker final : public Speaker {
 public:
  void startTone(int hertz, std::chrono::microseconds length) override {
    tones.push_back({hertz, length});
  }
  void stopTone() override { ++stops; }
  struct Tone {
    int hertz;
    std::chrono::microseconds length;
  };
  std::vector<Tone> tones;
  int stops = 0;
};

class RecordingDisplay final : public Display {
 public:
  void present(const Screen&) override { ++presents; }
  void bell() override { ++bells; }
  int presents = 0;
  int bells = 0;
};

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// The console holds pointers to the members above it, so it is declared last: built after them and
// destroyed before them.
struct ConsoleFixture : ::testing::Test {
  FakeClock clock;
  RecordingSpeaker speaker;
  RecordingDisplay display;
  TextConsole console{ConsolePorts{&display, nullptr, nullptr, &clock, &speaker}};
};

using TextConsoleTone = ConsoleFixture;

TEST_F(TextConsoleTone, LengthFollowsTicksTimes22InSteps) {
  struct Case {
    double ticks;
    long long steps;  // u + u/2 of 2048/1193180 s, u = ticks * 22 rounded to even
  };
  // 0.75 * 22 = 16.5 rounds to the even 16, and 16 + 8 gives 24 steps. 5000 ticks would give
  // 165000 steps, but the length stops at 65535.
  for (const Case& c :
       {Case{0.5, 16}, Case{2, 66}, Case{1, 33}, Case{0.75, 24}, Case{5000, 65535}}) {
    speaker.tones.clear();
    console.playTone(600, c.ticks);
    ASSERT_EQ(speaker.tones.size(), 1u);
    EXPECT_NEAR(speaker.tones[0].length.count(), c.steps * 2048 * 1e6 / 1193180, 1) << c.ticks;
    console.playTone(600, 0);  // stops it, starts none
  }
}

TEST_F(TextConsoleTone, SecondToneWaitsForTheFirst) {
  console.playTone(600, 0.5);
  const auto started = clock.now();
  console.playTone(600, 2);
  // The first tone lasts 16 steps of 2048/1193180 s, about 27.5 ms, and the second call waits that
  // out before it returns.
  EXPECT_GE(clock.now() - started, 27ms);
  EXPECT_LT(clock.now() - started, 28ms);
  ASSERT_EQ(speaker.tones.size(), 2u);
  // The second tone sounds on while the program goes on.
  const auto afterSecond = clock.now();
  console.playTone(600, 0);
  // A duration of 0 cuts the sounding tone short instead of waiting for its end.
  EXPECT_EQ(clock.now(), afterSecond);
}

TEST_F(TextConsoleTone, TinyDurationDoesNothing) {
  console.playTone(600, 2);
  const auto before = clock.now();
  console.playTone(600, 0.02);  // u rounds to 0: no wait, no tone, no stop
  EXPECT_EQ(clock.now(), before);
  EXPECT_EQ(speaker.tones.size(), 1u);
  EXPECT_EQ(speaker.stops, 0);
}

TEST_F(TextConsoleTone, BellWaitsForASoundingTone) {
  console.playTone(600, 2);
  const auto before = clock.now();
  console.writeText("\a");
  // 2 ticks make 66 steps, about 113.3 ms, which must pass before the bell rings.
  EXPECT_GE(clock.now() - before, 113ms);
  EXPECT_EQ(display.bells, 1);
}

TEST_F(TextConsoleTone, BadArgumentsFailBeforeAnyChange) {
  console.playTone(600, 2);
  // 36 Hz is just below the lowest pitch. The tone already sounding must be neither waited for nor
  // stopped by a refused call.
  for (const auto& [hertz, ticks] :
       std::vector<std::pair<int, double>>{{1, 1}, {36, 1}, {-5, 1}, {600, -1}, {600, 65535.5}}) {
    try {
      console.playTone(hertz, ticks);
      ADD_FAILURE() << hertz << " " << ticks;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.errorNumber(), kIllegalFunctionCall);
    }
  }
  EXPECT_EQ(speaker.tones.size(), 1u);
  EXPECT_EQ(speaker.stops, 0);
  console.playTone(37, 1);  // 37 Hz and silence (0) are allowed
  console.playTone(0, 1);
  EXPECT_EQ(speaker.tones.size(), 3u);
}

TEST_F(ConsoleFixture, SecondsSinceMidnight) {
  clock.startOfDay = 62500ms;  // 00:01:02.50
  EXPECT_EQ(console.secondsSinceMidnight(), 62.5f);
  // Near 86400 a float moves in steps of 1/128, so this is held as about 86399.992, still below
  // midnight.
  clock.startOfDay = 86399990ms;  // 23:59:59.99
  EXPECT_EQ(console.secondsSinceMidnight(), 86399.99f);
}

TEST(TextConsoleRedirect, TextsGoToOutputWhileScreenTakesTheRest) {
  StringSink output;
  TextConsole console(ConsolePorts{nullptr, &output, nullptr, &systemClock(), &silentSpeaker()});
  console.setColours(0, 2);
  console.clearScreen();
  console.moveCursor(5, 5);
  console.writeText("abc");
  console.writeLine("de");
  EXPECT_EQ(output.text, "abcde\r\n");
  EXPECT_EQ(console.screen().cursorRow(), 5);
  EXPECT_EQ(console.screen().cursorColumn(), 5);
  // A blank in the colours set above: one 0x20 is the space, the other the attribute with
  // background 2 in the high four bits. An "a" here would mean the text had reached the screen
  // too.
  EXPECT_EQ(console.screen().cell(5, 5), (Cell{0x20, 0x20}));
}

}  // namespace
}  // namespace lbc
