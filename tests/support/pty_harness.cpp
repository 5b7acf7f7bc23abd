// PtyHarness: forkpty, a poll() loop over the terminal, the child's exit and
// the redirected streams, and a VtermScreen fed with the terminal's output.
#include "support/pty_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace lbc::testing {
namespace {

using std::chrono::milliseconds;

[[noreturn]] void failSystemCall(std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Non-blocking mode lets the read and write loops stop at EAGAIN instead of hanging. Close-on-exec
// keeps programs started later from inheriting the descriptor and holding the stream open.
void setFlags(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Closing twice does no harm: -1 marks a closed descriptor, and the loops and pump() test for it.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A relative path counts from the program's folder, since the open happens in the test process,
// which never changes its own. O_CLOEXEC affects only this descriptor; the copy that dup2 makes in
// the child stays open across execve.
int openForChild(const std::filesystem::path& path, const std::filesystem::path& folder,
                 int flags) {
  const std::filesystem::path full = path.is_absolute() || folder.empty() ? path : folder / path;
  const int fd = open(full.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) failSystemCall("open " + full.string());
  return fd;
}

// The environment for the program: ours, with TERM set, a UTF-8 locale (as a
// terminal emulator that shows every glyph has), and the terminal's other
// size and colour hints taken out.
std::vector<std::string> environmentFor(const PtyOptions& options) {
  // Inherited entries that the options name are dropped as well, so the values appended below do
  // not compete with an older entry of the same name.
  const auto replaced = [&options](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "COLORTERM" || name == "LINES" || name == "COLUMNS" ||
        name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE") {
      return true;
    }
    return std::any_of(options.environment.begin(), options.environment.end(),
                       [name](const auto& pair) { return pair.first == name; });
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) entries.emplace_back(*entry);
  }
  const bool termGiven = std::any_of(options.environment.begin(), options.environment.end(),
                                     [](const auto& pair) { return pair.first == "TERM"; });
  if (!termGiven) entries.emplace_back("TERM=xterm-256color");
  // Any LC_ name counts as a locale: with only LC_ALL given, LANG is not set at all.
  const bool localeGiven = std::any_of(
      options.environment.begin(), options.environment.end(),
      [](const auto& pair) { return pair.first == "LANG" || pair.first.starts_with("LC_"); });
  if (!localeGiven) entries.emplace_back("LANG=C.UTF-8");
  for (const auto& [name, value] : options.environment) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers reach into `strings`, which must stay alive and unchanged until execve has used
// them.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A limit of -5 ms becomes 0, as a negative timeout would make poll() wait for ever; 90000 ms
// becomes 60000. The waits loop until their own deadline, so a shortened round does not end them
// early.
int pollTimeout(milliseconds limit) {
  return static_cast<int>(std::clamp<milliseconds::rep>(limit.count(), 0, 60'000));
}

}  // namespace

PtyHarness::PtyHarness(PtyOptions options) : screen_(options.rows, options.columns) {
  screen_.setManners(options.manners);
  // A write to the stdin pipe of a program that has ended must fail, not stop
  // the tests. The child gets the default action back before it starts.
  signal(SIGPIPE, SIG_IGN);
  start(options);
  // What the emulator answers to the program's queries goes back through the master side, so the
  // program reads it like typed input. readTerminal() feeds the screen, so answers are sent while
  // output is being taken in.
  screen_.setAnswerHandler([this](std::string_view answer) {
    if (master_ >= 0 && !terminalClosed_) {
      [[maybe_unused]] const ssize_t written = write(master_, answer.data(), answer.size());
    }
  });
}

PtyHarness::~PtyHarness() {
  if (running()) {
    // Not reaped yet, so the id is still ours: end the program and its group.
    kill(-pid_, SIGKILL);
    // Also reaches a child that has not yet made its own session, when no group with its id
    // exists.
    kill(pid_, SIGKILL);
    reap(true);
  }
  closeFd(master_);
  closeFd(pidfd_);
  closeFd(stdinWriter_);
  closeFd(stdoutReader_);
}

void PtyHarness::start(const PtyOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("PtyHarness: no program given");
  std::vector<std::string> arguments = options.argv;
  std::vector<std::string> environment = environmentFor(options);
  std::vector<char*> argumentPointers = pointersTo(arguments);
  std::vector<char*> environmentPointers = pointersTo(environment);
  const std::filesystem::path& folder = options.workingDirectory;

  int childStdin = -1;
  int childStdout = -1;
  if (options.stdinFile) {
    childStdin = openForChild(*options.stdinFile, folder, O_RDONLY);
  } else if (options.stdinBytes) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) failSystemCall("pipe2");
    childStdin = ends[0];
    stdinWriter_ = ends[1];
    // Only the harness's end is made non-blocking; the program's end of the pipe keeps the usual
    // blocking behaviour.
    setFlags(stdinWriter_);
    pendingStdin_ = *options.stdinBytes;
  }
  if (options.stdoutFile) {
    childStdout = openForChild(*options.stdoutFile, folder, O_WRONLY | O_CREAT | O_TRUNC);
  } else if (options.stdoutPipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) failSystemCall("pipe2");
    stdoutReader_ = ends[0];
    childStdout = ends[1];
    setFlags(stdoutReader_);
  }

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The modes a new terminal has, kept to compare with those the program leaves.
  int probeMaster = -1;
  int probeSlave = -1;
  // A throwaway pair supplies the default modes. Passing them to forkpty makes the real terminal
  // start with exactly these, with no race against a program that changes them at once.
  if (openpty(&probeMaster, &probeSlave, nullptr, nullptr, nullptr) != 0) failSystemCall("openpty");
  tcgetattr(probeSlave, &startModes_);
  close(probeMaster);
  close(probeSlave);
  pid_ = forkpty(&master_, nullptr, &startModes_, &size);
  if (pid_ < 0) failSystemCall("forkpty");
  if (pid_ == 0) {
    // The child: only async-signal-safe calls from here to execve.
    signal(SIGPIPE, SIG_DFL);
    // A signal mask survives execve, so one set in the test's thread would otherwise carry over to
    // the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    // forkpty has already put all three streams on the terminal; only the redirected ones are
    // replaced, and standard error stays there.
    if (childStdin >= 0) dup2(childStdin, STDIN_FILENO);
    if (childStdout >= 0) dup2(childStdout, STDOUT_FILENO);
    execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
    // Written to the terminal, so the message shows up in the screen dump of a failed wait. Status
    // 127 means execve failed, 126 that the folder could not be entered.
    static constexpr char kMessage[] = "PtyHarness: the program could not be started\r\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(127);
  }
  setFlags(master_);
  // The parent must drop its copies: while it held the pipe's write end, stdoutReader_ would never
  // see the end of the output.
  closeFd(childStdin);
  closeFd(childStdout);
  // Lets poll() learn of the program's end; without it, the waits look every 20 ms.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  // Fills the pipe as far as it goes; pump() sends the rest. Empty input closes the pipe right
  // here.
  writeStdin();
}

std::optional<termios> PtyHarness::terminalModes() const {
  termios modes{};
  // On a pseudo-terminal's master side these are the modes of the program's side.
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return std::nullopt;
  return modes;
}

// The master may accept only part of the keys, so the view shrinks by what was written. When the
// terminal's input is full, the loop keeps trying until the deadline and then records a test
// failure.
void PtyHarness::sendKeys(std::string_view keys) {
  const auto deadline = Clock::now() + kDefaultLimit;
  while (!keys.empty()) {
    const ssize_t written = write(master_, keys.data(), keys.size());
    if (written > 0) {
      keys.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN && Clock::now() < deadline) {
      // The program is not reading: take in its output while waiting for room.
      pollfd terminal{master_, POLLOUT | POLLIN, 0};
      poll(&terminal, 1, 100);
      readTerminal();
      continue;
    }
    ADD_FAILURE() << "PtyHarness: could not type " << keys.size() << " more key bytes ("
                  << std::strerror(errno) << ")\n"
                  << screen_.dump();
    return;
  }
}

// The condition is tested before the check for the program's end, so its last output still counts.
// It is tested once per round, not per byte: text that is drawn and erased within one round goes
// unnoticed.
bool PtyHarness::waitFor(const Condition& condition, milliseconds limit, std::string_view what) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    pump(milliseconds(0));
    if (condition(screen_)) return true;
    if (!running() && terminalClosed_) break;  // nothing more can come
    // Rounded up, so that 0.4 ms left gives a wait of 1 ms and not a zero that would end the loop
    // before the deadline.
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds(0)) break;
    pump(left);
  }
  fail(what);
  return false;
}

bool PtyHarness::waitForText(std::string_view utf8, milliseconds limit) {
  return waitFor([utf8](const VtermScreen& screen) { return screen.contains(utf8); }, limit,
                 "the text \"" + std::string(utf8) + "\"");
}

bool PtyHarness::waitForRawMode(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    pump(milliseconds(0));
    const auto modes = terminalModes();
    if (modes && (modes->c_lflag & ECHO) == 0) return true;
    if (!running() && terminalClosed_) break;
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds(0)) break;
    pump(std::min(left, milliseconds(20)));
  }
  fail("the terminal in raw mode");
  return false;
}

// Each press is followed by about 100 ms of taking in output, so a program that ends after 250 ms
// gets about three presses. The closing wait may add up to a second to `limit`.
std::optional<int> PtyHarness::pressUntilExit(std::string_view key, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (running() && Clock::now() < deadline) {
    sendKeys(key);
    const auto pressed = Clock::now();
    while (running() && Clock::now() - pressed < milliseconds(100)) pump(milliseconds(100));
  }
  return waitForExit(milliseconds(1000));
}

std::optional<int> PtyHarness::waitForExit(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    pump(milliseconds(0));
    if (drained()) return exitStatus_;
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    // Something the program started may hold the streams open after it ended.
    if (left <= milliseconds(0)) break;
    pump(left);
  }
  // The program was reaped but a stream is still open: its status is returned without a test
  // failure.
  if (!running()) return exitStatus_;
  fail("the program to end");
  return std::nullopt;
}

void PtyHarness::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel's size changes first, then the emulator's. Output not yet read at this point is
  // drawn at the new size.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) failSystemCall("TIOCSWINSZ");
  screen_.resize(rows, columns);
}

// The results of poll() are not looked at: it only ends the wait, and the non-blocking calls below
// find out for themselves what is ready. Closed descriptors are left out, since a hung-up one
// would make poll() return at once.
void PtyHarness::pump(milliseconds limit) {
  std::vector<pollfd> watched;
  if (!terminalClosed_) watched.push_back({master_, POLLIN, 0});
  if (running() && pidfd_ >= 0) watched.push_back({pidfd_, POLLIN, 0});
  if (stdoutReader_ >= 0) watched.push_back({stdoutReader_, POLLIN, 0});
  if (stdinWriter_ >= 0) watched.push_back({stdinWriter_, POLLOUT, 0});
  int timeout = pollTimeout(limit);
  if (running() && pidfd_ < 0) timeout = std::min(timeout, 20);
  if (timeout > 0 || !watched.empty()) {
    poll(watched.data(), watched.size(), timeout);
  }
  readTerminal();
  readStdout();
  writeStdin();
  // The program may write and end between the reads above and this call, which is why both streams
  // are read again after it.
  reap(false);
  if (!running()) {
    // Whatever the program wrote before it ended is there to be read now.
    readTerminal();
    readStdout();
  }
}

// Reads until the terminal has nothing more to give. The transcript and the screen get the same
// bytes in the same order.
void PtyHarness::readTerminal() {
  char buffer[4096];
  while (!terminalClosed_) {
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(count));
      transcript_ += bytes;
      screen_.feed(bytes);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && errno == EAGAIN) {
      return;
    } else {
      terminalClosed_ = true;  // EIO: no process holds the terminal any more
    }
  }
}

void PtyHarness::readStdout() {
  char buffer[4096];
  while (stdoutReader_ >= 0) {
    const ssize_t count = read(stdoutReader_, buffer, sizeof buffer);
    if (count > 0) {
      capturedStdout_.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && errno == EAGAIN) {
      return;
    } else {
      closeFd(stdoutReader_);
    }
  }
}

// Leaves early only when the pipe is full, with the rest kept in pendingStdin_ for the next round.
// Without a pipe the final close does nothing.
void PtyHarness::writeStdin() {
  while (stdinWriter_ >= 0 && !pendingStdin_.empty()) {
    const ssize_t written = write(stdinWriter_, pendingStdin_.data(), pendingStdin_.size());
    if (written > 0) {
      pendingStdin_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      return;
    } else {
      pendingStdin_.clear();  // the program closed its input
    }
  }
  closeFd(stdinWriter_);  // all written: the program sees the end of its input
}

// Does nothing once a status is stored, because the system may give a reaped id to another
// process. Without `wait`, waitpid returns 0 for a program still running, and the state stays as
// it is.
void PtyHarness::reap(bool wait) {
  if (!running()) return;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // A pidfd stays readable after the end, so keeping it would serve no further wait.
  closeFd(pidfd_);
}

// The end of the process is not enough: unread output may remain until both the terminal and the
// pipe report their end.
bool PtyHarness::drained() const { return !running() && terminalClosed_ && stdoutReader_ < 0; }

// ADD_FAILURE marks the test as failed but lets it go on, so callers still return false or
// nullopt. The status is read only when running() is false, which means that it is set.
void PtyHarness::fail(std::string_view what) const {
  std::string state =
      running() ? "still running" : "ended with status " + std::to_string(*exitStatus_);
  ADD_FAILURE() << "PtyHarness: gave up waiting for " << what << "; the program is " << state
                << ". The terminal shows:\n"
                << screen_.dump();
}

}  // namespace lbc::testing
