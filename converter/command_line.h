// The command line: the converter itself reads none, but answers --help and
// --version like any Unix tool. Pure: the caller prints the answer and exits.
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

// Nothing for an empty command line (the converter runs); otherwise what to
// print and the status to end with, before the terminal or any file is used.
std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments);

}  // namespace lbc
