// The real program on a pseudo-terminal: what the user sees, the keys they
// press, and how each way of ending leaves the terminal and the files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/logbook_records.h"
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

Rgb pc(int colour) { return kPcPalette[static_cast<std::size_t>(colour)]; }

// True when `text` stands at row, column in foreground on background.
bool shows(const VtermScreen& screen, int row, int column, std::string_view text, int foreground,
           int background) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (screen.glyph(row, c) != static_cast<char32_t>(text[i]) ||
        screen.foreground(row, c) != pc(foreground) ||
        screen.background(row, c) != pc(background)) {
      return false;
    }
  }
  return true;
}

// A place on the screen and what must stand there, in which colours.
struct Shown {
  int row;
  int column;
  std::string_view text;
  int foreground;
  int background;
};

// Waits until all of `shown` stands on the screen and, when given, the
// cursor shows at `cursor` (row, column): the state the test then asserts.
bool waitForScreen(PtyHarness& pty, const std::vector<Shown>& shown,
                   std::optional<std::pair<int, int>> cursor, std::string_view what) {
  return pty.waitFor(
      [&](const VtermScreen& s) {
        for (const Shown& each : shown) {
          if (!shows(s, each.row, each.column, each.text, each.foreground, each.background)) {
            return false;
          }
        }
        return !cursor || (s.cursorVisible() && s.cursorRow() == cursor->first &&
                           s.cursorColumn() == cursor->second);
      },
      PtyHarness::kDefaultLimit, what);
}

// The title screen, complete, with the answer's cursor on the N.
const std::vector<Shown> kTitleScreen = {
    {8, 20, "O S P R E Y W I N G   F L I G H T   L O G", 7, 0},
    {10, 25, "Flight log data file Converter", 2, 0},
    {12, 19, "This utility converts an Ospreywing Flight log", 14, 0},
    {13, 21, "data file to Version 2.6 unlimited format.", 14, 0},
    {15, 25, "Do You Want to Continue! Y/N <N>", 14, 0},
};
constexpr std::pair<int, int> kAnswerCursor{15, 55};

bool waitForTitleScreen(PtyHarness& pty) {
  return waitForScreen(pty, kTitleScreen, kAnswerCursor, "the title screen, cursor on the N");
}

struct Program : ::testing::Test {
  void SetUp() override { writeExamples(folder); }
  PtyOptions options() const {
    PtyOptions o;
    o.workingDirectory = folder.path();
    return o;
  }
  ScratchFolder folder;
};

// Whether the key wait after a report goes on although keys were typed
// before the report: those are dropped, and only a key after it ends the wait.
bool outlastsTheKeysTypedAhead(PtyHarness& pty) {
  const auto reported = std::chrono::steady_clock::now();
  return pty.waitFor(
      [reported](const VtermScreen&) {
        return std::chrono::steady_clock::now() - reported >= std::chrono::milliseconds(400);
      },
      std::chrono::milliseconds(500), "the key wait to outlast the keys typed ahead");
}

TEST_F(Program, TitleScreenThenDecliningEndsOnAClearedScreen) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  const VtermScreen& s = pty.screen();
  EXPECT_EQ(s.cursorShape(), TerminalCursorShape::kUnderline);
  EXPECT_FALSE(s.altScreen());

  pty.sendKeys("n");
  ASSERT_TRUE(pty.waitForText("Y/N <n>"));
  pty.sendKeys("\r");
  EXPECT_EQ(pty.waitForExit(), 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(s.rowText(row).find_first_not_of(' '), std::string::npos) << row;
  }
  EXPECT_EQ(s.background(20, 40), pc(0));
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), examplesFile("LOGBOOK.DAT"));
}

TEST_F(Program, ConvertsTheSampleLogbook) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  pty.sendKeys("y");
  ASSERT_TRUE(pty.waitForText("Y/N <y>"));  // typed over the N
  pty.sendKeys("\r");
  // The form with its labels, the prompt's cursor on the default's first digit.
  ASSERT_TRUE(waitForScreen(pty,
                            {{2, 49, "Conversion to Version 2.6", 2, 0},
                             {11, 13, "Single eng", 0, 2},
                             {13, 13, "Multi eng", 0, 2},
                             {15, 13, "Dual, rcvd", 0, 2},
                             {17, 13, "In command", 0, 2},
                             {21, 13, "Simulator", 0, 2},
                             {19, 8, "Y", 2, 0},
                             {23, 27, "How many flight records do you want-->10000", 7, 0}},
                            std::pair{23, 65}, "the form and the capacity prompt"));
  const VtermScreen& s = pty.screen();

  pty.sendKeys("20\r");
  // The first record drawn: headers in light red, the count, the cells.
  ASSERT_TRUE(waitForScreen(pty,
                            {{4, 20, "03/04/94", 12, 0},
                             {4, 40, "Cessna 152", 12, 0},
                             {6, 45, "  1 Flts", 0, 2},
                             {6, 68, "    1.2", 7, 0},
                             {21, 68, "    1.2", 7, 0},  // item 24 repeats item 6
                             {15, 68, "    6", 7, 0}},
                            std::nullopt, "the first record"));

  // Later records' headers are grey; the last record drawn is slot 7.
  ASSERT_TRUE(waitForScreen(pty,
                            {{4, 20, "25/06/94", 7, 0},
                             {6, 45, "  7 Flts", 0, 2},
                             {6, 68, "  100.0", 7, 0},      // 99.96 carries
                             {21, 25, "%1000000.0", 7, 0},  // too wide for its picture
                             {23, 25, " 7 Flight records converted! ..... press any key", 12, 0}},
                            std::nullopt, "the last record and the completion line"));

  // Before the key: the old logbook untouched, the new one complete, and
  // the capacity file waiting under its scratch name for the logbook.
  const std::string old = examplesFile("LOGBOOK.DAT");
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), old);
  EXPECT_FALSE(folder.exists("VELM.CFG"));
  EXPECT_EQ(folder.read("VELM.NEW"), " 20 \r\n");
  const std::string expected = testing::convertedLogbook(old, 20);
  EXPECT_EQ(folder.read("temp.DAT"), expected);

  pty.sendKeys("\x1bOP");  // F1: a key without a character ends the wait too
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_TRUE(s.rowText(1).starts_with("VELM.CFG file created for  20  flight records"));
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), expected);
  EXPECT_EQ(folder.read("VELM.CFG"), " 20 \r\n");
  EXPECT_FALSE(folder.exists("temp.DAT"));
  EXPECT_FALSE(folder.exists("VELM.NEW"));
}

TEST_F(Program, MissingLabelFileIsReportedWithKeyWait) {
  std::filesystem::remove(folder.path() / "CUSTOM.LOG");
  PtyHarness pty(options());
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system"));
  const VtermScreen& s = pty.screen();
  bool reported = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    reported |= s.rowText(row).starts_with("File not found in module RAZAVIV  at address ");
  }
  EXPECT_TRUE(reported) << s.dump();
  EXPECT_EQ(pty.pressUntilExit("x"), 53);
  EXPECT_TRUE(s.cursorVisible());
}

TEST_F(Program, CtrlCAtTheTitleIsABreakStop) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  pty.sendKeys("ab\x03xy");  // typed ahead: the keys after Ctrl+C
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system"));
  EXPECT_NE(pty.screen().rowText(15).find("Y/N <ab*Break*"), std::string::npos)
      << pty.screen().dump();
  EXPECT_TRUE(pty.screen().rowText(16).starts_with("Hit any key to return to system"));
  EXPECT_TRUE(outlastsTheKeysTypedAhead(pty));
  EXPECT_EQ(pty.pressUntilExit(" "), 130);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), examplesFile("LOGBOOK.DAT"));
  EXPECT_FALSE(folder.exists("temp.DAT"));
}

TEST_F(Program, ResizeRepaintsTheWholeScreen) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  // The terminal forgets what it showed; only a full repaint brings it back.
  pty.loseTerminalContents();
  pty.resize(30, 100);  // while the program waits for a key
  ASSERT_TRUE(waitForTitleScreen(pty));
  pty.sendKeys("\r");
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST_F(Program, CtrlCAtTheCapacityPromptChangesNoFile) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  pty.sendKeys("y\r");
  ASSERT_TRUE(pty.waitForText("-->10000"));
  pty.sendKeys("12\x1b[D\x03");  // the cursor first goes to the end of the line
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system"));
  EXPECT_NE(pty.screen().rowText(23).find("want-->12*Break*"), std::string::npos)
      << pty.screen().dump();
  EXPECT_EQ(pty.pressUntilExit("x"), 130);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), examplesFile("LOGBOOK.DAT"));
  EXPECT_FALSE(folder.exists("temp.DAT") || folder.exists("VELM.CFG"));
}

TEST_F(Program, KeysTypedBeforeAFailureReportLeaveItsKeyWait) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  pty.sendKeys("y\r");
  ASSERT_TRUE(pty.waitForText("-->10000"));
  pty.sendKeys("1E39\rxy");  // a capacity that overflows, and keys typed on
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system"));
  EXPECT_TRUE(pty.screen().contains("Overflow in module RAZAVIV  at address "))
      << pty.screen().dump();
  EXPECT_TRUE(outlastsTheKeysTypedAhead(pty));
  EXPECT_EQ(pty.pressUntilExit(" "), 6);
}

TEST_F(Program, SmallTerminalIsAStartUpFailure) {
  PtyOptions o = options();
  o.rows = 24;
  PtyHarness pty(o);
  EXPECT_EQ(pty.waitForExit(), 1);
  EXPECT_TRUE(pty.screen().contains("Error during runtime initialization"));
  EXPECT_TRUE(pty.screen().contains("80 columns and 25 rows"));
}

TEST_F(Program, TerminationSignalRestoresTheTerminal) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  ASSERT_TRUE(pty.screen().cursorVisible());
  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(pty.screen().cursorVisible());
  EXPECT_EQ(pty.screen().cursorShape(), TerminalCursorShape::kBlock);  // the default shape
}

TEST_F(Program, TerminationDuringThePreFillLeavesTheOldLogbook) {
  PtyHarness pty(options());
  ASSERT_TRUE(waitForTitleScreen(pty));
  pty.sendKeys("y\r");
  ASSERT_TRUE(pty.waitForText("-->10000"));
  pty.sendKeys("5000000\r");  // a pre-fill of some seconds
  ASSERT_TRUE(pty.waitForText("Setting up new logbook ..... please wait!"));
  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(pty.screen().cursorVisible());
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), examplesFile("LOGBOOK.DAT"));
  EXPECT_FALSE(folder.exists("VELM.CFG"));
  EXPECT_LT(std::filesystem::file_size(folder.path() / "temp.DAT"), 5000000u * 190);
}

TEST_F(Program, RedirectedRunWritesTextsAndReportsToOutput) {
  PtyOptions o = options();
  o.stdinBytes = "n\r";
  o.stdoutPipe = true;
  PtyHarness pty(o);
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_NE(pty.capturedStdout().find("Do You Want to Continue! Y/N <N>\r\n"), std::string::npos);
  EXPECT_EQ(pty.capturedStdout().find("Hit any key"), std::string::npos);
}

// The address a report gives for a call in `file` at the line that holds
// `call`, worked out here from the address's rule: the FNV-1a hash of the
// file's name in the source tree, folded to 22 bits, then the line's last
// 10 bits, as two groups of four hexadecimal digits.
std::string addressOfCall(const std::string& file, const std::string& call) {
  std::ifstream source(std::string(LBC_SOURCE_DIR) + "/" + file);
  std::string text;
  unsigned line = 0;
  for (unsigned at = 1; std::getline(source, text); ++at) {
    if (text.find(call) != std::string::npos) line = at;
  }
  EXPECT_NE(line, 0u) << call << " is not in " << file;
  std::uint32_t hash = 2166136261u;
  for (const unsigned char byte : file) hash = (hash ^ byte) * 16777619u;
  const std::uint32_t code = (hash ^ (hash >> 22)) & 0x3FFFFFu;
  const std::uint32_t address = code << 10 | (line % 1024);
  char shown[10];
  std::snprintf(shown, sizeof shown, "%04X:%04X", address >> 16, address & 0xFFFFu);
  return shown;
}

// The address names the call that failed, digit by digit, and is the same
// in every run.
TEST(ProgramReport, TheAddressNamesTheCallThatFailed) {
  ScratchFolder folder;
  const std::string prefix = "\r\nFile not found in module RAZAVIV  at address ";
  const std::string labels = addressOfCall("converter/main_sequence.cpp", "readRowLabels()");
  for (int run = 0; run < 3; ++run) {
    const auto missing = testing::runProgramRedirected(folder.path(), "");
    EXPECT_EQ(missing.exitStatus, 53);
    EXPECT_EQ(missing.output, prefix + labels + "\r\n");
  }

  // A short label file fails at the same call, the missing form at its own.
  folder.write("CUSTOM.LOG", "one,two");
  const auto shortLabels = testing::runProgramRedirected(folder.path(), "");
  EXPECT_EQ(shortLabels.exitStatus, 62);
  EXPECT_EQ(shortLabels.output,
            "\r\nInput past end of file in module RAZAVIV  at address " + labels + "\r\n");
  folder.write("CUSTOM.LOG", "");
  const auto noForm = testing::runProgramRedirected(folder.path(), "y\r");
  EXPECT_EQ(noForm.exitStatus, 53);
  EXPECT_TRUE(noForm.output.ends_with(
      prefix + addressOfCall("converter/conversion_pass.cpp", "loadScreenImage(") + "\r\n"))
      << noForm.output;
}

}  // namespace
}  // namespace lbc
