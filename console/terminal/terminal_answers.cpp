// The terminal's answers at the start: CPR (CSI row ; column R), DECRPSS for
// the cursor shape (DCS 1 $ r Ps SP q ST, or DCS 0 $ r ST when it does not
// know), DECRPSS for SGR (DCS 1 $ r Ps ... m ST, its colours with ";" or ":"
// between their parts), the cursor colour (OSC 12 ; spec, ended by ST or, as
// st ends it, BEL), XTVERSION (DCS > | text ST) and DA1 (CSI ? ... c).
#include "console/terminal/terminal_answers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace lbc {
namespace {

constexpr std::string_view kCursorColourAnswer = "\x1b]12;";
// A colour name is short; anything longer, or with controls in it, is no answer.
constexpr std::size_t kLongestColourName = 64;

// The end of the OSC answer at `bytes` (ESC ] included) and the length of
// its terminator; nullopt when cut off or not a colour name.
std::optional<std::pair<std::size_t, std::size_t>> oscEnd(std::string_view bytes) {
  for (std::size_t i = 2; i < bytes.size() && i < kLongestColourName; ++i) {
    if (bytes[i] == '\a') return std::pair{i, std::size_t{1}};
    if (bytes[i] == '\x1b') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\\') return std::pair{i, std::size_t{2}};
      return std::nullopt;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int> numberOf(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The length of the CSI sequence at `bytes` (ESC [ included); 0 when cut off.
std::size_t csiLength(std::string_view bytes) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x40 && byte <= 0x7E) return i + 1;
    if (byte < 0x20 || byte > 0x3F) return 0;
  }
  return 0;
}

// Takes a CSI answer; false when the sequence is a key, not an answer.
bool takeCsiAnswer(std::string_view sequence, TerminalAnswers& answers) {
  const char final = sequence.back();
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  if (final == 'c' && body.starts_with('?')) {
    answers.deviceAttributes = true;
    return true;
  }
  if (final == 'R' && !answers.cursorRow) {
    const auto separator = body.find(';');
    if (separator == std::string_view::npos) return false;
    const auto row = numberOf(body.substr(0, separator));
    const auto column = numberOf(body.substr(separator + 1));
    if (!row || !column) return false;
    answers.cursorRow = *row;
    answers.cursorColumn = *column;
    return true;
  }
  return false;
}

// Whether an SGR report holds the probe's colour, 38;2;1;2;3 (or 38:2::1:2:3,
// with the empty colour space of ITU T.416).
bool holdsProbeColour(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= parameters.size(); ++i) {
    if (i == parameters.size() || parameters[i] == ';' || parameters[i] == ':') {
      if (const auto number = numberOf(parameters.substr(start, i - start))) {
        numbers.push_back(*number);
      }
      start = i + 1;
    }
  }
  static constexpr std::array kProbe = {38, 2, 1, 2, 3};
  return std::search(numbers.begin(), numbers.end(), kProbe.begin(), kProbe.end()) != numbers.end();
}

}  // namespace

TerminalAnswers parseTerminalAnswers(std::string_view bytes) {
  TerminalAnswers answers;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    if (rest.starts_with("\x1b[")) {
      const std::size_t length = csiLength(rest);
      if (length > 0 && takeCsiAnswer(rest.substr(0, length), answers)) {
        i += length;
        continue;
      }
    } else if (rest.starts_with(kCursorColourAnswer)) {
      if (const auto end = oscEnd(rest)) {
        const std::string_view name =
            rest.substr(kCursorColourAnswer.size(), end->first - kCursorColourAnswer.size());
        if (!name.empty() && name != "?") answers.cursorColour = std::string(name);
        i += end->first + end->second;
        continue;
      }
    } else if (rest.starts_with("\x1bP")) {
      const std::size_t end = rest.find("\x1b\\");
      if (end != std::string_view::npos) {
        const std::string_view body = rest.substr(2, end - 2);
        if (body.starts_with("1$r") && body.ends_with(" q")) {
          answers.cursorShape = numberOf(body.substr(3, body.size() - 5));
        } else if (body.starts_with("1$r") && body.ends_with("m")) {
          answers.directColour = holdsProbeColour(body.substr(3, body.size() - 4));
        } else if (body.starts_with(">|")) {
          answers.version = std::string(body.substr(2));
        }
        i += end + 2;
        continue;
      }
    }
    answers.typedKeys.push_back(bytes[i]);
    ++i;
  }
  return answers;
}

std::string terminalRequests(bool takesStrings) {
  std::string requests = "\x1b[6n";
  if (takesStrings) {
    requests +=
        "\x1bP$q q\x1b\\"
        "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"
        "\x1b]12;?\x1b\\"
        "\x1b[>0q";
  }
  return requests + "\x1b[c";
}

TerminalAnswers askTerminal(Terminal& terminal, bool takesStrings,
                            std::chrono::milliseconds limit) {
  terminal.write(terminalRequests(takesStrings));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const ReadStatus status = readWithTimeout(terminal.fd(), bytes, left);
    if (status == ReadStatus::kTimeout || status == ReadStatus::kEnd) break;
    if (parseTerminalAnswers(bytes).deviceAttributes) break;
  }
  return parseTerminalAnswers(bytes);
}

}  // namespace lbc
