// The program frame: start-up checks, the run, the failure report and the
// end sequence on every way out.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "console/screen/display.h"
#include "console/screen/text_console.h"

namespace lbc {

using ProgramBody = void (*)(TextConsole& console);

// The first step of every run: the standard streams that were closed get
// the null device, so no file the program opens takes their place. Gives
// the exit status when the program cannot run at all: with standard output
// closed no report could be read, which standard error says.
std::optional<int> settleStandardStreams();

// The exit status of a run whose standard output was closed.
inline constexpr int kClosedOutputStatus = 3;

// Runs `body` inside the frame and returns the process exit status.
int runProgram(ProgramBody body);

using CheckBody = std::function<int(ByteSink& report)>;

// Runs the read-only check: no terminal is opened or put in another mode,
// the report goes to standard output as plain lines, every file opened is
// closed at the end. Returns `body`'s exit status, 1 when the report itself
// cannot be written.
int runCheckProgram(const CheckBody& body);

}  // namespace lbc
