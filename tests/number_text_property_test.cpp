// Number text against an independent reference: the exact decimal value of a
// double, computed with long arithmetic on its binary significand and
// exponent, for many random singles and doubles (all magnitudes, halves,
// values next to powers of ten, values that carry into a new digit).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"

#if defined(__SANITIZE_ADDRESS__)
#define LBC_NUMBER_TEXT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LBC_NUMBER_TEXT_SANITIZED 1
#endif
#endif

namespace lbc {
namespace {

#ifdef LBC_NUMBER_TEXT_SANITIZED
constexpr int kValueCount = 50'000;
#else
constexpr int kValueCount = 1'000'000;
#endif

// --- reference: exact decimal digits by long arithmetic ------------------------

// A natural number in base 10^9, least significant limb first.
using Limbs = std::vector<std::uint32_t>;
constexpr std::uint64_t kLimbBase = 1'000'000'000;

Limbs timesSmall(const Limbs& number, std::uint64_t factor) {
  Limbs product;
  std::uint64_t carry = 0;
  for (std::uint32_t limb : number) {
    const std::uint64_t part = limb * factor + carry;
    product.push_back(static_cast<std::uint32_t>(part % kLimbBase));
    carry = part / kLimbBase;
  }
  while (carry != 0) {
    product.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
  return product;
}

// number x significand, for a significand below 2^53 (two limbs).
Limbs timesSignificand(const Limbs& number, std::uint64_t significand) {
  const std::uint64_t low = significand % kLimbBase;
  const std::uint64_t high = significand / kLimbBase;
  std::vector<std::uint64_t> sums(number.size() + 2, 0);
  for (std::size_t i = 0; i < number.size(); ++i) {
    sums[i] += number[i] * low;
    sums[i + 1] += number[i] * high;
  }
  Limbs product;
  std::uint64_t carry = 0;
  for (std::uint64_t sum : sums) {
    const std::uint64_t part = sum + carry;
    product.push_back(static_cast<std::uint32_t>(part % kLimbBase));
    carry = part / kLimbBase;
  }
  while (product.size() > 1 && product.back() == 0) product.pop_back();
  return product;
}

const std::vector<Limbs>& powersOf(std::uint64_t base, int count) {
  static std::vector<Limbs> twos;
  static std::vector<Limbs> fives;
  std::vector<Limbs>& powers = base == 2 ? twos : fives;
  if (powers.empty()) {
    powers.push_back(Limbs{1});
    for (int i = 1; i < count; ++i) powers.push_back(timesSmall(powers.back(), base));
  }
  return powers;
}

// |value| = (the decimal digits, of which `lead` holds the first 18 or all)
// x 10^exponent.
struct ExactDecimal {
  std::string lead;
  int digitCount = 0;
  int exponent = 0;
};

ExactDecimal exactDecimal(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int power = -1074;
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    power = biased - 1075;
  }
  // m x 2^-k = m x 5^k x 10^-k.
  ExactDecimal exact;
  Limbs number;
  if (power >= 0) {
    number = timesSignificand(powersOf(2, 972)[power], significand);
  } else {
    number = timesSignificand(powersOf(5, 1075)[-power], significand);
    exact.exponent = power;
  }
  exact.lead = std::to_string(number.back());
  exact.digitCount = static_cast<int>(exact.lead.size() + 9 * (number.size() - 1));
  for (std::size_t i = number.size() - 1; i-- > 0 && exact.lead.size() < 18;) {
    const std::string limb = std::to_string(number[i]);
    exact.lead += std::string(9 - limb.size(), '0') + limb;
  }
  return exact;
}

// The exact digits rounded half up to `keep` significant digits, trailing
// zeros removed.
DecimalDigits referenceDigits(double value, int keep) {
  DecimalDigits result{std::signbit(value), "0", 0};
  if (value == 0) return DecimalDigits{false, "0", 0};
  const ExactDecimal exact = exactDecimal(value);
  if (exact.digitCount <= keep) {
    result.digits = exact.lead;
    result.exponent = exact.exponent;
  } else {
    std::string kept = exact.lead.substr(0, keep);
    if (exact.lead[keep] >= '5') {
      int i = keep - 1;
      for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
      if (i < 0) {
        kept.insert(kept.begin(), '1');
      } else {
        ++kept[i];
      }
    }
    result.digits = kept;
    result.exponent = exact.exponent + exact.digitCount - keep;
  }
  while (result.digits.size() > 1 && result.digits.back() == '0') {
    result.digits.pop_back();
    ++result.exponent;
  }
  return result;
}

// --- random values -------------------------------------------------------------

class ValueSource {
 public:
  double next() {
    double value = 0;
    do {
      value = pick();
    } while (!std::isfinite(value) || value == 0);
    return random_() & 1 ? -value : value;
  }

 private:
  double pick() {
    switch (random_() % 8) {
      case 0:
        return std::bit_cast<double>(random_());
      case 1:
        return std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
      case 2:
        return dyadic();
      case 3:
        return seventeenDigitHalf();
      case 4:
        return nearPowerOfTen();
      case 5:
        return nearCarry();
      case 6:
        return static_cast<float>(nearPowerOfTen());
      default:
        return static_cast<float>(dyadic());
    }
  }

  // An odd number of random length over a power of two: halves, quarters, ...
  double dyadic() {
    const int bitsLong = 1 + static_cast<int>(random_() % 53);
    const std::uint64_t odd = (random_() >> (64 - bitsLong)) | 1;
    return std::ldexp(static_cast<double>(odd), -1 - static_cast<int>(random_() % 60));
  }

  // m x 2^-k whose exact value has 17 digits, the last a 5.
  double seventeenDigitHalf() {
    const int k = 1 + static_cast<int>(random_() % 24);
    std::uint64_t fivePower = 1;
    for (int i = 0; i < k; ++i) fivePower *= 5;
    const std::uint64_t lowest = (10'000'000'000'000'000ULL + fivePower - 1) / fivePower;
    const std::uint64_t highest = std::min<std::uint64_t>(
        (100'000'000'000'000'000ULL - 1) / fivePower, (std::uint64_t{1} << 53) - 1);
    std::uint64_t m = (lowest + random_() % (highest - lowest + 1)) | 1;
    if (m > highest) m -= 2;
    return std::ldexp(static_cast<double>(m), -k);
  }

  // A few steps either side of a power of ten, subnormal to the largest.
  double nearPowerOfTen() {
    double value = std::pow(10.0, static_cast<int>(random_() % 632) - 323);
    const int steps = static_cast<int>(random_() % 7) - 3;
    for (int i = 0; i < std::abs(steps); ++i) value = std::nextafter(value, steps * 1e300);
    return value;
  }

  // Sixteen nines and more, whose rounding to 16 digits may carry into a new digit.
  double nearCarry() {
    std::string text = "9999999999999999";
    text += static_cast<char>('0' + random_() % 10);
    text += std::to_string(random_());
    text += "e" + std::to_string(static_cast<int>(random_() % 600) - 330);
    return std::strtod(text.c_str(), nullptr);
  }

  std::mt19937_64 random_{0x5EED'2024};
};

// --- the properties ------------------------------------------------------------

TEST(NumberTextProperty, ExpansionMatchesExactLongArithmetic) {
  ValueSource values;
  int mismatches = 0;
  for (int i = 0; i < kValueCount && mismatches < 10; ++i) {
    const double value = values.next();
    const DecimalDigits expected = referenceDigits(value, 16);
    const DecimalDigits actual = expandDecimal(value);
    if (actual != expected) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << value << ": got " << actual.digits << "e" << actual.exponent
                    << ", exact " << expected.digits << "e" << expected.exponent;
    }
  }
}

// A 17-digit text of the value, in one of the written forms parseNumber reads.
std::string seventeenDigitText(double value, std::uint64_t choice) {
  const DecimalDigits digits = referenceDigits(value, 17);
  const int count = static_cast<int>(digits.digits.size());
  std::string text(choice % 3, ' ');
  if (digits.negative) {
    text += '-';
  } else if (choice & 4) {
    text += '+';
  }
  const char letter = "EeDd"[(choice >> 3) % 4];
  const int leadingPower = digits.exponent + count;  // digits before the point
  if ((choice & 32) && leadingPower > -30 && leadingPower < 30) {
    if (leadingPower <= 0) {
      text += (choice & 64 ? "0." : ".") + std::string(-leadingPower, '0') + digits.digits;
    } else if (leadingPower >= count) {
      text += digits.digits + std::string(leadingPower - count, '0');
    } else {
      text += digits.digits.substr(0, leadingPower) + "." + digits.digits.substr(leadingPower);
    }
  } else if (choice & 64) {
    text += digits.digits + letter + std::to_string(digits.exponent);
  } else {
    text += digits.digits.substr(0, 1) + "." + digits.digits.substr(1) + letter +
            std::to_string(leadingPower - 1);
  }
  return text;
}

TEST(NumberTextProperty, SeventeenDigitTextReadsBackExactly) {
  ValueSource values;
  std::mt19937_64 forms{7};
  int mismatches = 0;
  for (int i = 0; i < kValueCount && mismatches < 10; ++i) {
    const double value = values.next();
    const std::string text = seventeenDigitText(value, forms());
    const double read = parseNumber(text);
    if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(value)) {
      ++mismatches;
      ADD_FAILURE() << "\"" << text << "\" read as " << std::hexfloat << read << ", not " << value;
    }
  }
}

}  // namespace
}  // namespace lbc
