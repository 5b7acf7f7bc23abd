// Number text: the decimal expansion, the free format, the pictures, and the
// roundings of reals to singles and whole numbers. parseNumber lives in
// number_text_parse.cpp.
#include "core/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace lbc {
namespace {

// True when the exact value of the finite, non-zero |value| has exactly 17
// significant digits: its 17th digit is then a 5 with nothing after it, the
// one case where rounding half up differs from rounding to nearest even.
bool isSeventeenDigitHalf(double value) {
  int binaryExponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int power = binaryExponent - 53;  // |value| = significand x 2^power
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++power;
  }
  // A whole number below 2^53 has at most 16 digits, and a larger one ends in
  // enough zeros in binary that it cannot end in a 5.
  if (power >= 0) return false;
  // |value| = significand x 5^-power / 10^-power; its digits are those of the
  // odd product significand x 5^-power.
  constexpr std::uint64_t kTenTo16 = 10'000'000'000'000'000ULL;
  constexpr std::uint64_t kTenTo17 = 10 * kTenTo16;
  std::uint64_t product = significand;
  for (int i = 0; i < -power; ++i) {
    product *= 5;
    if (product >= kTenTo17) return false;
  }
  return product >= kTenTo16;
}

// Digits and exponent from to_chars' scientific text "d.ddde+XX" or "de+XX".
DecimalDigits fromScientific(bool negative, const char* first, const char* last) {
  DecimalDigits number;
  number.negative = negative;
  const char* letter = std::find(first, last, 'e');
  for (const char* c = first; c != letter; ++c) {
    if (*c != '.') number.digits.push_back(*c);
  }
  int scientificExponent = 0;
  const char* exponentText = letter + 1;
  if (*exponentText == '+') ++exponentText;
  std::from_chars(exponentText, last, scientificExponent);
  number.exponent = scientificExponent - static_cast<int>(number.digits.size()) + 1;
  return number;
}

void removeTrailingZeros(DecimalDigits& number) {
  while (number.digits.size() > 1 && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
}

int wholeDigitCount(const DecimalDigits& number) {
  return static_cast<int>(number.digits.size()) + number.exponent;
}

// The exponent in two places after its sign; from 100 on the first place shows
// "%" and the hundreds are lost.
void appendExponent(Text& out, char letter, int exponent) {
  out.push_back(letter);
  out.push_back(exponent < 0 ? '-' : '+');
  const int magnitude = std::abs(exponent);
  out.push_back(magnitude >= 100 ? '%' : static_cast<char>('0' + magnitude / 10 % 10));
  out.push_back(static_cast<char>('0' + magnitude % 10));
}

// The `count` digits from `from` on, zeros where the digits run out.
void appendDigits(Text& out, const std::string& digits, int from, int count) {
  for (int i = from; i < from + count; ++i) {
    out.push_back(i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0');
  }
}

struct Picture {
  int whole = 0;     // "#" before the point
  int decimals = 0;  // "#" after the point
  bool hasPoint = false;
};

Picture readPicture(std::string_view text, CallSite site) {
  constexpr std::size_t kMostPositions = 24;
  Picture picture;
  std::size_t i = 0;
  while (i < text.size() && text[i] == '#') ++i;
  picture.whole = static_cast<int>(i);
  if (i < text.size() && text[i] == '.') {
    picture.hasPoint = true;
    ++i;
    while (i < text.size() && text[i] == '#') ++i;
    picture.decimals = static_cast<int>(i) - picture.whole - 1;
  }
  const bool wellFormed = i == text.size() && (!picture.hasPoint || picture.decimals > 0);
  if (!wellFormed || picture.whole + picture.decimals == 0 || text.size() > kMostPositions) {
    raiseFatalError(kIllegalFunctionCall, site);
  }
  return picture;
}

Text formatUnderPicture(std::string_view pictureText, double value, char exponentLetter,
                        CallSite site) {
  const Picture picture = readPicture(pictureText, site);
  DecimalDigits number = expandDecimal(value, site);
  const int sign = number.negative ? 1 : 0;

  const int kept = wholeDigitCount(number) + picture.decimals;
  // Below half a unit of the last decimal place the value stays as it is and
  // shows as zero, since its digits all lie beyond the decimal places.
  if (kept >= 0) roundDigits(number, kept);
  const int wholeDigits = std::max(wholeDigitCount(number), 0);
  const int shortfall = wholeDigits + sign - picture.whole;

  Text out;
  if (shortfall > 4) {
    int shownWhole = std::max(picture.whole - 1, 0);  // one place is the sign's
    if (shownWhole + picture.decimals == 0) shownWhole = 1;
    roundDigits(number, shownWhole + picture.decimals);
    out.push_back('%');
    out.append(std::max(picture.whole - shownWhole - sign, 0), ' ');
    if (number.negative) out.push_back('-');
    appendDigits(out, number.digits, 0, shownWhole);
    if (picture.hasPoint) {
      out.push_back('.');
      appendDigits(out, number.digits, shownWhole, picture.decimals);
    }
    appendExponent(out, exponentLetter, wholeDigitCount(number) - shownWhole);
    return out;
  }

  int blanks = shortfall <= 0 ? -shortfall : 0;
  const bool zeroBeforePoint = wholeDigits == 0 && blanks > 0;
  if (zeroBeforePoint) --blanks;
  if (shortfall > 0) out.push_back('%');
  out.append(blanks, ' ');
  // A negative value keeps its minus even when it has rounded to zero.
  if (number.negative) out.push_back('-');
  if (zeroBeforePoint) out.push_back('0');
  appendDigits(out, number.digits, 0, wholeDigits);
  if (picture.hasPoint) {
    out.push_back('.');
    // Digit i of the string stands at decimal place i - (n + e) + 1, so the
    // places start at digit index n + e, which is negative for leading zeros.
    appendDigits(out, number.digits, wholeDigitCount(number), picture.decimals);
  }
  return out;
}

}  // namespace

DecimalDigits expandDecimal(double value, CallSite site) {
  if (!std::isfinite(value)) raiseFatalError(kOverflow, site);
  if (value == 0) return DecimalDigits{false, "0", 0};
  const bool negative = std::signbit(value);
  // to_chars is exact and rounds to nearest; only an exact half in the 17th
  // digit needs the 17 digits, which are then exact, rounded half up by hand.
  std::array<char, 40> text{};
  const bool half = isSeventeenDigitHalf(value);
  const auto written = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                     std::chars_format::scientific, half ? 16 : 15);
  DecimalDigits number = fromScientific(negative, text.data(), written.ptr);
  if (half) roundDigits(number, 16);
  removeTrailingZeros(number);
  return number;
}

void roundDigits(DecimalDigits& number, int keep) {
  std::string& digits = number.digits;
  const int count = static_cast<int>(digits.size());
  if (count <= keep) return;
  const bool up = digits[keep] >= '5';
  number.exponent += count - keep;
  digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // The carry left the first digit: all were nines and are now zeros.
      number.exponent += keep;
      digits = "1";
    }
  } else if (digits.empty()) {
    // Nothing kept and nothing carried: zero, with no whole digit.
    digits = "0";
    number.exponent = -1;
  }
  removeTrailingZeros(number);
}

Text formatFreeNumber(float value) {
  constexpr int kSignificantDigits = 7;
  DecimalDigits number = expandDecimal(value);
  roundDigits(number, kSignificantDigits);
  const int count = static_cast<int>(number.digits.size());
  const int e = number.exponent;

  Text out(1, number.negative ? '-' : ' ');
  if (std::abs(e) > kSignificantDigits || e + count > kSignificantDigits) {
    out.push_back(number.digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(number.digits, 1);
    }
    appendExponent(out, 'E', e + count - 1);
  } else if (e + count <= 0) {
    out.push_back('.');  // no zero before the point in plain output
    out.append(-(e + count), '0');
    out.append(number.digits);
  } else if (e >= 0) {
    out.append(number.digits);
    out.append(e, '0');
  } else {
    out.append(number.digits, 0, e + count);
    out.push_back('.');
    out.append(number.digits, e + count);
  }
  out.push_back(' ');
  return out;
}

Text formatPicture(std::string_view picture, float value, CallSite site) {
  return formatUnderPicture(picture, value, 'E', site);
}

Text formatPicture(std::string_view picture, double value, CallSite site) {
  return formatUnderPicture(picture, value, 'D', site);
}

float narrowToSingle(double value, CallSite site) {
  // Halfway between the largest single and 2^128: from here on, rounding to
  // nearest even gives infinity.
  constexpr double kOverflowThreshold = 0x1p128 - 0x1p103;
  if (!(std::fabs(value) < kOverflowThreshold)) raiseFatalError(kOverflow, site);
  return static_cast<float>(value);
}

namespace {

// Nearest whole number, ties to even, independent of the floating-point mode.
double roundHalfEven(double value) {
  const double below = std::floor(value);
  const double excess = value - below;  // exact
  if (excess < 0.5) return below;
  if (excess > 0.5) return below + 1;
  return std::fmod(below, 2) == 0 ? below : below + 1;
}

template <typename Int>
Int roundToInt(double value, CallSite site) {
  const double rounded = roundHalfEven(value);
  if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max())) {
    raiseFatalError(kOverflow, site);
  }
  return static_cast<Int>(rounded);
}

}  // namespace

std::int16_t roundToInt16(double value, CallSite site) {
  return roundToInt<std::int16_t>(value, site);
}

std::int32_t roundToInt32(double value, CallSite site) {
  return roundToInt<std::int32_t>(value, site);
}

std::partial_ordering compareReals(double a, double b) { return a <=> b; }

}  // namespace lbc
