// The Windows console as the program's terminal: output through WriteConsoleW
// with virtual-terminal processing, so the renderer's frames are shown as
// they are; on a console that takes the flag but shows the sequences as text
// (Wine's console, found by a probe at the start) or refuses it (the console
// of Windows before 10), the screen comes as cells (Terminal::showCells),
// written with WriteConsoleOutputW, with the cursor placed and shaped by the
// console's own calls, and bytes only ring the bell. The console's code pages
// are left as they are: every call here takes UTF-16. Keys from
// ReadConsoleInputW as key events with their scan codes, and the releases
// that carry a character the console composed (Alt+Numpad, a paste);
// every wait blocking in WaitForMultipleObjects. Descriptors 0 and 1 stand
// for the standard handles, kConsoleOutput for the console opened when
// standard output is redirected. A redirected standard input is read by a
// worker thread, since a pipe cannot be waited on.
#include "platform/terminal.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/restore.h"
#include "platform/signals.h"
#include "platform/windows/console_cursor.h"
#include "platform/windows/console_events.h"
#include "platform/windows/wide_text.h"

namespace lbc {
namespace {

constexpr int kConsoleOutput = 3;
constexpr int kAltMakeCode = 56;
HANDLE openedConsoleOutput = INVALID_HANDLE_VALUE;

HANDLE handleFor(int fd) {
  switch (fd) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    case kConsoleOutput:
      return openedConsoleOutput;
    default:
      return INVALID_HANDLE_VALUE;
  }
}

DWORD millisecondsOf(std::optional<std::chrono::milliseconds> timeout) {
  if (!timeout) return INFINITE;
  const auto count = timeout->count();
  return count <= 0 ? 0 : count >= 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(count);
}

// What a crash puts back: plain values, set before the console is changed.
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  bool inputSaved = false;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD outputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  bool outputSaved = false;
};
SavedConsole saved;

void putConsoleBack() noexcept {
  if (saved.outputSaved) {
    SetConsoleMode(saved.output, saved.outputMode);
    giveCursorBack(saved.output, saved.cursor);
  }
  if (saved.inputSaved) SetConsoleMode(saved.input, saved.inputMode);
}

// -- a console that does not act on VT sequences -------------------------------

// The console written cell by cell, and what it had at the start.
struct CellTarget {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WORD ownAttributes = 0x07;  // its own colours, for blanks and the size notice
  DWORD cursorSize = 25;      // its own cursor's height, in percent of a cell
};
std::optional<CellTarget> cellTarget;

// A blank in the console's own colours.
CHAR_INFO blankCell() {
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = cellTarget->ownAttributes;
  return blank;
}

// Writes `cells` (`columns` wide, row by row) with their top left at `at`,
// both in the window.
void writeCells(HANDLE handle, const SMALL_RECT& window, const std::vector<CHAR_INFO>& cells,
                SHORT columns, COORD at) {
  const auto rows = static_cast<SHORT>(cells.size() / static_cast<std::size_t>(columns));
  SMALL_RECT area{static_cast<SHORT>(window.Left + at.X), static_cast<SHORT>(window.Top + at.Y),
                  static_cast<SHORT>(window.Left + at.X + columns - 1),
                  static_cast<SHORT>(window.Top + at.Y + rows - 1)};
  WriteConsoleOutputW(handle, cells.data(), {columns, rows}, {0, 0}, &area);
}

DWORD cursorSizeOf(ConsoleCursorShape shape) {
  switch (shape) {
    case ConsoleCursorShape::kBlock:
      return 100;
    case ConsoleCursorShape::kUnderline:
      return 25;
    case ConsoleCursorShape::kConsoles:
      break;
  }
  const DWORD own = cellTarget->cursorSize;
  return own >= 1 && own <= 100 ? own : 25;
}

// Whether the console acts on VT sequences: a harmless one (default colours)
// is written at the window's top left; a console that shows it as text moves
// its cursor, and gets the cells it covered back.
bool actsOnSequences(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (GetConsoleScreenBufferInfo(handle, &before) == 0) return false;
  const COORD probeAt{before.srWindow.Left, before.srWindow.Top};
  CHAR_INFO covered[4]{};
  SMALL_RECT area{probeAt.X, probeAt.Y, static_cast<SHORT>(probeAt.X + 3), probeAt.Y};
  const bool read = ReadConsoleOutputW(handle, covered, {4, 1}, {0, 0}, &area) != 0;
  // A probe that cannot be made finds no VT: cells are drawn the console's own way.
  if (SetConsoleCursorPosition(handle, probeAt) == 0) return false;
  DWORD written = 0;
  CONSOLE_SCREEN_BUFFER_INFO after{};
  const bool acts = WriteConsoleW(handle, L"\x1b[0m", 4, &written, nullptr) != 0 &&
                    GetConsoleScreenBufferInfo(handle, &after) != 0 &&
                    after.dwCursorPosition.X == probeAt.X && after.dwCursorPosition.Y == probeAt.Y;
  if (!acts && read) {
    area = {probeAt.X, probeAt.Y, static_cast<SHORT>(probeAt.X + 3), probeAt.Y};
    WriteConsoleOutputW(handle, covered, {4, 1}, {0, 0}, &area);
  }
  SetConsoleCursorPosition(handle, before.dwCursorPosition);
  return acts;
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  runEmergencyRestore();
  return EXCEPTION_CONTINUE_SEARCH;
}

// -- a redirected standard input, read ahead by a worker -------------------------

class InputReader {
 public:
  explicit InputReader(HANDLE handle)
      : handle_(handle), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    std::thread([this] { run(); }).detach();
  }

  HANDLE ready() const { return ready_; }

  // Moves what has been read into `bytes`; kEnd once the input has ended
  // and all of it was taken.
  ReadStatus take(std::string& bytes) {
    std::lock_guard lock(mutex_);
    if (!buffer_.empty()) {
      bytes += buffer_;
      buffer_.clear();
      if (!ended_) ResetEvent(ready_);
      return ReadStatus::kBytes;
    }
    return ended_ ? ReadStatus::kEnd : ReadStatus::kTimeout;
  }

 private:
  void run() {
    char chunk[4096];
    for (;;) {
      DWORD moved = 0;
      const bool read = ReadFile(handle_, chunk, sizeof chunk, &moved, nullptr) != 0;
      std::lock_guard lock(mutex_);
      if (!read || moved == 0) {
        ended_ = true;
        SetEvent(ready_);
        return;
      }
      buffer_.append(chunk, moved);
      SetEvent(ready_);
    }
  }

  HANDLE handle_;
  HANDLE ready_;
  std::mutex mutex_;
  std::string buffer_;
  bool ended_ = false;
};

InputReader& readerFor(int fd) {
  static InputReader reader(handleFor(fd));
  return reader;
}

}  // namespace

bool isTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handleFor(fd), &mode) != 0;
}

bool writeAll(int fd, std::string_view bytes) {
  const HANDLE handle = handleFor(fd);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    const std::wstring wide = toWide(bytes);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      if (WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                        &written, nullptr) == 0 ||
          written == 0) {
        return false;
      }
      done += written;
    }
    return true;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                  nullptr) == 0 ||
        written == 0) {
      return false;  // the other side has gone
    }
    done += written;
  }
  return true;
}

std::unique_ptr<Terminal> Terminal::openDisplay() {
  if (isTerminal(1)) return std::make_unique<Terminal>(1, false);
  openedConsoleOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (openedConsoleOutput == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Terminal>(kConsoleOutput, true);
}

Terminal::Terminal(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {}

Terminal::~Terminal() {
  if (ownsFd_ && fd_ == kConsoleOutput && openedConsoleOutput != INVALID_HANDLE_VALUE) {
    CloseHandle(openedConsoleOutput);
    openedConsoleOutput = INVALID_HANDLE_VALUE;
  }
}

std::optional<WindowSize> Terminal::windowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (GetConsoleScreenBufferInfo(handleFor(fd_), &information) == 0) return std::nullopt;
  const int rows = information.srWindow.Bottom - information.srWindow.Top + 1;
  const int columns = information.srWindow.Right - information.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return std::nullopt;
  return WindowSize{rows, columns};
}

std::optional<WindowPlace> Terminal::cursorPlace() const {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (GetConsoleScreenBufferInfo(handleFor(fd_), &information) == 0) return std::nullopt;
  const SMALL_RECT& window = information.srWindow;
  const int row = information.dwCursorPosition.Y - window.Top + 1;
  const int column = information.dwCursorPosition.X - window.Left + 1;
  return WindowPlace{std::clamp(row, 1, window.Bottom - window.Top + 1),
                     std::clamp(column, 1, window.Right - window.Left + 1)};
}

void Terminal::write(std::string_view bytes) { writeAll(fd_, bytes); }

bool Terminal::takesCells() const { return cellTarget && cellTarget->handle == handleFor(fd_); }

void Terminal::showCells(const ConsoleCells& update) {
  const HANDLE handle = handleFor(fd_);
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!takesCells() || GetConsoleScreenBufferInfo(handle, &information) == 0) return;
  const SMALL_RECT window = information.srWindow;
  const int rows = window.Bottom - window.Top + 1;
  const int columns = window.Right - window.Left + 1;
  const CHAR_INFO blank = blankCell();
  for (const int bottom : update.scrolls) {
    const int last = std::min(bottom, rows) - 1;
    if (last < 1) continue;
    const SMALL_RECT moved{window.Left, static_cast<SHORT>(window.Top + 1), window.Right,
                           static_cast<SHORT>(window.Top + last)};
    const SMALL_RECT clip{window.Left, window.Top, window.Right,
                          static_cast<SHORT>(window.Top + last)};
    ScrollConsoleScreenBufferW(handle, &moved, &clip, {window.Left, window.Top}, &blank);
  }
  if (update.clearFrom && *update.clearFrom <= rows) {
    const int from = std::max(*update.clearFrom, 1) - 1;
    const std::vector<CHAR_INFO> blanks(static_cast<std::size_t>((rows - from) * columns), blank);
    writeCells(handle, window, blanks, static_cast<SHORT>(columns), {0, static_cast<SHORT>(from)});
  }
  for (const ConsoleSpan& span : update.spans) {
    const int row = span.start.row - 1;
    const int column = span.start.column - 1;
    if (row >= rows || column >= columns) continue;
    std::vector<CHAR_INFO> cells;
    for (const ConsoleCell& cell : span.cells) {
      if (column + static_cast<int>(cells.size()) >= columns) break;
      CHAR_INFO out{};
      out.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
      out.Attributes = span.consoleColours ? blank.Attributes : cell.attribute;
      cells.push_back(out);
    }
    if (cells.empty()) continue;
    writeCells(handle, window, cells, static_cast<SHORT>(cells.size()),
               {static_cast<SHORT>(column), static_cast<SHORT>(row)});
  }
  if (update.cursorPlace) {
    SetConsoleCursorPosition(
        handle,
        {static_cast<SHORT>(window.Left + std::min(update.cursorPlace->column, columns) - 1),
         static_cast<SHORT>(window.Top + std::min(update.cursorPlace->row, rows) - 1)});
  }
  CONSOLE_CURSOR_INFO cursor{};
  cursor.bVisible = update.cursorVisible ? TRUE : FALSE;
  cursor.dwSize = cursorSizeOf(update.cursorShape);
  // A shape the console refuses still leaves a cursor where one is to show.
  if (SetConsoleCursorInfo(handle, &cursor) == 0 && update.cursorVisible) {
    SetConsoleCursorInfo(handle, &kVisibleCursor);
  }
}

bool enterRawMode(int fd, std::string) {
  const HANDLE handle = handleFor(fd);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  if (fd == 0) {
    // Keys and size changes as events; Ctrl+C as a key; no line editing,
    // no echo, no mouse selection holding the program up. A console that
    // refuses the mode keeps its own, and has nothing to be given back.
    if (SetConsoleMode(handle, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) == 0) return false;
    saved.input = handle;
    saved.inputMode = mode;
    saved.inputSaved = true;
    registerUndo([handle, mode] { SetConsoleMode(handle, mode); });
  } else {
    saved.output = handle;
    saved.outputMode = mode;
    saved.cursor = cursorToGiveBack(handle);
    saved.outputSaved = true;
    const SavedConsole before = saved;
    registerUndo([before] {
      SetConsoleMode(before.output, before.outputMode);
      giveCursorBack(before.output, before.cursor);
    });
    const bool takesSequences =
        SetConsoleMode(handle, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                   DISABLE_NEWLINE_AUTO_RETURN) != 0 ||
        SetConsoleMode(handle, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    if (!takesSequences || !actsOnSequences(handle)) {
      // Processed output still rings the bell; no wrap, since cells are
      // written whole, with the cursor placed apart. A console that refuses
      // even that keeps its mode: cells are written whole all the same.
      if (SetConsoleMode(handle, ENABLE_PROCESSED_OUTPUT) == 0) {
        SetConsoleMode(handle, mode);
      }
      CONSOLE_SCREEN_BUFFER_INFO information{};
      if (GetConsoleScreenBufferInfo(handle, &information) == 0) return false;
      cellTarget = CellTarget{handle, information.wAttributes, saved.cursor.dwSize};
      registerUndo([] { cellTarget.reset(); });
    }
  }
  SetUnhandledExceptionFilter(onCrash);
  return true;
}

void runEmergencyRestore() noexcept { putConsoleBack(); }

void discardTerminalInput(int fd) {
  if (isTerminal(fd)) FlushConsoleInputBuffer(handleFor(fd));
}

ReadStatus readWithTimeout(int fd, std::string& bytes,
                           std::optional<std::chrono::milliseconds> timeout) {
  InputReader& reader = readerFor(fd);
  if (const ReadStatus status = reader.take(bytes); status != ReadStatus::kTimeout) return status;
  if (!waitForObjectOrWake(reader.ready(), millisecondsOf(timeout))) return ReadStatus::kTimeout;
  return reader.take(bytes);
}

ReadStatus waitReadable(int fd, std::optional<std::chrono::milliseconds> timeout) {
  const HANDLE object = isTerminal(fd) ? handleFor(fd) : readerFor(fd).ready();
  if (waitForObjectOrWake(object, millisecondsOf(timeout))) return ReadStatus::kBytes;
  return wakeForDisplay() ? ReadStatus::kDisplay : ReadStatus::kTimeout;
}

bool givesKeyEvents(int fd) { return isTerminal(fd); }

ReadStatus readKeyEvents(int fd, std::vector<KeyEvent>& events,
                         std::optional<std::chrono::milliseconds> timeout) {
  const HANDLE input = handleFor(fd);
  const ULONGLONG start = GetTickCount64();
  const DWORD limit = millisecondsOf(timeout);
  bool resized = false;
  for (;;) {
    if (takeCtrlBreak()) {
      KeyEvent pressed;
      pressed.ctrlBreak = true;
      events.push_back(pressed);
    }
    DWORD waiting = 0;
    // A console that cannot count its input would be waited on in a loop.
    if (GetNumberOfConsoleInputEvents(input, &waiting) == 0) return ReadStatus::kEnd;
    if (waiting > 0) {
      INPUT_RECORD records[64];
      DWORD count = 0;
      if (ReadConsoleInputW(input, records, waiting < 64 ? waiting : 64, &count) == 0) {
        return ReadStatus::kEnd;
      }
      for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
          noteResized();
          resized = true;
        }
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        // A release matters only for the character it may carry.
        if (!key.bKeyDown && key.uChar.UnicodeChar == 0) continue;
        KeyEvent pressed;
        pressed.released = !key.bKeyDown;
        // The Alt of a pasted character is made up by the console, and may
        // come without its scan code.
        pressed.makeCode = key.wVirtualScanCode != 0 || key.wVirtualKeyCode != VK_MENU
                               ? key.wVirtualScanCode
                               : kAltMakeCode;
        pressed.enhanced = (key.dwControlKeyState & ENHANCED_KEY) != 0;
        pressed.shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
        pressed.ctrl = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
        pressed.alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
        pressed.character = key.uChar.UnicodeChar;
        // AltGr is Ctrl and Alt together, and types a character of its own.
        if (pressed.ctrl && pressed.alt && pressed.character >= 32) {
          pressed.ctrl = pressed.alt = false;
        }
        const WORD repeats = pressed.released || key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
        for (WORD repeat = 0; repeat < repeats; ++repeat) {
          events.push_back(pressed);
        }
      }
    }
    if (!events.empty()) return ReadStatus::kBytes;
    if (resized) return ReadStatus::kDisplay;
    DWORD left = limit;
    if (limit != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= limit) return ReadStatus::kTimeout;
      left = static_cast<DWORD>(limit - spent);
    }
    waitForObjectOrWake(input, left);  // then the loop looks at what woke it
  }
}

// The console's input records stay queued whatever the mode, so nothing typed
// before the start is lost and there are no bytes to take.
std::string takeKeysTypedBefore(int) { return {}; }

// The console's modes stay as set until the end: no suspend gives them back.
void reapplyRawMode() {}

// The console was made for this process when it is the only one attached:
// started from Explorer, not from a shell or a terminal's tab.
bool windowClosesAtExit() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void waitForOneKey() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) == 0) return;
  // Keys one by one, unseen; Ctrl+C and the close button still end it. A
  // console that keeps its line mode still ends the wait with Enter.
  const bool keysAlone = SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS) != 0;
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (ReadConsoleInputW(input, &record, 1, &count) == 0) break;
    if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    // Shift, Ctrl, Alt and the lock keys alone are no key to a pilot.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
        key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN) {
      continue;
    }
    break;
  }
  if (keysAlone) SetConsoleMode(input, mode);
}

}  // namespace lbc
