// The terminal: which one the screen is shown on, its size, its keyboard
// mode, and reading and writing its bytes without spinning; on a console
// that does not act on VT sequences, its cells written as plain values.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lbc {

// The program's standard streams, as the descriptors below take them.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

bool isTerminal(int fd);

// Writes all of `bytes` to `fd`, riding over EINTR and a full pipe. False
// when the write failed, as when the reader of a pipe has gone (EPIPE).
bool writeAll(int fd, std::string_view bytes);

struct WindowSize {
  int rows = 0;
  int columns = 0;
};

// A place in the terminal's window, 1-based.
struct WindowPlace {
  int row = 0;
  int column = 0;
};

// A cell of a console written cell by cell: its glyph as UTF-16 and its
// PC attribute (foreground in bits 0-3, background in bits 4-6).
struct ConsoleCell {
  char16_t character = u' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// Cells side by side on one row of the window, from `start` on.
struct ConsoleSpan {
  WindowPlace start;
  std::vector<ConsoleCell> cells;
  bool consoleColours = false;  // shown in the console's own colours instead
};

enum class ConsoleCursorShape : std::uint8_t { kConsoles, kUnderline, kBlock };

// One update of a console written cell by cell, shown in this order: the
// scrolls (each moves rows 1 to its row of the window up by one, whole, and
// leaves that row blank; a row of 1 or none moves nothing), the rows from
// `clearFrom` to the window's last made blank, the spans, then the cursor.
// Blanks are in the console's own colours.
struct ConsoleCells {
  std::vector<int> scrolls;
  std::optional<int> clearFrom;
  std::vector<ConsoleSpan> spans;
  std::optional<WindowPlace> cursorPlace;  // nullopt: where it stands
  bool cursorVisible = false;
  ConsoleCursorShape cursorShape = ConsoleCursorShape::kConsoles;
  // Whether it changes any cell.
  bool changesCells() const { return !scrolls.empty() || clearFrom || !spans.empty(); }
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
  // Where the cursor stands, when the terminal tells it without being asked
  // through its bytes (the Windows console); nullopt: ask it that way.
  std::optional<WindowPlace> cursorPlace() const;
  // Writes all of `bytes` in as few writes as the terminal takes.
  void write(std::string_view bytes);
  // Whether the screen is shown here through showCells rather than in VT
  // sequences: a console that does not act on them, found once raw mode is
  // entered. Bytes written still ring the bell.
  bool takesCells() const;
  void showCells(const ConsoleCells& cells);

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

// A key pressed on a keyboard that reports its keys as events (the Windows
// console) instead of as the bytes of a terminal.
struct KeyEvent {
  int makeCode = 0;       // the PC keyboard's make code of the key
  bool enhanced = false;  // a grey key: the cursor block, keypad Enter and /
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  char32_t character = 0;  // the character the key typed; 0 for none
  bool ctrlBreak = false;  // Ctrl+Break, which comes apart from the other keys
  // The key was let go. The console gives a release a character where it
  // composed one: on the Alt key after Alt+Numpad or a pasted character
  // that is not on the keyboard layout.
  bool released = false;
};

// Whether the keys of the keyboard on `fd` are read with readKeyEvents.
bool givesKeyEvents(int fd);

// Appends the keys pressed on `fd` to `events`, waiting at most `timeout` as
// readWithTimeout does; kDisplay when the console's size changed.
ReadStatus readKeyEvents(int fd, std::vector<KeyEvent>& events,
                         std::optional<std::chrono::milliseconds> timeout);

// Whether the window the program is shown in goes when the program ends: a
// console made for it alone, as when it is started from Explorer, whose last
// screen would vanish at once. False for a terminal or a console that a shell
// shares, and wherever terminals outlive their programs.
bool windowClosesAtExit();

// Waits for one key pressed on the console of standard input, with the
// console's settings as they are once the program has given it back; keys
// typed before are dropped.
void waitForOneKey();

}  // namespace lbc
