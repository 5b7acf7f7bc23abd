/*
 * Settles the standard streams, then lets the arguments pick one outcome: a printed answer, a
 * check, or otherwise the conversion.
 */
#include <cstdio>
#include <span>

#include "console/frame/program_frame.h"
#include "converter/command_line.h"
#include "converter/converter.h"

int main(int argc, char** argv) {
  if (const auto status = lbc::settleStandardStreams()) return *status;
  // Drops the program name; with argc 0 both ends are argv, giving an empty span.
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argv + (argc > 0 ? argc : 0));
  if (const auto answer = lbc::answerCommandLine(arguments)) {
    std::FILE* stream = answer->toStandardError ? stderr : stdout;
    std::fwrite(answer->text.data(), 1, answer->text.size(), stream);
    // Output may fail only at the flush, which then overrides the answer's status.
    return std::fflush(stream) == 0 ? answer->exitStatus : 1;
  }
  if (const auto request = lbc::checkRequestOf(arguments)) {
    return lbc::runCheckProgram(
        [&request](lbc::ByteSink& report) { return lbc::runCheck(report, *request); });
  }
  return lbc::runProgram(lbc::runConverter);
}
