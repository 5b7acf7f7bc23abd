// The real program on a pseudo-terminal, tried as a new user would: keys of
// other terminals, a lone Esc, and every way in and out of the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

using testing::ScratchFolder;

std::string examplesFile(const char* name) {
  std::ifstream in(std::filesystem::path(LBC_EXAMPLES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TerminalManners : ::testing::Test {
  void SetUp() override {
    for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
      folder.write(name, examplesFile(name));
    }
  }
  PtyOptions options() const {
    PtyOptions o;
    o.workingDirectory = folder.path();
    return o;
  }
  // Waits for the title screen's answer cursor on the N.
  static void waitForTitle(PtyHarness& pty) {
    ASSERT_TRUE(pty.waitFor(
        [](const VtermScreen& s) {
          return s.cursorVisible() && s.cursorRow() == 15 && s.cursorColumn() == 55 &&
                 s.contains("Y/N <N>");
        },
        PtyHarness::kDefaultLimit, "the answer's cursor on the N"));
  }
  ScratchFolder folder;
};

TEST_F(TerminalManners, EscTypedDuringTheScanEndsTheKeyWait) {
  PtyHarness pty(options());
  waitForTitle(pty);
  pty.sendKeys("y\r");
  ASSERT_TRUE(pty.waitForText("-->10000"));
  pty.sendKeys("20\r");
  ASSERT_TRUE(pty.waitForText("  1 Flts"));
  pty.sendKeys("\x1b");  // typed ahead, before the completion line
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_TRUE(pty.screen().rowText(1).starts_with("VELM.CFG file created for  20  flight"));
}

TEST_F(TerminalManners, EscAtTheKeyWaitEndsIt) {
  PtyHarness pty(options());
  waitForTitle(pty);
  pty.sendKeys("y\r");
  ASSERT_TRUE(pty.waitForText("-->10000"));
  pty.sendKeys("\r");
  ASSERT_TRUE(pty.waitForText("press any key"));
  pty.sendKeys("\x1b");
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_FALSE(folder.exists("temp.DAT"));
}

// Keys of rxvt and of the Linux console at the title prompt, each followed by
// a letter that must arrive at the start of the (empty) line.
TEST_F(TerminalManners, KeysOfRxvtAndTheLinuxConsole) {
  struct KeyCase {
    const char* name;
    const char* bytes;
    bool refused;
  };
  const KeyCase cases[] = {
      {"rxvt Ctrl+Left", "\x1bOd", false},       {"rxvt Ctrl+Right", "\x1bOc", false},
      {"rxvt Ctrl+End", "\x1b[8^", false},       {"rxvt Ctrl+Home", "\x1b[7^", true},
      {"rxvt Ctrl+PgUp", "\x1b[5^", true},       {"rxvt Ctrl+PgDn", "\x1b[6^", true},
      {"rxvt Shift+Home", "\x1b[7$", false},     {"rxvt Shift+End", "\x1b[8$", false},
      {"rxvt Shift+F3 (F13)", "\x1b[25~", true}, {"rxvt Shift+F10 (F20)", "\x1b[34~", true},
      {"rxvt Ctrl+F1", "\x1b[11^", true},        {"rxvt Ctrl+F12", "\x1b[24^", true},
      {"linux Shift+Tab", "\x1b\t", true},       {"linux F1", "\x1b[[A", false},
      {"linux Home", "\x1b[1~", false},
  };
  PtyHarness pty(options());
  waitForTitle(pty);
  const auto letterAtStart = [](char letter) {
    return [letter](const VtermScreen& s) {
      return s.glyph(15, 55) == static_cast<char32_t>(letter) && s.cursorColumn() == 56;
    };
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int bells = pty.screen().bellCount();
    pty.sendKeys(std::string(c.bytes) + "x");
    ASSERT_TRUE(pty.waitFor(letterAtStart('x'), PtyHarness::kDefaultLimit, c.name));
    EXPECT_EQ(pty.screen().bellCount() > bells, c.refused);
    pty.sendKeys("\x7f");  // Backspace: the line is empty again
    ASSERT_TRUE(pty.waitFor(
        [](const VtermScreen& s) { return s.glyph(15, 55) == U' ' && s.cursorColumn() == 55; },
        PtyHarness::kDefaultLimit, "the line emptied"));
  }
  pty.sendKeys("\r");
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace lbc
