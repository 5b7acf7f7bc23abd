// The real program on a pseudo-terminal, tried as a new user would: keys of
// other terminals, a lone Esc, and every way in and out of the terminal.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

using testing::PtyHarness;
using testing::PtyOptions;
using testing::TerminalCursorShape;
using testing::VtermScreen;

using testing::examplesFile;
using testing::ScratchFolder;
using testing::writeExamples;

struct TerminalManners : ::testing::Test {
  void SetUp() override { writeExamples(folder); }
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

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

bool cooked(const PtyHarness& pty) {
  const auto modes = pty.terminalModes();
  return modes && (modes->c_lflag & ICANON) != 0 && (modes->c_lflag & ECHO) != 0;
}

// Whether the process is stopped, as /proc tells (the state after the name).
bool stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'T';
}

// Runs the program through the shell, after `before` (a shell command).
PtyOptions throughShell(PtyOptions options, const std::string& before) {
  options.argv = {"/bin/sh", "-c", before + "; exec '" + std::string(LBC_PROGRAM_PATH) + "'"};
  return options;
}

TEST_F(TerminalManners, CrashSignalsGiveBackTheSettingsFromBeforeTheStart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's crash report takes the place of the restore";
#endif
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS}) {
    SCOPED_TRACE(signal);
    // A terminal that tells its cursor colour (and has no reset in its
    // entry) gets it back in the crash's bytes too, with its keypad.
    PtyOptions o = options();
    o.environment = {{"TERM", "st-256color"}};
    o.manners.cursorColour = "rgb:cccc/cccc/cccc";
    PtyHarness pty(o);
    waitForTitle(pty);
    ASSERT_NE(pty.screen().cursorColour(), o.manners.cursorColour);
    kill(pty.pid(), signal);
    EXPECT_EQ(pty.waitForExit(), 128 + signal);
    const auto modes = pty.terminalModes();
    ASSERT_TRUE(modes);
    EXPECT_TRUE(sameSettings(*modes, pty.startModes()));
    EXPECT_TRUE(pty.screen().cursorVisible());
    EXPECT_EQ(pty.screen().cursorColour(), o.manners.cursorColour);
    EXPECT_FALSE(pty.screen().applicationKeypad() || pty.screen().applicationCursorKeys());
  }
}

TEST_F(TerminalManners, SuspendGivesTheTerminalBackAndContinueTakesItAgain) {
  PtyHarness pty(options());
  waitForTitle(pty);
  kill(pty.pid(), SIGTSTP);
  ASSERT_TRUE(pty.waitFor(
      [&pty](const VtermScreen& s) {
        return cooked(pty) && s.cursorVisible() && s.cursorColumn() == 1 && s.cursorRow() > 15;
      },
      PtyHarness::kDefaultLimit, "cooked mode and the cursor below the title"));
  EXPECT_TRUE(sameSettings(*pty.terminalModes(), pty.startModes()));
  // The terminal is given back just before the process stops itself; a
  // SIGCONT sent in between would be lost, as no shell would send it.
  const auto giveUp = std::chrono::steady_clock::now() + PtyHarness::kDefaultLimit;
  while (!stopped(pty.pid()) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(stopped(pty.pid()));

  kill(pty.pid(), SIGCONT);
  ASSERT_TRUE(pty.waitFor(
      [&pty](const VtermScreen& s) {
        return !cooked(pty) && s.cursorVisible() && s.cursorRow() == 15 && s.cursorColumn() == 55;
      },
      PtyHarness::kDefaultLimit, "raw mode and the answer's cursor again"));
  pty.sendKeys("\x1a");  // Ctrl+Z typed at the prompt is a key: its glyph goes in
  ASSERT_TRUE(pty.waitFor([](const VtermScreen& s) { return s.glyph(15, 55) == U'→'; },
                          PtyHarness::kDefaultLimit, "the glyph of Ctrl+Z"));
  pty.sendKeys("\r");
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST_F(TerminalManners, TerminationSignalsLeaveTheCursorOnAFreshLine) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    PtyHarness pty(options());
    waitForTitle(pty);
    kill(pty.pid(), signal);
    EXPECT_EQ(pty.waitForExit(), 128 + signal);
    const VtermScreen& s = pty.screen();
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_GT(s.cursorRow(), 15) << "below the title's last row";
    EXPECT_TRUE(s.rowText(s.cursorRow()).empty()) << s.dump();
    EXPECT_TRUE(sameSettings(*pty.terminalModes(), pty.startModes()));
  }
}

// Under a locale that is not UTF-8 no byte above 127 reaches the terminal:
// the form's box drawing goes through the DEC line-drawing set, and the
// terminal is left in ASCII.
TEST_F(TerminalManners, ANonUtf8LocaleSendsNoByteAbove127) {
  PtyOptions o = options();
  o.environment = {{"LANG", "C"}, {"LC_ALL", "C"}, {"LC_CTYPE", "C"}};
  PtyHarness pty(o);
  ASSERT_TRUE(pty.waitForText("Y/N <N>"));
  pty.sendKeys("y\r");
  // The form with its frame drawn in lines: the emulator shows them as lines.
  EXPECT_TRUE(pty.waitFor(
      [](const VtermScreen& screen) {
        return screen.contains("How many flight records do you want-->10000") &&
               screen.dump().find("\u2500\u2500\u2500") != std::string::npos;
      },
      PtyHarness::kDefaultLimit, "the form drawn with lines"))
      << pty.screen().dump();
  pty.sendKeys("\x03");
  EXPECT_EQ(pty.pressUntilExit("x"), 130);
  const std::string& sent = pty.transcript();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](char byte) { return static_cast<unsigned char>(byte) > 127; }),
            0);
  EXPECT_NE(sent.find("\x1b(0"), std::string::npos);
  EXPECT_EQ(sent.rfind("\x1b(B") > sent.rfind("\x1b(0"), true);
}

// A locale that is set but not installed here: its name says UTF-8, so the
// form's double lines and shades are sent as their UTF-8 glyphs.
TEST_F(TerminalManners, AUtf8LocaleNotInstalledStillGetsTheUtf8Glyphs) {
  PtyOptions o = options();
  o.environment = {{"LANG", "en_US.UTF-8"}};
  PtyHarness pty(o);
  ASSERT_TRUE(pty.waitForText("Y/N <N>"));
  pty.sendKeys("y\r");
  EXPECT_TRUE(pty.waitFor(
      [](const VtermScreen& screen) {
        const std::string shown = screen.dump();
        return screen.contains("How many flight records do you want-->10000") &&
               shown.find("\u2550\u2550\u2550") != std::string::npos &&
               shown.find("\u2591") != std::string::npos;
      },
      PtyHarness::kDefaultLimit, "the form with double lines and light shades"))
      << pty.screen().dump();
  pty.sendKeys("\x03");
  EXPECT_EQ(pty.pressUntilExit("x"), 130);
  EXPECT_EQ(pty.transcript().find("\x1b(0"), std::string::npos);
}

// The keys st sends, as st sends them in the keypad mode the program left
// it in (the emulator's modes say which), or in normal mode all along.
std::string stKey(const VtermScreen& screen, std::string_view key, bool followsKeypadMode) {
  const bool cursorMode = followsKeypadMode && screen.applicationCursorKeys();
  const bool keypadMode = followsKeypadMode && screen.applicationKeypad();
  if (key == "Home") return cursorMode ? "\x1b[1~" : "\x1b[H";
  if (key == "End") return "\x1b[4~";
  if (key == "Left") return cursorMode ? "\x1bOD" : "\x1b[D";
  if (key == "Delete") return keypadMode ? "\x1b[3~" : "\x1b[P";
  if (key == "Insert") return keypadMode ? "\x1b[2~" : "\x1b[4h";
  return std::string(key);
}

// The capacity edited in st with Home, Insert, End, Left and Delete: 3755,
// then 9 put in at the start, then the last 5 deleted.
TEST_F(TerminalManners, StEditsTheCapacityWithHomeDeleteInsertAndEnd) {
  for (const bool followsKeypadMode : {true, false}) {
    SCOPED_TRACE(followsKeypadMode ? "keypad as the program sets it" : "keypad in normal mode");
    ScratchFolder run;
    writeExamples(run);
    PtyOptions o;
    o.workingDirectory = run.path();
    o.environment = {{"TERM", "st-256color"}, {"LOGBOOK_CONVERT_SOUND", "off"}};
    PtyHarness pty(o);
    waitForTitle(pty);
    EXPECT_EQ(pty.screen().applicationKeypad(), true);
    pty.sendKeys("y\r");
    ASSERT_TRUE(pty.waitForText("How many flight records do you want-->10000"));
    for (const std::string_view key :
         {"3755", "Home", "Insert", "9", "End", "Left", "Delete", "\r"}) {
      pty.sendKeys(stKey(pty.screen(), key, followsKeypadMode));
    }
    ASSERT_TRUE(pty.waitForText("Flight records converted! ..... press any key"));
    pty.sendKeys("x");
    EXPECT_EQ(pty.waitForExit(), 0);
    EXPECT_EQ(run.read("VELM.CFG"), " 9375 \r\n");
    EXPECT_FALSE(pty.screen().applicationKeypad() || pty.screen().applicationCursorKeys())
        << "the keypad given back in normal mode";
  }
}

// Every OSC string in `bytes` ends with ST, none with BEL.
bool everyOscEndsWithSt(const std::string& bytes) {
  for (auto at = bytes.find("\x1b]"); at != std::string::npos; at = bytes.find("\x1b]", at + 1)) {
    const auto end = bytes.find_first_of("\a\x1b", at + 2);
    if (end == std::string::npos || bytes.compare(end, 2, "\x1b\\") != 0) return false;
  }
  return true;
}

// The cursor on the title's answer has the colour of the text under it where
// the terminal's entry has Cs and Cr, whose reset it gets at the end, or
// where it tells its own cursor colour, which it gets back exactly; a
// terminal with neither has its cursor colour left alone (and rxvt-unicode,
// whose underline would not show then, a block). In the end sequence the keypad
// and the cursor's shape come before any OSC string. The Linux console gets
// its own cursor shapes and no string, DECSCUSR or keypad switch at all.
TEST_F(TerminalManners, CursorColourGivenBackOrLeftAlone) {
  const struct {
    const char* term;
    std::optional<std::string> ownColour;  // what the terminal tells
    std::optional<std::string> giveBack;   // the last OSC string
  } cases[] = {
      {"xterm-256color", "rgb:1234/5678/9abc", "\x1b]112\x1b\\"},  // its entry's reset
      {"xterm-256color", std::nullopt, "\x1b]112\x1b\\"},
      {"st-256color", "rgb:cccc/cccc/cccc", "\x1b]12;rgb:cccc/cccc/cccc\x1b\\"},
      {"rxvt-unicode-256color", std::nullopt, std::nullopt},
      {"mlterm", std::nullopt, std::nullopt},
      {"linux", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.ownColour.value_or("-"));
    PtyOptions o = options();
    o.environment = {{"TERM", c.term}};
    o.manners.cursorColour = c.ownColour;
    PtyHarness pty(o);
    waitForTitle(pty);
    const bool linux = std::string_view(c.term) == "linux";
    if (linux) {
      ASSERT_TRUE(pty.waitFor([](const VtermScreen& s) { return s.linuxCursorShape() == 2; },
                              PtyHarness::kDefaultLimit, "the Linux console's underline"));
    }
    const Rgb under = pty.screen().foreground(15, 55);
    char colour[32];
    std::snprintf(colour, sizeof colour, "\x1b]12;#%02x%02x%02x\x1b\\", under.red, under.green,
                  under.blue);
    const std::string atTitle = pty.transcript();
    EXPECT_EQ(atTitle.rfind("\x1b]12;#") != std::string::npos, c.giveBack.has_value());
    if (c.giveBack) {
      EXPECT_EQ(atTitle.rfind("\x1b]12;#"), atTitle.rfind(colour)) << colour;
    }
    if (c.ownColour) {
      EXPECT_EQ(pty.screen().cursorColour(), std::string(colour + 5, 7));
    }
    pty.sendKeys("n\r");
    EXPECT_EQ(pty.waitForExit(), 0);
    const VtermScreen& s = pty.screen();
    EXPECT_FALSE(s.applicationKeypad() || s.applicationCursorKeys());
    EXPECT_TRUE(s.cursorVisible());
    if (c.ownColour) {
      EXPECT_EQ(s.cursorColour(), c.ownColour) << "given back exactly";
    }
    const std::string& sent = pty.transcript();
    if (std::string_view(c.term).starts_with("rxvt")) {
      EXPECT_EQ(sent.find("\x1b[4 q"), std::string::npos) << "no underline it would not show";
    }
    EXPECT_TRUE(everyOscEndsWithSt(sent));
    if (c.giveBack) {
      const auto last = sent.rfind("\x1b]");
      EXPECT_EQ(sent.substr(last), *c.giveBack) << "the end's only string, after all else";
      EXPECT_GT(last, sent.rfind("\x1b[?1l\x1b>"));
      EXPECT_GT(last, sent.rfind(" q"));
    } else {
      EXPECT_EQ(sent.find("\x1b]12;#"), std::string::npos);
      EXPECT_EQ(sent.find("\x1b]112"), std::string::npos);
    }
    if (linux) {
      EXPECT_EQ(s.linuxCursorShape(), 0) << "its own shape back";
      EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
      EXPECT_EQ(sent.find("\x1bP"), std::string::npos);
      EXPECT_EQ(sent.find(" q"), std::string::npos);
      EXPECT_EQ(sent.find("\x1b="), std::string::npos);
    }
  }
}

TEST_F(TerminalManners, BrokenPipeOnStandardOutputGivesTheTerminalBack) {
  PtyOptions o = options();
  o.argv = {"/bin/sh", "-c", "'" + std::string(LBC_PROGRAM_PATH) + "' | head -c 10 >/dev/null"};
  PtyHarness pty(o);
  // The title's texts go into the pipe. Whichever write first finds it closed
  // (one of the title's, when the reader is quick to go, or the line end
  // after the answer) ends the program, with the terminal given back.
  ASSERT_TRUE(pty.waitFor(
      [&pty](const VtermScreen& s) {
        return !pty.running() || (s.cursorRow() == 15 && s.cursorColumn() == 55);
      },
      PtyHarness::kDefaultLimit, "the answer's cursor or the end"));
  if (pty.running()) pty.sendKeys("n\r");
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_TRUE(sameSettings(*pty.terminalModes(), pty.startModes()));
  EXPECT_TRUE(pty.screen().cursorVisible());
}

TEST_F(TerminalManners, KeysTypedBeforeTheStartAreKept) {
  // Typed while the shell still sleeps, in cooked mode: Enter arrives as LF.
  PtyHarness pty(throughShell(options(), "sleep 0.3"));
  pty.sendKeys("y\r");
  EXPECT_TRUE(pty.waitForText("How many flight records do you want-->10000"));
  pty.sendKeys("\x03");
  EXPECT_EQ(pty.pressUntilExit("x"), 130);
}

TEST_F(TerminalManners, StartUpFailureKeepsTheLinesWrittenBefore) {
  std::filesystem::remove(folder.path() / "CUSTOM.LOG");
  PtyHarness pty(throughShell(options(), "printf 'line one\r\nline two\r\n'"));
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system"));
  const VtermScreen& s = pty.screen();
  EXPECT_EQ(s.rowText(1), "line one");
  EXPECT_EQ(s.rowText(2), "line two");
  EXPECT_EQ(s.rowText(3), "");
  EXPECT_TRUE(s.rowText(4).starts_with("File not found in module RAZAVIV  at address "))
      << s.dump();
  EXPECT_EQ(s.rowText(6), "Hit any key to return to system");
  EXPECT_EQ(pty.pressUntilExit("x"), 53);
  EXPECT_EQ(s.rowText(1), "line one");
}

TEST_F(TerminalManners, StartUpFailureOnTheLastRowScrollsTheLinesBefore) {
  std::filesystem::remove(folder.path() / "CUSTOM.LOG");
  // 25 lines: the cursor stands on row 25, after "line 25".
  PtyHarness pty(throughShell(options(),
                              "for i in $(seq 1 24); do printf 'line %d\r\n' $i; done; "
                              "printf 'line 25'"));
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system"));
  const VtermScreen& s = pty.screen();
  // The start scrolls rows 1 to 24 and goes on at row 24; the report's line
  // end takes it to row 25, and its next two line ends scroll all 25 rows.
  EXPECT_EQ(s.rowText(1), "line 4") << s.dump();
  EXPECT_EQ(s.rowText(21), "line 24");
  EXPECT_EQ(s.rowText(22), "");
  EXPECT_TRUE(s.rowText(23).starts_with("File not found in module")) << s.dump();
  EXPECT_EQ(s.rowText(25), "Hit any key to return to system");
  EXPECT_EQ(pty.pressUntilExit("x"), 53);
}

TEST_F(TerminalManners, TheTerminalsOwnCursorShapeIsPutBack) {
  PtyHarness pty(throughShell(options(), "printf '\\033[6 q'"));  // a bar, not the default
  waitForTitle(pty);
  EXPECT_EQ(pty.screen().cursorShape(), TerminalCursorShape::kUnderline);
  pty.sendKeys("\r");
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_EQ(pty.screen().cursorShape(), TerminalCursorShape::kBarLeft);
  EXPECT_TRUE(pty.screen().cursorVisible());
}

TEST_F(TerminalManners, SmallWindowDrawsWhatFitsAndScrollsNothing) {
  PtyHarness pty(options());
  waitForTitle(pty);
  pty.resize(20, 60);
  const int scrolledByTheResize = pty.screen().scrolledOffRows();
  ASSERT_TRUE(pty.waitFor(
      [](const VtermScreen& s) {
        return s.rowText(20).starts_with("Make the window 80x25") &&
               s.rowText(15).find("Do You Want to Continue! Y/N <") != std::string::npos;
      },
      PtyHarness::kDefaultLimit, "what fits, and the notice"));
  EXPECT_EQ(pty.screen().scrolledOffRows(), scrolledByTheResize);
  EXPECT_EQ(pty.screen().rowText(13).size(), 60u) << "cut at the window's edge";
  EXPECT_EQ(pty.screen().rowText(14), "") << "not wrapped";

  pty.resize(kScreenRows, kScreenColumns);
  waitForTitle(pty);
  ASSERT_TRUE(pty.waitFor(
      [](const VtermScreen& s) { return s.rowText(25).empty() && s.rowText(20).empty(); },
      PtyHarness::kDefaultLimit, "the notice gone"));
  EXPECT_EQ(pty.screen().scrolledOffRows(), scrolledByTheResize);
  EXPECT_TRUE(pty.screen().contains("O S P R E Y W I N G   F L I G H T   L O G"));
  pty.sendKeys("\r");
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST_F(TerminalManners, TerminalsThatCannotPlaceTheCursorAreRefused) {
  struct TermCase {
    const char* name;
    std::optional<std::string> term;  // nullopt: TERM unset
  };
  const TermCase cases[] = {
      {"dumb", "dumb"}, {"unset", std::nullopt}, {"empty", ""}, {"no entry", "no-such-terminal"}};
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions o = options();
    if (c.term) {
      o.environment.emplace_back("TERM", *c.term);
      o.argv = {LBC_PROGRAM_PATH};
    } else {
      o.argv = {"/usr/bin/env", "-u", "TERM", LBC_PROGRAM_PATH};
    }
    PtyHarness pty(o);
    EXPECT_EQ(pty.waitForExit(), 1);
    EXPECT_TRUE(pty.screen().contains("Error during runtime initialization"));
    EXPECT_TRUE(pty.screen().contains("TERM")) << pty.screen().dump();
    EXPECT_EQ(pty.transcript().find("\x1b["), std::string::npos) << "nothing drawn";
  }
}

}  // namespace
}  // namespace lbc
