/*
 * Sorts a command line into three outcomes: start the conversion, run the check, or print a text
 * and exit. One private parser decides what counts as a check, and all three public functions go
 * through it, so they cannot disagree on which words are one. The caller has to ask
 * answerCommandLine first, because modeOf gives the conversion for a malformed line as well. No
 * state is kept between the calls; each parses the arguments afresh.
 */
#include "converter/command_line.h"

#include <string_view>

namespace lbc {
namespace {

// Kept apart from the check's own results, which are 0 and 1, so that a script can tell a mistyped
// command from a conversion that would stop.
constexpr int kUsageErrorStatus = 2;

// The usage for the system the program is built for: its way of backing up
// a folder, and where the rest is told (the manual page, or the README.txt
// that comes with the .exe).
#ifdef _WIN32
constexpr std::string_view kUsage =
    "Usage: logbook-convert [--check [--capacity N] | -h | --help | /? | --version]\n"
    "\n"
    "Converts an Ospreywing flight logbook to the Version 2.6 unlimited format,\n"
    "showing each flight on the logbook form in a console window of 80x25 or more.\n"
    "\n"
    "Run it in the folder that holds the logbook: it reads LOGBOOK.DAT, CUSTOM.LOG\n"
    "and PILOT.BLD in the current folder, replaces LOGBOOK.DAT and writes VELM.CFG.\n"
    "Back up that folder first, for example: xcopy Logbook Logbook-backup /e /i /k\n"
    "\n"
    "  -c, --check     read the three files, change nothing, and tell what a\n"
    "                  conversion would do: exit code 0 when it would succeed,\n"
    "                  1 when it would stop, with the reason\n"
    "  --capacity N, -c N\n"
    "                  with the check: judge a capacity of N flight records, as\n"
    "                  typed at the prompt, instead of the default 10000\n"
    "  -h, --help, /?  show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "The keys, the exit codes and what to do when something goes wrong: README.txt,\n"
    "which comes with logbook-convert.exe\n";
#else
constexpr std::string_view kUsage =
    "Usage: logbook-convert [--check [--capacity N] | -h | --help | --version]\n"
    "\n"
    "Converts an Ospreywing flight logbook to the Version 2.6 unlimited format,\n"
    "showing each flight on the logbook form in a terminal of 80x25 or more.\n"
    "\n"
    "Run it in the folder that holds the logbook: it reads LOGBOOK.DAT, CUSTOM.LOG\n"
    "and PILOT.BLD in the current folder, replaces LOGBOOK.DAT and writes VELM.CFG.\n"
    "Back up that folder first, for example: cp -a ~/logbook ~/logbook-backup\n"
    "\n"
    "  -c, --check  read the three files, change nothing, and tell what a\n"
    "               conversion would do: exit status 0 when it would succeed,\n"
    "               1 when it would stop, with the reason\n"
    "  --capacity N, -c N\n"
    "               with the check: judge a capacity of N flight records, as\n"
    "               typed at the prompt, instead of the default 10000\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "The keys, the exit statuses and an example session: man logbook-convert\n";
#endif

bool isCheck(std::string_view argument) { return argument == "--check" || argument == "-c"; }

constexpr std::string_view kCapacityOption = "--capacity";

// The check's words: the check itself, then at most one capacity. Nothing
// when the words are not a check's.
std::optional<CheckRequest> parseCheck(std::span<const char* const> arguments) {
  // The check's word has to come first: "--capacity 500 --check" is not a check and ends in the
  // usage error.
  if (arguments.empty() || !isCheck(arguments.front())) return std::nullopt;
  const std::string_view check = arguments.front();
  const auto rest = arguments.subspan(1);
  CheckRequest request;
  if (rest.empty()) return request;
  const std::string_view next = rest.front();
  // The joined form is one word, so nothing may follow it. "--capacity=500" gives "500", the part
  // after the equals sign.
  if (next.starts_with(std::string(kCapacityOption) + "=") && rest.size() == 1) {
    request.capacity = std::string(next.substr(kCapacityOption.size() + 1));
  } else if (next == kCapacityOption && rest.size() == 2) {
    // The separate form takes the second word whatever it holds, a leading minus included; judging
    // the number is left to the check.
    request.capacity = std::string(rest[1]);
  } else if (check == "-c" && rest.size() == 1 && !next.empty() && !next.starts_with("-")) {
    // The short form alone takes a bare value: "-c 500" is a check of 500, while "--check 500"
    // falls through and is refused.
    request.capacity = std::string(next);
  } else if (check == "-c" && rest.size() == 1 && next.size() > 1 && next.starts_with("-") &&
             (next[1] == '.' || (next[1] >= '0' && next[1] <= '9'))) {
    // A minus followed by a digit or a point counts as a number, so "-c -5" reaches the check and
    // "-c -x" does not.
    request.capacity = std::string(next);  // a negative number, which the prompt refuses
  } else {
    return std::nullopt;
  }
  // Each branch that gets here has set the capacity, so it can be dereferenced. "--capacity=" with
  // nothing after it is refused here, since an empty text must not pass for the default.
  if (request.capacity->empty()) return std::nullopt;
  return request;
}

// "/?" is how a Windows program is asked for its usage.
bool isHelp(std::string_view argument) {
#ifdef _WIN32
  if (argument == "/?") return true;
#endif
  return argument == "--help" || argument == "-h";
}

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments.front();
  // A valid check is left to the program before the other words are looked at; a malformed one
  // such as "--check 500" goes on and ends as "too many arguments".
  if (parseCheck(arguments)) return std::nullopt;
  if (arguments.size() == 1 && isHelp(first))
    return CommandLineAnswer{false, std::string(kUsage), 0};
  if (arguments.size() == 1 && first == "--version") {
    return CommandLineAnswer{false, "logbook-convert " LBC_VERSION "\n", 0};
  }
  std::string complaint = arguments.size() == 1 ? "unknown argument '" + std::string(first) + "'"
                                                : std::string("too many arguments");
  // This replaces either complaint above: without it "--capacity 500" would be told only that
  // there are too many arguments.
  if (first == kCapacityOption || std::string_view(first).starts_with("--capacity=")) {
    complaint = "--capacity goes with --check: the conversion asks for the capacity";
  }
  return CommandLineAnswer{true, "logbook-convert: " + complaint + "\n\n" + std::string(kUsage),
                           kUsageErrorStatus};
}

ProgramMode modeOf(std::span<const char* const> arguments) {
  return parseCheck(arguments) ? ProgramMode::kCheck : ProgramMode::kConvert;
}

// Empty for whatever is not a check. A check without a capacity gives a request whose own capacity
// is empty, so the two levels of optional mean different things.
std::optional<CheckRequest> checkRequestOf(std::span<const char* const> arguments) {
  return parseCheck(arguments);
}

}  // namespace lbc
