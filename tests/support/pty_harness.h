// PtyHarness: runs a program on a pseudo-terminal (80x25, TERM=xterm-256color),
// as a user's terminal would, and shows what it writes in a VtermScreen.
// Tests type keys into it and wait for what the screen shows, with a
// deadline and no fixed sleeps. Standard input and output can be redirected
// to files or pipes, as with `printf 'n\r' | logbook-convert > out`.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/vterm_screen.h"

namespace lbc::testing {

struct PtyOptions {
  // The program and its arguments; argv[0] is the path that is run.
  std::vector<std::string> argv = {LBC_PROGRAM_PATH};
  // Where the program runs; empty: the test's own working folder.
  std::filesystem::path workingDirectory;
  int rows = kScreenRows;
  int columns = kScreenColumns;
  // Added to (or replacing in) the environment; TERM is xterm-256color,
  // LANG is C.UTF-8 (LC_ALL and LC_CTYPE unset) and COLORTERM is unset unless
  // given here.
  std::vector<std::pair<std::string, std::string>> environment;

  // What the terminal does beyond libvterm (a cursor colour it tells, an
  // XTVERSION answer, a title stack).
  EmulatedManners manners;

  // Standard input: the terminal, unless one of these is set.
  std::optional<std::filesystem::path> stdinFile;
  std::optional<std::string> stdinBytes;  // through a pipe closed after the bytes
  // Standard output: the terminal, unless one of these is set.
  std::optional<std::filesystem::path> stdoutFile;  // created or truncated
  bool stdoutPipe = false;                          // read into capturedStdout()
};

class PtyHarness {
 public:
  using Condition = std::function<bool(const VtermScreen&)>;
  static constexpr std::chrono::milliseconds kDefaultLimit{10000};

  explicit PtyHarness(PtyOptions options = {});
  // Kills the program (and its process group) when it is still running.
  ~PtyHarness();
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // Writes bytes to the terminal as typed keys.
  void sendKeys(std::string_view keys);

  // Takes in the program's output until `condition` holds on the screen.
  // False when the limit passes first or the program ends without it; the
  // test then also fails with `what` and the screen's dump.
  bool waitFor(const Condition& condition, std::chrono::milliseconds limit = kDefaultLimit,
               std::string_view what = "the screen condition");
  // Keeps pressing `key` until the program ends, for waits that first drop
  // the keys typed ahead; the exit status as waitForExit gives it.
  std::optional<int> pressUntilExit(std::string_view key,
                                    std::chrono::milliseconds limit = kDefaultLimit);
  // Waits for `utf8` to appear on some row.
  bool waitForText(std::string_view utf8, std::chrono::milliseconds limit = kDefaultLimit);
  // Takes in the program's output until the terminal no longer echoes what is
  // typed (the program has its keyboard in raw mode). A change of modes sends
  // no byte, so they are looked at every 20 ms.
  bool waitForRawMode(std::chrono::milliseconds limit = kDefaultLimit);

  // Waits for the program to end and takes in all it wrote. The exit code,
  // or 128 plus the signal number when a signal ended it; nullopt (and a
  // test failure) when the limit passes first.
  std::optional<int> waitForExit(std::chrono::milliseconds limit = kDefaultLimit);

  // Sets the terminal's size (the program gets SIGWINCH) and the emulator's.
  void resize(int rows, int columns);
  // Blanks the emulator's screen as a terminal may when its size changes, so
  // that only a full repaint by the program shows the screen again.
  void loseTerminalContents() { screen_.feed("\x1b[2J\x1b[H"); }

  const VtermScreen& screen() const { return screen_; }
  // Every byte the program wrote to the terminal so far.
  const std::string& transcript() const { return transcript_; }
  // What the program wrote to a piped standard output so far.
  const std::string& capturedStdout() const { return capturedStdout_; }
  pid_t pid() const { return pid_; }
  // The terminal's modes now, and those it had when the program started.
  std::optional<termios> terminalModes() const;
  const termios& startModes() const { return startModes_; }
  bool running() const { return !exitStatus_.has_value(); }

 private:
  using Clock = std::chrono::steady_clock;

  void start(const PtyOptions& options);
  // One round: waits up to `limit` for something to happen and takes it in.
  void pump(std::chrono::milliseconds limit);
  void readTerminal();
  void readStdout();
  void writeStdin();
  void reap(bool wait);
  bool drained() const;
  void fail(std::string_view what) const;

  VtermScreen screen_;
  termios startModes_{};
  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
  int stdinWriter_ = -1;
  int stdoutReader_ = -1;
  bool terminalClosed_ = false;
  std::string pendingStdin_;
  std::string transcript_;
  std::string capturedStdout_;
  std::optional<int> exitStatus_;
};

}  // namespace lbc::testing
