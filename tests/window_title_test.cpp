// Progress in the window title: the texts of the pre-fill and the scan,
// which terminals get a title at all, its bytes, and the real program on a
// pseudo-terminal saving the title first and giving it back last, or
// leaving it alone.
#include "console/terminal/window_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "converter/progress_title.h"
#include "support/fake_clock.h"
#include "support/logbook_records.h"
#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

TEST(ProgressTitle, TheTextsOfThePreFillAndTheScan) {
  struct Case {
    std::string title;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {settingUpTitle(10000, 1), "logbook-convert: setting up 10000 slots, 0 %"},
      {settingUpTitle(10000, 5001), "logbook-convert: setting up 10000 slots, 50 %"},
      {settingUpTitle(10000, 10000), "logbook-convert: setting up 10000 slots, 99 %"},
      {settingUpTitle(2.5, 2), "logbook-convert: setting up 2 slots, 50 %"},
      {settingUpTitle(0, 1), "logbook-convert: setting up 0 slots, 0 %"},
      {scanTitle(0, 10000, 2000), "logbook-convert: 0 of 10000 flights, about 34 min left"},
      {scanTitle(3000, 10000, 1400), "logbook-convert: 3000 of 10000 flights, about 24 min left"},
      {scanTitle(9999, 10000, 60), "logbook-convert: 9999 of 10000 flights, about 1 min left"},
      {scanTitle(9999, 10000, 61), "logbook-convert: 9999 of 10000 flights, about 2 min left"},
      {scanTitle(9999, 10000, 59.9),
       "logbook-convert: 9999 of 10000 flights, less than a minute left"},
      {scanTitle(9999, 10000, 1),
       "logbook-convert: 9999 of 10000 flights, less than a minute left"},
      {scanTitle(7, 7, 0), "logbook-convert: 7 of 7 flights, less than a minute left"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.title, c.expected);
}

// The scan's title keeps its pace of a few updates a second whether the
// flights go by unseen, thousands a second, or shown, each with its pause;
// the last count is always shown.
TEST(ProgressTitle, TheScanTitleKeepsItsPaceAndEndsOnTheLastCount) {
  class Titles final : public Display {
   public:
    void present(const Screen&) override {}
    void bell() override {}
    void showTitle(std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
  };
  struct Case {
    const char* name;
    int flights;
    std::chrono::microseconds each;  // the time one flight takes
    bool shownFlights;
    std::size_t fewest;  // titles in all
    std::size_t most;
  };
  using std::chrono::microseconds;
  const std::vector<Case> cases = {
      {"unseen, 100,000 in 2 s", 100'000, microseconds(20), false, 3, 10},
      {"shown, 20 in 4 s", 20, microseconds(200'000), true, 8, 12},
      {"a few unseen", 3, microseconds(20), false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeClock clock;
    Titles titles;
    TextConsole console{ConsolePorts{&titles, nullptr, nullptr, &clock, &silentSpeaker()}};
    ProgressTitle progress(console, static_cast<float>(c.flights));
    progress.scanned(0);
    for (int done = 1; done <= c.flights; ++done) {
      clock.sleepUntil(clock.now() + c.each);
      if (c.shownFlights) progress.recordShown();
      progress.scanned(static_cast<float>(done));
    }
    EXPECT_GE(titles.shown.size(), c.fewest);
    EXPECT_LE(titles.shown.size(), c.most);
    const std::string all = std::to_string(c.flights);
    ASSERT_FALSE(titles.shown.empty());
    EXPECT_EQ(titles.shown.back().rfind("logbook-convert: " + all + " of " + all + " flights", 0),
              0u)
        << titles.shown.back();
  }
}

TEST(WindowTitle, OnlyTerminalsThatGiveTheTitleBack) {
  struct Case {
    const char* term;
    std::optional<std::string> version;
    bool takes;
  };
  const Case cases[] = {
      {"xterm", "XTerm(379)", true},
      {"xterm-kitty", "kitty(0.26.5)", true},
      {"screen", "tmux 3.3a", true},  // inside tmux, which answers
      {"foot", "foot(1.13.1)", true},
      {"xterm-256color", "Konsole 22.12.3", false},
      {"alacritty", std::nullopt, true},
      {"mlterm", std::nullopt, true},
      {"tmux-256color", std::nullopt, true},
      {"xterm-256color", std::nullopt, false},  // VTE, or any that takes xterm's name
      {"st-256color", std::nullopt, false},
      {"screen", std::nullopt, false},
      {"linux", std::nullopt, false},
      {"rxvt-unicode-256color", std::nullopt, false},
      {"", std::nullopt, false},
      {"mltermish", std::nullopt, false},
      {"alacritty", "XTermish", false},  // the answer decides
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takesTitleStack(c.term, c.version), c.takes)
        << c.term << " " << c.version.value_or("-");
  }
  // No byte of the text can end the sequence or start another.
  EXPECT_EQ(titleSequence("a\x1b]0;b\ac\x7f d"), "\x1b]2;a]0;bc d\x1b\\");
}

// On a terminal that keeps a title stack the title is saved right after the
// start's questions, shows the progress, and is given back at the end; a
// terminal that gives no sign of a stack never has its title changed.
TEST(WindowTitle, TheProgramGivesTheTitleBackOrLeavesItAlone) {
  const struct {
    const char* term;
    std::optional<std::string> version;
    bool titled;
  } cases[] = {
      {"xterm-256color", "XTerm(379)", true},
      {"xterm-256color", std::nullopt, false},
      {"st-256color", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.version.value_or("-"));
    testing::ScratchFolder folder;
    testing::writeExamples(folder);
    testing::PtyOptions options;
    options.workingDirectory = folder.path();
    options.environment = {{"TERM", c.term}, {"LOGBOOK_CONVERT_SOUND", "off"}};
    options.manners.version = c.version;
    options.manners.titleStack = true;
    testing::PtyHarness pty(options);
    ASSERT_TRUE(pty.waitForText("Do You Want to Continue! Y/N <N>"));
    pty.sendKeys("y\r");
    ASSERT_TRUE(pty.waitForText("How many flight records do you want-->10000"));
    pty.sendKeys("\r");
    if (c.titled) {
      EXPECT_TRUE(pty.waitFor(
          [](const testing::VtermScreen& s) {
            return s.title() == "logbook-convert: 7 of 7 flights, less than a minute left";
          },
          testing::PtyHarness::kDefaultLimit, "the scan's last title"));
    }
    ASSERT_TRUE(pty.waitForText("Flight records converted! ..... press any key"));
    pty.sendKeys("k");
    ASSERT_EQ(pty.waitForExit(), 0);
    EXPECT_EQ(pty.screen().title(), "");
    const std::string& bytes = pty.transcript();
    if (!c.titled) {
      EXPECT_EQ(bytes.find(kSaveTitleSequence), std::string::npos);
      EXPECT_EQ(bytes.find("\x1b]2;"), std::string::npos);
      continue;
    }
    EXPECT_EQ(bytes.find(kSaveTitleSequence), bytes.find("\x1b[c") + 3) << "after the questions";
    EXPECT_NE(bytes.find("\x1b]2;logbook-convert: setting up 10000 slots, 0 %\x1b\\"),
              std::string::npos);
    EXPECT_TRUE(bytes.ends_with(kRestoreTitleSequence)) << "given back last";
  }
}

}  // namespace
}  // namespace lbc
