// The pseudo-terminal harness itself, run on small shell programs.
#include "support/pty_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lbc {
namespace {

using testing::PtyHarness;
using testing::PtyOptions;

// The script is a single argument to sh -c, so pipes, quotes and redirections in it are handled by
// the shell.
std::vector<std::string> shell(std::string script) { return {"/bin/sh", "-c", std::move(script)}; }

class PtyHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string. Each test gets a
    // fresh folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "pty-harness-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Returns a plain value, so a test can still set streams on it before the harness starts the
  // program.
  PtyOptions optionsFor(std::string script) {
    PtyOptions options;
    options.argv = shell(std::move(script));
    options.workingDirectory = folder_;
    return options;
  }

  std::filesystem::path folder_;
};

TEST_F(PtyHarnessTest, ShowsOutputAndGivesTheExitCode) {
  // The raw string leaves the backslashes for the shell's printf: the cursor goes to row 3, column
  // 5, counted from 1, hence four blanks, and the three octal bytes are the UTF-8 form of the
  // smiley.
  PtyHarness harness(optionsFor(R"sh(printf '\033[3;5Hhello \342\230\272'; exit 3)sh"));
  ASSERT_TRUE(harness.waitForText("hello ☺"));
  EXPECT_EQ(harness.screen().rowText(3), "    hello ☺");
  EXPECT_EQ(harness.waitForExit(), 3);
  EXPECT_NE(harness.transcript().find("hello"), std::string::npos);
}

TEST_F(PtyHarnessTest, RunsOnAnXtermOf80By25InTheGivenFolder) {
  // The sh delimiter is needed because the script itself contains )" and would end a plain raw
  // string early.
  PtyHarness harness(optionsFor(R"sh(printf '%s|%s|%s|' "$(stty size)" "$TERM" "$(pwd)")sh"));
  ASSERT_TRUE(harness.waitForText("25 80|xterm-256color|"));
  // The temporary folder may be reached through a symbolic link, so the resolved path is compared.
  // The closing bar proves the path is complete.
  EXPECT_TRUE(harness.waitForText(std::filesystem::canonical(folder_).string() + "|"));
  EXPECT_EQ(harness.waitForExit(), 0);
}

TEST_F(PtyHarnessTest, TypedKeysReachTheProgram) {
  PtyHarness harness(optionsFor(R"sh(read -r line; printf 'got <%s>' "$line")sh"));
  // The terminal turns the carriage return into the newline that read waits for. Keys sent before
  // the shell reads are held by the terminal.
  harness.sendKeys("abc\r");
  ASSERT_TRUE(harness.waitForText("got <abc>"));
  EXPECT_EQ(harness.waitForExit(), 0);
}

TEST_F(PtyHarnessTest, RedirectedStreamsAndTheTerminalAreApart) {
  PtyOptions options =
      optionsFor(R"sh(read -r x; printf '[%s]' "$x"; printf 'on tty' > /dev/tty)sh");
  options.stdinBytes = "n\r";
  options.stdoutPipe = true;
  PtyHarness harness(options);
  EXPECT_EQ(harness.waitForExit(), 0);
  // No terminal translates piped input, so the carriage return stays in the variable.
  EXPECT_EQ(harness.capturedStdout(), "[n\r]");
  EXPECT_EQ(harness.screen().rowText(1), "on tty");
}

TEST_F(PtyHarnessTest, StreamsFromAndToFiles) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(folder_ / "in.txt") << "from a file\n";
  PtyOptions options = optionsFor("cat");
  options.stdinFile = "in.txt";
  options.stdoutFile = "out.txt";
  PtyHarness harness(options);
  EXPECT_EQ(harness.waitForExit(), 0);
  std::stringstream written;
  written << std::ifstream(folder_ / "out.txt").rdbuf();
  EXPECT_EQ(written.str(), "from a file\n");
  EXPECT_EQ(harness.transcript(), "");
}

TEST_F(PtyHarnessTest, ResizeReachesTheProgram) {
  PtyHarness harness(optionsFor(R"sh(printf 'ready'; read -r x; stty size)sh"));
  // Shows the program is running before the resize; its read then holds back stty until the new
  // size is set.
  ASSERT_TRUE(harness.waitForText("ready"));
  harness.resize(30, 100);
  harness.sendKeys("\r");
  EXPECT_TRUE(harness.waitForText("30 100"));
  EXPECT_EQ(harness.screen().rows(), 30);
}

TEST_F(PtyHarnessTest, AWaitThatFailsShowsTheScreen) {
  PtyHarness harness(optionsFor("printf 'only this'; exec sleep 100"));
  ASSERT_TRUE(harness.waitForText("only this"));
  // The macro expects exactly one failure, the one raised by the wait itself, so the inner check
  // must hold and the wait must return false.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_FALSE(harness.waitForText("never shown", std::chrono::milliseconds(50))),
      " 1|only this");
}

TEST_F(PtyHarnessTest, AWaitEndsWhenTheProgramEnds) {
  PtyHarness harness(optionsFor("printf 'bye'"));
  // Unless the end of the program stops it, this waits a minute.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(harness.waitForText("never shown", std::chrono::minutes(1))),
                          "ended with status 0");
}

TEST_F(PtyHarnessTest, AProgramLeftRunningIsKilled) {
  pid_t pid = -1;
  {
    // The trailing echo keeps the shell alive as the parent of sleep.
    PtyHarness harness(optionsFor("printf 'waiting'; sleep 100; echo"));
    ASSERT_TRUE(harness.waitForText("waiting"));
    pid = harness.pid();
  }
  errno = 0;
  // Signal 0 only tests whether the process exists. An unreaped child would still count as
  // existing.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "the child is gone and reaped";
}

}  // namespace
}  // namespace lbc
