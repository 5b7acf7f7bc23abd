// Fuzz target of parseNumber: any bytes as the text. Invariants: it fails
// only with "Overflow" or "Type mismatch"; a value is finite; blanks before
// the text change nothing (the 255 characters read are counted from the
// first other one); and a minus before a number that starts with a digit or a
// point gives the same magnitude with the other sign.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/number_text.h"
#include "fuzz_support.h"

namespace {

using lbc::fuzzing::require;

constexpr std::size_t kMostCharactersRead = 255;

struct Outcome {
  double value = 0;
  int error = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome parse(std::string_view text) {
  try {
    const double value = lbc::parseNumber(text);
    require(std::isfinite(value), "a value is finite");
    return {value, 0};
  } catch (const lbc::ProgramStop& stop) {
    require(stop.errorNumber() == lbc::kOverflow || stop.errorNumber() == lbc::kTypeMismatch,
            "parseNumber fails only with Overflow or Type mismatch");
    return {0, stop.errorNumber()};
  }
}

bool startsWithDigitOrPoint(std::string_view text) {
  return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text = lbc::fuzzing::bytesOf(bytes, size);
  const Outcome plain = parse(text);

  require(parse(" \t\n  " + std::string(text)) == plain, "leading blanks change nothing");

  // The minus takes one of the characters read, so the text must fit beside it.
  if (startsWithDigitOrPoint(text) && text.size() < kMostCharactersRead) {
    const Outcome negated = parse("-" + std::string(text));
    if (plain.error == 0 && negated.error == 0) {
      require(negated.value == -plain.value, "a minus changes only the sign");
    }
  }
  return 0;
}
