// The command line: --help (-h) and --version answer on standard output,
// --check reports there, any other argument goes on standard error with
// status 2; none of them changes a file or the terminal's modes, and no
// argument at all still runs the converter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

using testing::PtyHarness;
using testing::PtyOptions;

using testing::ScratchFolder;

// Maps each name to its bytes. A map sorts its keys, so two listings compare equal whatever order
// the directory gives them in.
std::map<std::string, std::string> folderContents(const ScratchFolder& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    contents[entry.path().filename().string()] = folder.read(entry.path().filename().string());
  }
  return contents;
}

// A file that cannot be opened yields an empty string and no error, so a wrong LBC_EXAMPLES_DIR
// would show up only through the tests that use the bytes.
std::string examplesFile(const char* name) {
  // Binary mode keeps line ends and control bytes as they are, since the logbook and the form are
  // not plain text.
  std::ifstream in(std::filesystem::path(LBC_EXAMPLES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one command line must answer: its status, the stream the answer goes to, and how the answer
// begins. The other stream has to stay empty.
struct ArgumentCase {
  std::vector<std::string> arguments;
  int exitStatus;
  bool onStandardError;
  std::string startsWith;
};

// Letter case counts, so "-H" is unknown although "-h" is help. An empty argument is still an
// argument and is refused, unlike a run without any. A number may follow "-c" directly, but after
// "--check" it needs "--capacity" before it: "--check 500" is one argument too many, and so is "-c
// 500 600".
const std::vector<ArgumentCase> kArgumentCases = {
    {{"--help"}, 0, false, "Usage: logbook-convert"},
    {{"--version"}, 0, false, "logbook-convert " LBC_VERSION "\n"},
    {{"--bogus"}, 2, true, "logbook-convert: unknown argument '--bogus'\n\nUsage:"},
    {{"-h"}, 0, false, "Usage: logbook-convert"},
    {{"-H"}, 2, true, "logbook-convert: unknown argument '-H'"},
    {{"--check", "--check"}, 2, true, "logbook-convert: too many arguments"},
    {{""}, 2, true, "logbook-convert: unknown argument ''"},
    {{"--help", "--version"}, 2, true, "logbook-convert: too many arguments"},
    {{"--capacity", "500"}, 2, true, "logbook-convert: --capacity goes with --check"},
    {{"--check", "500"}, 2, true, "logbook-convert: too many arguments"},
    {{"--check", "--capacity"}, 2, true, "logbook-convert: too many arguments"},
    {{"-c", "500", "600"}, 2, true, "logbook-convert: too many arguments"},
};

TEST(CommandLine, AnswersOnTheRightStreamAndTouchesNoFile) {
  // The empty folder shows a file that was created, the filled one a file that was altered or
  // removed.
  ScratchFolder empty;
  ScratchFolder logbook;
  for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
    logbook.write(name, examplesFile(name));
  }
  const auto logbookBefore = folderContents(logbook);
  for (const ArgumentCase& c : kArgumentCases) {
    for (const ScratchFolder* folder : {&empty, &logbook}) {
      // The keys would agree to a conversion and take the default capacity. If an argument wrongly
      // fell through to the converter, it would go on to work on the folder, and the comparisons
      // below would notice.
      const testing::ProgramRun run = testing::runProgramRedirected(
          {folder->path(), "y\r\r", std::nullopt, std::nullopt}, {c.arguments, {}});
      const std::string& answer = c.onStandardError ? run.errors : run.output;
      const std::string& other = c.onStandardError ? run.output : run.errors;
      EXPECT_EQ(run.exitStatus, c.exitStatus) << c.startsWith;
      EXPECT_TRUE(answer.starts_with(c.startsWith)) << answer;
      EXPECT_EQ(other, "") << c.startsWith;
    }
    // Compared after each command line and not once at the end, so that a failure names the case
    // that touched the folder.
    EXPECT_TRUE(folderContents(empty).empty()) << c.startsWith;
    EXPECT_EQ(folderContents(logbook), logbookBefore) << c.startsWith;
  }
}

TEST(CommandLine, UsageTellsWhereItWorksAndWhereToReadMore) {
  ScratchFolder folder;
  const auto help = testing::runProgramRedirected({folder.path(), "", std::nullopt, std::nullopt},
                                                  {{"--help"}, {}});
  // Just the presence of these words is tested, which leaves the wording and the layout of the
  // usage text free to change.
  for (const char* needed : {"LOGBOOK.DAT", "CUSTOM.LOG", "PILOT.BLD", "current folder", "Back up",
                             "--version", "man logbook-convert"}) {
    EXPECT_NE(help.output.find(needed), std::string::npos) << needed;
  }
  // A wrong argument shows the same usage after its complaint.
  const auto wrong =
      testing::runProgramRedirected({folder.path(), "", std::nullopt, std::nullopt}, {{"-x"}, {}});
  // The complaint is compared with the output of the --help run above, so the two texts cannot
  // drift apart. The two line ends stand for the blank line between complaint and usage.
  EXPECT_TRUE(wrong.errors.ends_with("\n\n" + help.output)) << wrong.errors;
}

TEST(CommandLine, OnATerminalPrintsPlainLinesAndLeavesItsModes) {
  // All the rows share this folder. It has to be empty for the CUSTOM.LOG stop that the check
  // reports, and the last line of the loop confirms that it stayed so.
  ScratchFolder folder;
  for (const auto& [argument, status, rowStart] :
       std::vector<std::tuple<std::string, int, std::string>>{
           {"--help", 0,
            "Usage: logbook-convert [--check [--capacity N] | -h | --help | --version]"},
           // The check reads the folder, here an empty one, and reports on it:
           // on the terminal too as plain lines, its modes untouched.
           {"--check", 1, "A conversion would stop: CUSTOM.LOG: \"File not found\""},
           {"-c", 1, "A conversion would stop: CUSTOM.LOG: \"File not found\""},
           {"--version", 0, "logbook-convert " LBC_VERSION},
           {"--colour", 2, "logbook-convert: unknown argument '--colour'"}}) {
    PtyOptions options;
    // The program's path comes first, as argv[0]; the argument under test follows it.
    options.argv = {LBC_PROGRAM_PATH, argument};
    options.workingDirectory = folder.path();
    PtyHarness pty(options);
    // The program has to end before the screen is read, or part of its output could still be on
    // the way.
    ASSERT_EQ(pty.waitForExit(), status) << argument;
    // The text starts a row; the check's longer report has scrolled.
    bool shown = false;
    // Rows count from 1, and all 25 are searched because the row on which a line ends up depends
    // on how far the output has scrolled.
    for (int row = 1; row <= 25; ++row) {
      shown = shown || pty.screen().rowText(row).starts_with(rowStart);
    }
    EXPECT_TRUE(shown) << argument;
    // Nothing but text: no clear, no colours, no cursor change.
    EXPECT_EQ(pty.transcript().find('\x1b'), std::string::npos) << argument;
    const auto modes = pty.terminalModes();
    // terminalModes() may come back empty, so this must hold before the pointer accesses below.
    ASSERT_TRUE(modes.has_value());
    // The three flag words hold the settings for echo and line input, for input translation and
    // for output translation. A program that switched the terminal to raw keys and did not restore
    // it would differ here.
    EXPECT_EQ(modes->c_lflag, pty.startModes().c_lflag) << argument;
    EXPECT_EQ(modes->c_iflag, pty.startModes().c_iflag) << argument;
    EXPECT_EQ(modes->c_oflag, pty.startModes().c_oflag) << argument;
    EXPECT_TRUE(folderContents(folder).empty()) << argument;
  }
}

}  // namespace
}  // namespace lbc
