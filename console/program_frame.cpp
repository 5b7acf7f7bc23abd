#include "console/program_frame.h"

namespace lbc {

int runProgram(ProgramBody body) {
  TextConsole console(ConsolePorts{});
  try {
    body(console);
  } catch (const ProgramStop& stop) {
    return stop.errorNumber();
  }
  return 0;
}

}  // namespace lbc
