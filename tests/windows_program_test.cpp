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
};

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
  // The title screen, with the cursor on the default answer.
  // Each step waits only when the one before it was seen.
  if (!pty.waitFor(
          [](const VtermScreen& s) {
            return s.rowText(15).find("Y/N <N>") != std::string::npos && s.cursorRow() == 15 &&
                   s.cursorColumn() == 55;
          },
          limit, "the title screen with the cursor on the N")) {
    return files;
  }
  pty.sendKeys("y");
  if (!pty.waitForText("Y/N <y>", limit)) return files;
  pty.sendKeys("\r");
  if (!pty.waitForText("How many flight records do you want-->10000", limit)) return files;
  pty.sendKeys("20\r");
  if (!pty.waitForText(" 7 Flight records converted! ..... press any key", limit)) return files;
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
}

}  // namespace
}  // namespace lbc
