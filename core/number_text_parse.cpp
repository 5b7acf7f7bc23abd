// parseNumber: the value of the number at the start of a text, in the decimal
// form (blanks inside passed over, 18 significant digits, E or D exponent) or
// the prefixed form (&H, &O, &), with its "%" and "&" type marks.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "core/number_text.h"

namespace lbc {
namespace {

constexpr std::size_t kMostCharactersRead = 255;
constexpr std::size_t kSignificantDigits = 18;
constexpr int kLargestExponent = 32767;

class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  // The character under the reader; the end of the text reads as a zero byte,
  // which ends a number just as a real one does.
  char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  void advance() { ++position_; }

  // Blanks inside a number count as absent.
  void passOverBlanks() {
    while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
  }

  // Reads a "+" or "-" if one stands here; true for "-".
  bool readSign() {
    const char c = peek();
    if (c != '+' && c != '-') return false;
    advance();
    return c == '-';
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  std::string_view text_;
  std::size_t position_ = 0;
};

struct ReadNumber {
  double value = 0;
  bool digitsAlone = false;  // sign and digits only: a type mark may follow
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The significant digits times ten to the `exponent`, rounded once to the
// nearest double.
// Zero in `failure` while the number reads; the error number once it cannot.
double scaleDigits(const std::string& digits, int exponent, int& failure) {
  const std::string text = digits + 'e' + std::to_string(exponent);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range either way: too large fails, too small is zero.
    const int leadingPower = static_cast<int>(digits.size()) + exponent - 1;
    if (leadingPower > 0) failure = kOverflow;
    return 0;
  }
  return value;
}

ReadNumber readDecimal(NumberReader& reader, int& failure) {
  reader.passOverBlanks();
  const bool negative = reader.readSign();

  std::string significant;
  int scale = 0;  // power of ten by which the significant digits fall short
  bool anyDigit = false;
  bool point = false;
  for (;;) {
    reader.passOverBlanks();
    const char c = reader.peek();
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c)) {
      anyDigit = true;
      if (significant.empty() && c == '0') {
        if (point) --scale;  // a leading zero only places the point
      } else if (significant.size() < kSignificantDigits) {
        significant.push_back(c);
        if (point) --scale;
      } else if (!point) {
        ++scale;  // digits past the 18th only scale a whole number
      }
    } else {
      break;
    }
    reader.advance();
  }

  bool exponentSeen = false;
  int exponent = 0;
  const char letter = toUpper(reader.peek());
  if (letter == 'E' || letter == 'D') {
    exponentSeen = true;
    reader.advance();
    reader.passOverBlanks();
    const bool exponentNegative = reader.readSign();
    for (;;) {
      reader.passOverBlanks();
      const char c = reader.peek();
      if (!isDigit(c)) break;
      exponent = std::min(exponent * 10 + (c - '0'), kLargestExponent);
      reader.advance();
    }
    if (exponentNegative) exponent = -exponent;
  }

  ReadNumber number;
  number.digitsAlone = anyDigit && !point && !exponentSeen;
  if (significant.empty()) return number;  // plus zero, whatever the sign
  const double magnitude = scaleDigits(significant, scale + exponent, failure);
  number.value = negative ? -magnitude : magnitude;
  return number;
}

int digitValue(char c, int base) {
  int value = base;
  if (isDigit(c)) {
    value = c - '0';
  } else if (toUpper(c) >= 'A' && toUpper(c) <= 'F') {
    value = toUpper(c) - 'A' + 10;
  }
  return value < base ? value : -1;
}

// After the "&": H for hexadecimal, O or nothing for octal; no blanks inside.
ReadNumber readPrefixed(NumberReader& reader) {
  int base = 8;
  const char letter = toUpper(reader.peek());
  if (letter == 'H' || letter == 'O') {
    base = letter == 'H' ? 16 : 8;
    reader.advance();
  }
  const bool negative = reader.readSign();

  constexpr std::uint64_t kLargestPattern = 0xFFFF'FFFF;
  std::uint64_t pattern = 0;
  bool anyDigit = false;
  for (;;) {
    const int digit = digitValue(reader.peek(), base);
    if (digit < 0) break;
    const std::uint64_t next = pattern * static_cast<std::uint64_t>(base) + digit;
    if (next > kLargestPattern) break;  // this digit would carry past 32 bits
    pattern = next;
    anyDigit = true;
    reader.advance();
  }

  // A pattern that fits in 16 bits is a 16-bit integer: &HFFFF is -1.
  const double value = (pattern >> 16) == 0
                           ? static_cast<double>(static_cast<std::int16_t>(pattern))
                           : static_cast<double>(static_cast<std::int32_t>(pattern));
  return ReadNumber{negative ? -value : value, anyDigit};
}

// A "%" or "&" right after the number asks for a whole number of that size
// written as digits; "#" and "!" are allowed and change nothing.
// False when the mark does not admit the number.
bool admitsTypeMark(NumberReader& reader, const ReadNumber& number) {
  reader.passOverBlanks();
  const char mark = reader.peek();
  double lowest = 0;
  double highest = 0;
  if (mark == '%') {
    lowest = std::numeric_limits<std::int16_t>::min();
    highest = std::numeric_limits<std::int16_t>::max();
  } else if (mark == '&') {
    lowest = std::numeric_limits<std::int32_t>::min();
    highest = std::numeric_limits<std::int32_t>::max();
  } else {
    return true;
  }
  return number.digitsAlone && number.value >= lowest && number.value <= highest;
}

}  // namespace

NumberReading readNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  NumberReader reader(text.substr(start, kMostCharactersRead));
  int failure = 0;
  ReadNumber number;
  if (reader.peek() == '&') {
    reader.advance();
    number = readPrefixed(reader);
  } else {
    number = readDecimal(reader, failure);
  }
  if (failure != 0) return {0, failure};
  if (!admitsTypeMark(reader, number)) return {0, kTypeMismatch};
  return {number.value, 0};
}

double parseNumber(std::string_view text, CallSite site) {
  const NumberReading reading = readNumber(text);
  if (reading.failure != 0) raiseFatalError(reading.failure, site);
  return reading.value;
}

}  // namespace lbc
