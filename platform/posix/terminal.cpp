#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/posix/emergency_restore.h"
#include "platform/restore.h"
#include "platform/signals.h"

namespace lbc {
namespace {

// A terminal in raw mode, known by its device: the descriptor it was set on,
// its settings from before and its raw settings.
struct RawTerminal {
  int fd = -1;
  termios original{};
  termios raw{};
};

std::map<dev_t, RawTerminal>& rawTerminals() {
  static std::map<dev_t, RawTerminal> terminals;
  return terminals;
}

// The terminal behind `fd`. /dev/tty has a device number of its own, not
// that of the terminal it stands for; but a terminal whose session is ours is
// the controlling terminal, by whichever name it was opened.
std::optional<dev_t> deviceOf(int fd) {
  constexpr auto kControllingTerminal = static_cast<dev_t>(-1);
  if (tcgetsid(fd) == getsid(0)) return kControllingTerminal;
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return status.st_rdev;
}

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

Deadline deadlineAfter(std::optional<std::chrono::milliseconds> timeout) {
  if (!timeout) return std::nullopt;
  return std::chrono::steady_clock::now() + *timeout;
}

// Waits in poll() for `fd` or the signal pipe: kBytes when `fd` is readable,
// kTimeout or kDisplay as for waitReadable.
ReadStatus pollReadable(int fd, const Deadline& deadline) {
  for (;;) {
    if (wakeForDisplay()) return ReadStatus::kDisplay;
    int waitMs = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      waitMs = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
    const int count = ::poll(fds, signalWakeFd() >= 0 ? 2 : 1, waitMs);
    if (count < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::kBytes;  // let the read report what is wrong
    }
    if (fds[0].revents != 0) return ReadStatus::kBytes;
    if (count == 0) return ReadStatus::kTimeout;
  }
}

}  // namespace

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::unique_ptr<Terminal> Terminal::openDisplay() {
  if (isTerminal(STDOUT_FILENO)) return std::make_unique<Terminal>(STDOUT_FILENO, false);
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<Terminal>(fd, true);
}

Terminal::Terminal(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {}

Terminal::~Terminal() {
  if (ownsFd_) ::close(fd_);
}

std::optional<WindowSize> Terminal::windowSize() const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_row, size.ws_col};
}

// A terminal answers where its cursor is only in its byte stream.
std::optional<WindowPlace> Terminal::cursorPlace() const { return std::nullopt; }

void Terminal::write(std::string_view bytes) { writeAll(fd_, bytes); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;  // the reader has gone (EPIPE) or the device failed
    }
  }
  return true;
}

bool enterRawMode(int fd, std::string emergencyBytes) {
  termios original{};
  if (!isTerminal(fd) || tcgetattr(fd, &original) != 0) return false;
  const std::optional<dev_t> device = deviceOf(fd);
  if (!device) return false;
  if (rawTerminals().contains(*device)) return true;  // raw already: keep what was before
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the start wait for the first read.
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  rawTerminals()[*device] = RawTerminal{fd, original, raw};
  setEmergencyRestore(fd, original, std::move(emergencyBytes));
  const dev_t key = *device;
  registerUndo([fd, original, key] {
    tcsetattr(fd, TCSADRAIN, &original);
    rawTerminals().erase(key);
  });
  return true;
}

std::string takeKeysTypedBefore(int fd) {
  std::string bytes;
  while (readWithTimeout(fd, bytes, std::chrono::milliseconds(0)) == ReadStatus::kBytes) {
  }
  const std::optional<dev_t> device = deviceOf(fd);
  const auto found = device ? rawTerminals().find(*device) : rawTerminals().end();
  if (found != rawTerminals().end() && (found->second.original.c_iflag & ICRNL) != 0) {
    for (char& byte : bytes) {
      if (byte == '\n') byte = '\r';
    }
  }
  return bytes;
}

void leaveRawMode() {
  for (const auto& [device, terminal] : rawTerminals()) {
    tcsetattr(terminal.fd, TCSADRAIN, &terminal.original);
  }
}

void reapplyRawMode() {
  for (const auto& [device, terminal] : rawTerminals()) {
    tcsetattr(terminal.fd, TCSANOW, &terminal.raw);
  }
}

void discardTerminalInput(int fd) {
  if (isTerminal(fd)) tcflush(fd, TCIFLUSH);
}

ReadStatus readWithTimeout(int fd, std::string& bytes,
                           std::optional<std::chrono::milliseconds> timeout) {
  const Deadline deadline = deadlineAfter(timeout);
  for (;;) {
    if (const ReadStatus woke = pollReadable(fd, deadline); woke != ReadStatus::kBytes) {
      return woke;
    }
    char buffer[512];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
      return ReadStatus::kBytes;
    }
    if (count == 0) return ReadStatus::kEnd;
    if (errno == EINTR || errno == EAGAIN) continue;
    return ReadStatus::kEnd;  // EIO: the terminal has hung up
  }
}

ReadStatus waitReadable(int fd, std::optional<std::chrono::milliseconds> timeout) {
  return pollReadable(fd, deadlineAfter(timeout));
}

}  // namespace lbc
