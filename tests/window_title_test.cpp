// Progress in the window title: the texts of the pre-fill and the scan,
// which terminals get a title at all, its bytes, and the real program on a
// pseudo-terminal saving the title first and giving it back last, or
// leaving it alone.
#include "console/terminal/window_title.h"

#include <gtest/gtest.h>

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
      {scanTitle(9999, 10000, 0.2), "logbook-convert: 9999 of 10000 flights, about 1 min left"},
      {scanTitle(7, 7, 0), "logbook-convert: 7 of 7 flights, about 0 min left"},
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
    bool xtermLike;
    bool insideTmux;
    bool takes;
  };
  const Case cases[] = {
      {"xterm-256color", true, false, true}, {"st-256color", true, false, true},
      {"xterm-kitty", false, false, true},   {"foot", false, false, true},
      {"tmux-256color", false, false, true}, {"screen", false, true, true},
      {"screen", false, false, false},       {"linux", false, false, false},
      {"rxvt-unicode", false, false, false}, {"", false, false, false},
      {"xtermish", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takesTitleStack(c.term, c.xtermLike, c.insideTmux), c.takes) << c.term;
  }
  // No byte of the text can end the sequence or start another.
  EXPECT_EQ(titleSequence("a\x1b]0;b\ac\x7f d"), "\x1b]2;a]0;bc d\a");
}

// The title is saved before anything else is sent and given back after
// everything, on a terminal that keeps a title stack; the Linux console gets
// none of it.
TEST(WindowTitle, TheProgramSavesTheTitleFirstAndGivesItBackLast) {
  for (const auto& [term, titled] :
       std::vector<std::pair<std::string, bool>>{{"xterm-256color", true}, {"linux", false}}) {
    SCOPED_TRACE(term);
    testing::ScratchFolder folder;
    testing::writeExamples(folder);
    testing::PtyOptions options;
    options.workingDirectory = folder.path();
    options.environment = {{"TERM", term}, {"TMUX", ""}};
    testing::PtyHarness pty(options);
    ASSERT_TRUE(pty.waitForText("Do You Want to Continue! Y/N <N>"));
    pty.sendKeys("y\r");
    ASSERT_TRUE(pty.waitForText("How many flight records do you want-->10000"));
    pty.sendKeys("\r");
    ASSERT_TRUE(pty.waitForText("Flight records converted! ..... press any key"));
    pty.sendKeys("k");
    ASSERT_EQ(pty.waitForExit(), 0);
    const std::string& bytes = pty.transcript();
    const auto saved = bytes.find(kSaveTitleSequence);
    const auto given = bytes.rfind(kRestoreTitleSequence);
    if (!titled) {
      EXPECT_EQ(saved, std::string::npos);
      EXPECT_EQ(bytes.find("\x1b]2;"), std::string::npos);
      continue;
    }
    EXPECT_EQ(saved, 0u);
    ASSERT_NE(given, std::string::npos);
    EXPECT_EQ(bytes.find("\x1b]2;", given), std::string::npos);  // nothing set after it
    EXPECT_NE(bytes.find("\x1b]2;logbook-convert: setting up 10000 slots, 0 %\a"),
              std::string::npos);
    EXPECT_NE(bytes.find("\x1b]2;logbook-convert: 7 of 7 flights, about 0 min left\a"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace lbc
