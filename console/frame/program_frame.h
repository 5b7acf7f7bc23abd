// The program frame: start-up checks, the run, the failure report and the
// end sequence on every way out.
#pragma once

#include "console/screen/text_console.h"

namespace lbc {

using ProgramBody = void (*)(TextConsole& console);

// Runs `body` inside the frame and returns the process exit status.
int runProgram(ProgramBody body);

}  // namespace lbc
