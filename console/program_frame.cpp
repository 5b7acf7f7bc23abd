// The frame the converter runs in. Every way out passes through endSequence:
// the files are closed, the tone stopped, a key awaited after a failure or a
// break, and the terminal given back as it was found.
#include "console/program_frame.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "console/terminal_answers.h"
#include "console/terminal_io.h"
#include "platform/files.h"
#include "platform/open_files.h"
#include "platform/restore.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace lbc {
namespace {

constexpr int kBreakStatus = 130;
constexpr int kStartupFailureStatus = 1;
constexpr std::string_view kModuleName = "RAZAVIV ";
// What the terminal gets back even after a crash: colours, cursor, its shape.
std::string emergencyBytes(std::optional<int> cursorShape = std::nullopt) {
  return "\x1b[0m\x1b[?25h\x1b[" + std::to_string(cursorShape.value_or(0)) + " q\r\n";
}
// Long enough for a terminal across a network to answer; one that answers
// the last request ends the wait at once.
constexpr std::chrono::milliseconds kAnswerLimit{300};

std::string hex4(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

// The place of a failure: the code's load place, and a number for the call
// site that is the same in every run (its file name, line and column).
std::string locationOf(const CallSite& site) {
  const auto codeBase = reinterpret_cast<std::uintptr_t>(&runProgram);
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](std::string_view bytes) {
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 16777619u;
  };
  std::string_view file = site.file_name();
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  mix(file);
  mix(std::to_string(site.line()) + ":" + std::to_string(site.column()));
  return hex4(static_cast<unsigned>(codeBase >> 4)) + ":" +
         hex4(static_cast<unsigned>(hash ^ (hash >> 16)));
}

class Frame {
 public:
  Frame(TextConsole& console, KeySource& keys, bool keyboardAndScreen)
      : console_(console), keys_(keys), keyboardAndScreen_(keyboardAndScreen) {}

  // Report text goes where standard output goes, from the cursor, in the
  // colours already on the screen, as the system's own output would.
  void writeOutput(std::string_view text) {
    if (ByteSink* output = console_.redirectedOutput()) {
      try {
        output->write(text);
      } catch (const ProgramStop&) {
        // The output has gone while reporting: nothing more can be told.
      }
      return;
    }
    Screen& screen = console_.screen();
    for (char byte : text) {
      int row = screen.cursorRow();
      int column = screen.cursorColumn();
      if (byte == '\r') {
        screen.placeCursor(row, 1);
      } else if (byte == '\n') {
        newRow(row);
        screen.placeCursor(row, std::min(column, kScreenColumns));
      } else {
        if (column > kScreenColumns) {
          newRow(row);
          column = 1;
        }
        Cell cell = screen.cell(row, column);
        cell.character = static_cast<std::uint8_t>(byte);
        screen.setCell(row, column, cell);
        screen.placeCursor(row, column + 1);
      }
    }
  }

  void report(const ProgramStop& stop) {
    writeOutput("\r\n");
    writeOutput(errorMessage(stop.errorNumber()));
    writeOutput(" in ");
    writeOutput("module ");
    writeOutput(kModuleName);
    writeOutput(" at address ");
    writeOutput(locationOf(stop.site()));
    writeOutput("\r\n");
  }

  void breakStop() {
    keys_.discardTypedAhead();
    writeOutput("*Break*");
  }

  // Closes every open file; a file that fails to close is reported and the
  // closing goes on. Returns the error number of the last such failure.
  int closeAll() {
    int failure = 0;
    while (anyOpenFile()) {
      try {
        closeFirstOpenFile(CallSite::current());
      } catch (const ProgramStop& stop) {
        report(stop);
        failure = stop.errorNumber();
      }
    }
    return failure;
  }

  void keyWait() {
    if (!keyboardAndScreen_) return;
    writeOutput("\r\n");
    writeOutput("Hit any key to return to system");
    console_.present();
    Clock& clock = console_.clock();
    clock.sleepUntil(clock.now() + std::chrono::milliseconds(100));
    keys_.discardTypedAhead();
    keys_.nextKey(std::nullopt);
    writeOutput("\r\n");
  }

 private:
  void newRow(int& row) {
    if (row < kScreenRows) {
      ++row;
      return;
    }
    // The system's output scrolls all 25 rows, in grey on black.
    Screen& screen = console_.screen();
    screen.scrollUp(kScreenRows);
    for (int c = 1; c <= kScreenColumns; ++c) screen.setCell(kScreenRows, c, Cell{});
  }

  TextConsole& console_;
  KeySource& keys_;
  bool keyboardAndScreen_;
};

[[noreturn]] void onTerminate() {
  runUndoSteps();
  std::abort();
}

void startupFailure(std::string_view message, std::string_view detail) {
  writeAll(STDOUT_FILENO, "\r\n");
  writeAll(STDOUT_FILENO, message);
  writeAll(STDOUT_FILENO, "\r\n");
  writeAll(STDOUT_FILENO, detail);
  writeAll(STDOUT_FILENO, "\r\n");
}

bool trueColourTerminal() {
  const char* colourTerm = std::getenv("COLORTERM");
  const std::string_view value = colourTerm ? colourTerm : "";
  return value == "truecolor" || value == "24bit";
}

}  // namespace

int runProgram(ProgramBody body) {
  const bool inputIsTerminal = isTerminal(STDIN_FILENO);
  const bool outputIsTerminal = isTerminal(STDOUT_FILENO);

  const std::unique_ptr<Terminal> terminal = Terminal::openDisplay();
  if (terminal) {
    if (const auto why = whyTerminalCannotShowTheScreen(terminal->fd())) {
      startupFailure("Error during runtime initialization", *why);
      return kStartupFailureStatus;
    }
    const auto size = terminal->windowSize();
    if (size && (size->rows < kScreenRows || size->columns < kScreenColumns)) {
      startupFailure("Error during runtime initialization",
                     "logbook-convert needs a terminal of at least 80 columns and 25 rows.");
      return kStartupFailureStatus;
    }
  }

  std::set_terminate(onTerminate);
  installSignalHandlers();
  std::unique_ptr<TerminalDisplay> display;
  if (terminal) {
    enterRawMode(terminal->fd(), emergencyBytes());
    display = std::make_unique<TerminalDisplay>(*terminal, trueColourTerminal());
  }
  // Once per terminal: the keyboard's is usually the screen's.
  if (inputIsTerminal) enterRawMode(STDIN_FILENO, emergencyBytes());
  std::string keysTypedBefore = inputIsTerminal ? takeKeysTypedBefore(STDIN_FILENO) : "";
  TerminalAnswers answers;
  if (terminal) {
    answers = askTerminal(*terminal, kAnswerLimit);
    display->setCursorShapeToRestore(answers.cursorShape);
    setEmergencyBytes(emergencyBytes(answers.cursorShape));
    if (inputIsTerminal) keysTypedBefore += answers.typedKeys;
  }

  // A wait cut short by a resize or a resume shows the screen again.
  TextConsole* shown = nullptr;
  const RepaintHook repaint = [&shown, &display] {
    // The display takes the signals itself; a second look here would drop a
    // resize that came while it was drawing.
    if (shown && display) {
      shown->present();
    } else {
      handlePendingSignals();  // taken, with no display to show them
    }
  };
  std::unique_ptr<KeySource> keys;
  if (inputIsTerminal) {
    auto terminalKeys = std::make_unique<TerminalKeySource>(STDIN_FILENO, repaint);
    terminalKeys->typedAhead(keysTypedBefore);
    keys = std::move(terminalKeys);
  } else {
    keys = std::make_unique<RedirectedKeySource>(STDIN_FILENO, repaint);
  }
  FdByteSink standardOutput(STDOUT_FILENO);

  ConsolePorts ports;
  ports.display = display.get();
  ports.redirectedOutput = outputIsTerminal ? nullptr : &standardOutput;
  ports.keys = keys.get();
  ports.speaker = &machineSpeaker();
  TextConsole console(ports);
  shown = &console;
  if (answers.cursorRow && answers.cursorColumn) {
    console.screen().takeTerminalAsFound(*answers.cursorRow, *answers.cursorColumn);
  }
  if (display) {
    // Runs before the keyboard mode is put back: the last frame, the cursor.
    registerUndo([&display, &console] {
      if (endingBySignal()) {
        display->leave(console.screen());
      } else {
        display->release(console.screen());
      }
    });
    setStopHook([&display, &console] { display->leave(console.screen()); });
    registerUndo([] { setStopHook(nullptr); });
    setTransferHook([&console] { console.presentIfStale(); });
    registerUndo([] { setTransferHook(nullptr); });
  }
  Frame frame(console, *keys, inputIsTerminal && outputIsTerminal);

  int status = 0;
  try {
    body(console);
  } catch (const ProgramStop& stop) {
    switch (stop.kind()) {
      case ProgramStop::Kind::kFailure:
        frame.report(stop);
        status = stop.errorNumber();
        break;
      case ProgramStop::Kind::kBreak:
        frame.breakStop();
        status = kBreakStatus;
        break;
      case ProgramStop::Kind::kNormalEnd:
        break;
    }
  } catch (const std::bad_alloc&) {
    const ProgramStop stop(ProgramStop::Kind::kFailure, kOutOfMemory, CallSite::current());
    frame.report(stop);
    status = kOutOfMemory;
  }

  // The end sequence.
  if (const int closeFailure = frame.closeAll(); closeFailure != 0 && status == 0) {
    status = closeFailure;
  }
  console.stopTone();
  if (status != 0) frame.keyWait();
  console.releaseConsole();
  runUndoSteps();
  return status;
}

}  // namespace lbc
