// The command line: the converter itself reads none, but answers --help and
// --version like any Unix tool, and --check runs the read-only check instead
// of the conversion. Pure: the caller prints the answer and exits.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace lbc {

struct CommandLineAnswer {
  bool toStandardError = false;
  std::string text;
  int exitStatus = 0;
};

// What the command line asks the program to run.
enum class ProgramMode { kConvert, kCheck };

// The check's request: the capacity to judge, as it would be typed at the
// prompt; none for the default.
struct CheckRequest {
  std::optional<std::string> capacity;
};

// Nothing for an empty command line or for --check (the program runs in the
// mode modeOf gives); otherwise what to print and the status to end with,
// before the terminal or any file is used.
std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments);
// The mode of a command line that answerCommandLine leaves to the program.
ProgramMode modeOf(std::span<const char* const> arguments);
// The check's request of such a command line: `--check` or `-c`, with
// `--capacity N` (or `--capacity=N`), or with N right after `-c`.
std::optional<CheckRequest> checkRequestOf(std::span<const char* const> arguments);

}  // namespace lbc
