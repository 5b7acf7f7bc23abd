// The terminal: which one the screen is shown on, its size, its keyboard
// mode, and reading and writing its bytes without spinning.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lbc {

bool isTerminal(int fd);

// Writes all of `bytes` to `fd`, riding over EINTR and a full pipe. False
// when the write failed, as when the reader of a pipe has gone (EPIPE).
bool writeAll(int fd, std::string_view bytes);

struct WindowSize {
  int rows = 0;
  int columns = 0;
};

class Terminal {
 public:
  // Standard output when it is a terminal, else the controlling terminal
  // (/dev/tty); null when there is none.
  static std::unique_ptr<Terminal> openDisplay();

  Terminal(int fd, bool ownsFd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_; }
  // Null when the terminal does not tell (a size of 0 by 0).
  std::optional<WindowSize> windowSize() const;
  // Writes all of `bytes` in as few writes as the terminal takes.
  void write(std::string_view bytes);

 private:
  int fd_;
  bool ownsFd_;
};

// Puts the terminal on `fd` into raw keyboard mode: no echo, no line
// buffering, no signals from Ctrl+C/Ctrl+Z/Ctrl+\, no Ctrl+S/Ctrl+Q flow
// control, CR kept apart from LF, output sent unchanged. Keys typed before
// stay waiting. Registers its undo, and arms the emergency restore with the
// settings before and `emergencyBytes`; returns false when `fd` is not a
// terminal. A terminal already in raw mode through another descriptor is
// left as it is, so the settings kept are always those from before.
bool enterRawMode(int fd, std::string emergencyBytes = {});
// The bytes waiting on a terminal just put in raw mode: keys typed before,
// with the line feed that cooked mode made of Enter turned back into CR.
std::string takeKeysTypedBefore(int fd);
// Gives every terminal in raw mode its settings from before (for a stop),
// and applies raw mode again (when the process is continued).
void leaveRawMode();
void reapplyRawMode();
// Drops the bytes typed ahead on a terminal.
void discardTerminalInput(int fd);

// kDisplay: the wait ended early for a resize or a resume, so that the
// caller can show the screen again before it waits on.
enum class ReadStatus { kBytes, kTimeout, kEnd, kDisplay };

// Appends what can be read from `fd` to `bytes`, waiting at most `timeout`
// (nullopt: no limit) in poll(). Termination signals are acted on while waiting.
ReadStatus readWithTimeout(int fd, std::string& bytes,
                           std::optional<std::chrono::milliseconds> timeout);

// Sleeps until `fd` is readable (kBytes), `timeout` passes (kTimeout) or the
// display needs showing again (kDisplay); reads nothing.
ReadStatus waitReadable(int fd, std::optional<std::chrono::milliseconds> timeout);

}  // namespace lbc
