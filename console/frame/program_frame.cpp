// The frame the converter runs in. Every way out passes through the end sequence:
// the files are closed, the tone stopped, a key awaited after a failure or a
// break, and the terminal given back as it was found. A window that would
// close with the program (a console made for it alone) is kept open after
// that, until a key, wherever the program would otherwise end without one.
#include "console/frame/program_frame.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "console/keyboard/line_editor.h"
#include "console/terminal/key_event_keys.h"
#include "console/terminal/terminal_answers.h"
#include "console/terminal/terminal_io.h"
#include "console/terminal/terminal_profile.h"
#include "core/open_files.h"
#include "platform/restore.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace lbc {
namespace {

constexpr int kBreakStatus = 130;
constexpr int kStartupFailureStatus = 1;
constexpr std::string_view kModuleName = "RAZAVIV ";
// Whether the terminal's window title was saved, to be given back after a crash too.
bool windowTitleSaved = false;
// What the terminal gets back even after a crash: colours, a fresh line, the
// keypad's mode, the cursor, its shape and, once the terminal has answered
// (nothing is drawn before), its colour; the window title.
std::string emergencyBytes(const TerminalProfile& profile,
                           const TerminalAnswers* answers = nullptr) {
  TerminalOwnState own;
  own.keypadOff = profile.keypadOff;
  own.shapes = profile.cursorShapes;
  if (answers) {
    own.shape = answers->cursorShape;
    own.cursorColour = cursorColourGiveBack(profile, *answers).value_or("");
  }
  return "\x1b[0m\r\n" + givingBack(own) +
         std::string(windowTitleSaved ? kRestoreTitleSequence : "");
}
// Why a window too small is refused, and what the pilot can do about it, in
// the words of the system's own windows.
#ifdef _WIN32
constexpr std::string_view kTooSmallDetail =
    "logbook-convert needs a console window of at least 80 columns and 25 rows. Enlarge the "
    "window (drag its edge, maximize it, or set Properties, Layout, Window Size) and start "
    "logbook-convert again.";
#else
constexpr std::string_view kTooSmallDetail =
    "logbook-convert needs a terminal of at least 80 columns and 25 rows.";
#endif
// Long enough for a terminal across a network to answer; one that answers
// the last request ends the wait at once.
constexpr std::chrono::milliseconds kAnswerLimit{300};

// The failure report and the break mark. Report text goes where standard
// output goes, from the cursor, in the colours already on the screen, as the
// system's own output would.
class ReportWriter {
 public:
  explicit ReportWriter(TextConsole& console) : console_(console) {}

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
    writeOutput(failureAddress(stop.site()));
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
};

// The end sequence, the same on every way out: every open file closed, the
// tone stopped, a key awaited after a failure or a break (when there are a
// keyboard and a screen), the console released, the undo steps run.
class EndSequence {
 public:
  EndSequence(TextConsole& console, ReportWriter& writer, KeySource& keys, bool keyboardAndScreen)
      : console_(console), writer_(writer), keys_(keys), keyboardAndScreen_(keyboardAndScreen) {}

  // Ends the run that stopped with `status`; gives the process exit status.
  int run(int status) {
    if (const int closeFailure = closeAll(); closeFailure != 0 && status == 0) {
      status = closeFailure;
    }
    console_.stopTone();
    if (status != 0) keyWait();
    console_.releaseConsole();
    runUndoSteps();
    return status;
  }

 private:
  // Closes every open file; a file that fails to close is reported and the
  // closing goes on. Returns the error number of the last such failure.
  int closeAll() {
    int failure = 0;
    while (anyOpenFile()) {
      try {
        closeFirstOpenFile(CallSite::current());
      } catch (const ProgramStop& stop) {
        writer_.report(stop);
        failure = stop.errorNumber();
      }
    }
    return failure;
  }

  void keyWait() {
    if (!keyboardAndScreen_) return;
    writer_.writeOutput("\r\n");
    writer_.writeOutput("Hit any key to return to system");
    console_.present();
    Clock& clock = console_.clock();
    clock.sleepUntil(clock.now() + std::chrono::milliseconds(100));
    keys_.discardTypedAhead();
    keys_.nextKey(std::nullopt);
    writer_.writeOutput("\r\n");
  }

  TextConsole& console_;
  ReportWriter& writer_;
  KeySource& keys_;
  bool keyboardAndScreen_;
};

[[noreturn]] void onTerminate() {
  runUndoSteps();
  std::abort();
}

// Whether standard input and output are the terminal, found once at start.
struct StandardStreams {
  bool inputIsTerminal = isTerminal(kStandardInput);
  bool outputIsTerminal = isTerminal(kStandardOutput);
};

// After everything else, once the console is given back: where the window
// would close with the program and no key was awaited, its last screen
// stays until a key, with a line that says so below what is shown.
void keepWindowOpen(const StandardStreams& streams) {
  if (!streams.inputIsTerminal || !streams.outputIsTerminal || !windowClosesAtExit()) return;
  writeAll(kStandardOutput, "\r\n");
  writeAll(kStandardOutput, "Press any key to close this window");
  waitForOneKey();
  writeAll(kStandardOutput, "\r\n");
}

int startupFailure(const StandardStreams& streams, std::string_view message,
                   std::string_view detail) {
  writeAll(kStandardOutput, "\r\n");
  writeAll(kStandardOutput, message);
  writeAll(kStandardOutput, "\r\n");
  writeAll(kStandardOutput, detail);
  writeAll(kStandardOutput, "\r\n");
  keepWindowOpen(streams);
  return kStartupFailureStatus;
}

std::string_view environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What the terminal's entry, TERM and COLORTERM tell of it.
TerminalProfile profileOfTerminal(const Terminal* terminal) {
  if (!terminal) return {};
  return profileOf(
      readTerminfoEntry(terminal->fd(), profileStringCapabilities(), profilePresentCapabilities()),
      environmentValue("TERM"), environmentValue("COLORTERM"));
}

// Direct colour where the terminal showed at the start that it keeps one.
ColourTier colourTierOf(const TerminalProfile& profile, const TerminalAnswers& answers) {
  return answers.directColour ? ColourTier::kDirect : profile.colours;
}

// What the terminal can show of the PC character set: every glyph under a
// UTF-8 locale, else ASCII, with box drawing where its entry has line drawing.
GlyphSet glyphSetOf(const Terminal& terminal) {
  if (localeTakesUtf8()) return GlyphSet::kUtf8;
  return terminalHasLineDrawing(terminal.fd()) ? GlyphSet::kDecLineDrawing : GlyphSet::kAscii;
}

// A terminal too small for the screen is refused before anything is changed.
bool terminalTooSmall(const Terminal* terminal) {
  if (!terminal) return false;
  const auto size = terminal->windowSize();
  return size && (size->rows < kScreenRows || size->columns < kScreenColumns);
}

// A crash or a stray exception still puts the terminal back.
void installCrashRestore() {
  std::set_terminate(onTerminate);
  installSignalHandlers();
}

// Raw mode on the display terminal and on standard input, once per
// terminal however it is reached; each registers its undo. Keys typed before
// the start are kept for the first reads.
std::string enterRawModes(const Terminal* terminal, const StandardStreams& streams,
                          const TerminalProfile& profile) {
  if (terminal) enterRawMode(terminal->fd(), emergencyBytes(profile));
  if (streams.inputIsTerminal) enterRawMode(kStandardInput, emergencyBytes(profile));
  return streams.inputIsTerminal ? takeKeysTypedBefore(kStandardInput) : "";
}

// What the terminal tells of itself at start: where its cursor stands and
// its cursor's shape, to be put back at the end (and after a crash).
TerminalAnswers askTheTerminal(Terminal* terminal, const TerminalProfile& profile) {
  if (!terminal) return {};
  if (const auto place = terminal->cursorPlace()) {
    // It tells without being asked, and keeps its cursor's shape itself.
    TerminalAnswers answers;
    answers.cursorRow = place->row;
    answers.cursorColumn = place->column;
    return answers;
  }
  return askTerminal(*terminal, profile.takesStrings, kAnswerLimit);
}

// Cells on a console that does not act on VT sequences; else the sequences.
std::shared_ptr<TerminalDisplay> makeDisplay(Terminal& terminal, const TerminalProfile& profile,
                                             const TerminalAnswers& answers) {
  if (terminal.takesCells()) return std::make_shared<CellDisplay>(terminal);
  auto display =
      std::make_shared<VtDisplay>(terminal, profile, colourTierOf(profile, answers),
                                  cursorColourGiveBack(profile, answers), glyphSetOf(terminal));
  display->setCursorShapeToRestore(answers.cursorShape);
  return display;
}

// The console on the real ports: the terminal display, the keys of the
// terminal or of a redirected input, standard output when redirected.
class ProgramConsole {
 public:
  ProgramConsole(Terminal* terminal, const StandardStreams& streams, const TerminalProfile& profile,
                 const TerminalAnswers& answers, const std::string& keysTypedBefore,
                 std::shared_ptr<WindowTitle> title)
      : keys_(makeKeySource(streams.inputIsTerminal, keysTypedBefore + answers.typedKeys,
                            profile.keys)),
        keyboard_(keys_.get()),
        standardOutput_(kStandardOutput) {
    if (terminal) {
      display_ = makeDisplay(*terminal, profile, answers);
      display_->setWindowTitle(std::move(title));
    }
    ConsolePorts ports;
    ports.display = display_.get();
    ports.redirectedOutput = streams.outputIsTerminal ? nullptr : &standardOutput_;
    ports.keyboard = &keyboard_;
    ports.speaker = &machineSpeaker();
    console_ = std::make_shared<TextConsole>(ports);
    if (answers.cursorRow && answers.cursorColumn) {
      console_->screen().takeTerminalAsFound(*answers.cursorRow, *answers.cursorColumn);
    }
    if (display_) {
      // Runs before the keyboard mode is put back: the last frame, the cursor;
      // after a termination signal, a fresh line below the form instead.
      // The steps share the display and the console, so both outlive them.
      registerUndo([display = display_, console = console_] {
        if (endingBySignal()) {
          display->leave(console->screen());
        } else {
          display->release(console->screen());
        }
      });
      setStopHook([display = display_, console = console_] { display->leave(console->screen()); });
      registerUndo([] { setStopHook(nullptr); });
    }
  }
  ProgramConsole(const ProgramConsole&) = delete;
  ProgramConsole& operator=(const ProgramConsole&) = delete;

  TextConsole& console() { return *console_; }
  KeySource& keys() { return *keys_; }

 private:
  std::unique_ptr<KeySource> makeKeySource(bool inputIsTerminal, const std::string& typedBefore,
                                           const std::vector<ExtraKeySequence>& terminalKeys) {
    // A wait cut short by a resize or a resume shows the screen again. The
    // display takes the signals itself; a second look here would drop a
    // resize that came while it was drawing.
    RepaintHook repaint = [this] {
      if (console_ && display_) {
        console_->present();
      } else {
        handlePendingSignals();  // taken, with no display to show them
      }
    };
    if (inputIsTerminal && givesKeyEvents(kStandardInput)) {
      return std::make_unique<KeyEventSource>(kStandardInput, repaint);
    }
    if (inputIsTerminal) {
      auto keys =
          std::make_unique<TerminalKeySource>(kStandardInput, repaint, systemClock(), terminalKeys);
      keys->typedAhead(typedBefore);
      return keys;
    }
    return std::make_unique<RedirectedKeySource>(kStandardInput, repaint);
  }

  std::shared_ptr<TerminalDisplay> display_;
  std::unique_ptr<KeySource> keys_;
  LineEditingKeyboard keyboard_;
  FdByteSink standardOutput_;
  std::shared_ptr<TextConsole> console_;
};

// Runs the body; a stop of any kind ends up here and gives the status.
int runBody(ProgramBody body, ProgramConsole& program, ReportWriter& writer) {
  try {
    body(program.console());
  } catch (const ProgramStop& stop) {
    switch (stop.kind()) {
      case ProgramStop::Kind::kFailure:
        writer.report(stop);
        return stop.errorNumber();
      case ProgramStop::Kind::kBreak:
        program.keys().discardTypedAhead();
        writer.writeOutput("*Break*");
        return kBreakStatus;
      case ProgramStop::Kind::kNormalEnd:
        return 0;
    }
  } catch (const std::bad_alloc&) {
    writer.report(ProgramStop(ProgramStop::Kind::kFailure, kOutOfMemory, CallSite::current()));
    return kOutOfMemory;
  }
  return 0;
}

// The check's plain report in the system's own line ends, in a file as on
// the screen: CR LF on Windows, where a text file's lines end so.
class TextLinesSink final : public ByteSink {
 public:
  explicit TextLinesSink(ByteSink& to) : to_(to) {}
  void write(std::string_view bytes) override {
#ifdef _WIN32
    std::string lines;
    for (const char byte : bytes) {
      if (byte == '\n' && !lastWasCarriageReturn_) lines += '\r';
      lines += byte;
      lastWasCarriageReturn_ = byte == '\r';
    }
    to_.write(lines);
#else
    to_.write(bytes);
#endif
  }

 private:
  ByteSink& to_;
  [[maybe_unused]] bool lastWasCarriageReturn_ = false;
};

}  // namespace

std::optional<int> settleStandardStreams() {
  const ClosedStandardStreams closed = openClosedStandardStreams();
  if (!closed.output) return std::nullopt;
  writeAll(kStandardError,
           "logbook-convert: standard output is closed, so nothing could be reported; "
           "nothing was done\n");
  return kClosedOutputStatus;
}

int runCheckProgram(const CheckBody& body) {
  FdByteSink output(kStandardOutput);
  TextLinesSink report(output);
  int status = kStartupFailureStatus;
  // What the report cannot write (its reader has gone) ends it.
  if (failureOf([&] { status = body(report); }) != 0) status = kStartupFailureStatus;
  failureOf([] {
    while (anyOpenFile()) closeFirstOpenFile(CallSite::current());
  });
  return status;
}

int runProgram(ProgramBody body) {
  const StandardStreams streams;
  const std::unique_ptr<Terminal> terminal = Terminal::openDisplay();
  if (terminal) {
    if (const auto why = whyTerminalCannotShowTheScreen(terminal->fd())) {
      return startupFailure(streams, "Error during runtime initialization", *why);
    }
  }
  if (terminalTooSmall(terminal.get())) {
    return startupFailure(streams, "Error during runtime initialization", kTooSmallDetail);
  }
  const TerminalProfile profile = profileOfTerminal(terminal.get());
  installCrashRestore();
  const std::string keysTypedBefore = enterRawModes(terminal.get(), streams, profile);
  const TerminalAnswers answers = askTheTerminal(terminal.get(), profile);
  std::shared_ptr<WindowTitle> title =
      terminal ? WindowTitle::start(*terminal, answers.version) : nullptr;
  windowTitleSaved = title != nullptr;
  if (terminal) setEmergencyBytes(emergencyBytes(profile, &answers));
  ProgramConsole program(terminal.get(), streams, profile, answers, keysTypedBefore,
                         std::move(title));
  ReportWriter writer(program.console());
  const int status = runBody(body, program, writer);
  EndSequence end(program.console(), writer, program.keys(),
                  streams.inputIsTerminal && streams.outputIsTerminal);
  const int endStatus = end.run(status);
  // A failure or a break has had its key wait in the end sequence.
  if (endStatus == 0) keepWindowOpen(streams);
  return endStatus;
}

}  // namespace lbc
