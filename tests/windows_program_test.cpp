// The Windows build end to end: logbook-convert.exe under Wine on a
// pseudo-terminal (Wine's console takes the terminal's bytes as key events
// and shows the program's VT output), converting the sample logbook with the
// same keys as the Linux build; the files of both runs must be the same,
// byte for byte. Runs when LBC_WINDOWS_PROGRAM names the .exe (scripts/test
// sets it, with a Wine prefix made once for the whole run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

using testing::PtyHarness;
using testing::PtyOptions;
using testing::VtermScreen;

using testing::ScratchFolder;

// Wine's first window of a run takes its time even in a prepared prefix.
constexpr std::chrono::milliseconds kWineLimit{60000};

std::string examplesFile(const char* name) {
  std::ifstream in(std::filesystem::path(LBC_EXAMPLES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts the sample logbook in a fresh folder with `argv`, keeping 20
// slots; returns the folder's files after the run.
struct ConvertedFiles {
  std::string logbook;
  std::string capacity;
  bool scratchLeft = true;
  std::string titleScreen;  // as pictureOf gives them
  std::string lastForm;
};

// Every row's text and, under it, each cell's colours as the terminal's
// palette entries (foreground and background as two hex digits), and the
// cursor: one text to compare two terminals by. Wine's console sends the
// console's grey on black as the terminal's default colours, so the default
// counts as grey (7) on black (0).
std::string pictureOf(const VtermScreen& screen) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string picture;
  for (int row = 1; row <= kScreenRows; ++row) {
    picture += screen.rowText(row) + "\n";
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto foreground = screen.foregroundIndex(row, column);
      const auto background = screen.backgroundIndex(row, column);
      picture += kHex[foreground.value_or(7) & 15];
      picture += kHex[background.value_or(0) & 15];
    }
    picture += "\n";
  }
  return picture + "cursor " + std::to_string(screen.cursorRow()) + "," +
         std::to_string(screen.cursorColumn()) + "\n";
}

ConvertedFiles convertSample(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  ScratchFolder folder;
  for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
    folder.write(name, examplesFile(name));
  }
  PtyOptions options;
  options.argv = std::move(argv);
  options.workingDirectory = folder.path();
  options.environment = {{"LOGBOOK_CONVERT_SOUND", "off"}};
  PtyHarness pty(options);
  ConvertedFiles files;
  // The title screen, with the cursor on the default answer, and the
  // terminal no longer echoing: Wine's console takes the terminal into raw
  // mode only after the first frame, and a key typed before would be echoed.
  // Each step waits only when the one before it was seen.
  if (!pty.waitFor(
          [](const VtermScreen& s) {
            return s.rowText(15).find("Y/N <N>") != std::string::npos && s.cursorRow() == 15 &&
                   s.cursorColumn() == 55;
          },
          limit, "the title screen with the cursor on the N") ||
      !pty.waitForRawMode(limit)) {
    return files;
  }
  files.titleScreen = pictureOf(pty.screen());
  pty.sendKeys("y");
  if (!pty.waitForText("Y/N <y>", limit)) return files;
  pty.sendKeys("\r");
  if (!pty.waitForText("How many flight records do you want-->10000", limit)) return files;
  pty.sendKeys("20\r");
  if (!pty.waitForText(" 7 Flight records converted! ..... press any key", limit)) return files;
  files.lastForm = pictureOf(pty.screen());
  pty.sendKeys("x");
  EXPECT_EQ(pty.waitForExit(limit), 0);
  EXPECT_TRUE(pty.screen().rowText(1).starts_with("VELM.CFG file created for  20  flight records"))
      << pty.screen().rowText(1);
  files.logbook = folder.read("LOGBOOK.DAT");
  files.capacity = folder.read("VELM.CFG");
  files.scratchLeft = folder.exists("temp.DAT");
  return files;
}

TEST(WindowsProgram, ConvertsTheSampleLikeTheLinuxBuild) {
  const char* windowsProgram = std::getenv("LBC_WINDOWS_PROGRAM");
  if (!windowsProgram || !*windowsProgram) GTEST_SKIP() << "LBC_WINDOWS_PROGRAM is not set";
  const ConvertedFiles linux = convertSample({LBC_PROGRAM_PATH}, PtyHarness::kDefaultLimit);
  const ConvertedFiles windows = convertSample({"/usr/bin/wine", windowsProgram}, kWineLimit);
  ASSERT_EQ(linux.logbook.size(), 20u * 190u);
  EXPECT_TRUE(windows.logbook == linux.logbook) << "LOGBOOK.DAT differs";
  EXPECT_EQ(windows.capacity, linux.capacity);
  EXPECT_EQ(windows.capacity, " 20 \r\n");
  EXPECT_FALSE(windows.scratchLeft);
  EXPECT_EQ(windows.titleScreen, linux.titleScreen);
  EXPECT_EQ(windows.lastForm, linux.lastForm);
}

}  // namespace
}  // namespace lbc
