// Number text: the free format of plain output, the right-aligned pictures of
// the form's cells, the reading of a number from text, and the roundings by
// which reals become singles and whole numbers. Pure functions.
//
// These are the only ways the program turns numbers into text and back.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/text.h"

namespace lbc {

// Sign place, at most 7 significant digits, one trailing blank: " 10000 ",
// "-5 ", " .5 ", " 1.234568E+07 ". A value that is not finite cannot arise from
// the converter's checked arithmetic; it fails with "Overflow".
Text formatFreeNumber(float value);

// Right-aligned under a picture of "#" whole positions, optionally followed by
// "." and "#" decimal positions, at most 24 characters: "###", "#####",
// "#####.#". A value too wide is written in full after a "%", or in the
// exponent form "%" ... "E+17" (single) / "D+17" (double). Any other picture
// fails with "Illegal function call"; a value that is not finite with "Overflow".
Text formatPicture(std::string_view picture, float value, CallSite site = CallSite::current());
Text formatPicture(std::string_view picture, double value, CallSite site = CallSite::current());

// The value of the longest leading part of `text` that reads as a number:
// decimal ("  -1.5E3", blanks inside passed over) or prefixed ("&H1F", "&O17",
// "&17"). Text with no number gives 0. Fails with "Overflow" beyond the double
// range and with "Type mismatch" for a "%" or "&" type mark the number does not
// admit.
double parseNumber(std::string_view text, CallSite site = CallSite::current());

// What parseNumber gives for `text` without stopping: its value, or the
// error number it would stop the program with (0: none). The read-only check
// foretells a conversion's failures with it.
struct NumberReading {
  double value = 0;
  int failure = 0;
};
NumberReading readNumber(std::string_view text);

// The nearest single, ties to even; "Overflow" when it would be infinite (or the
// value is not a number).
float narrowToSingle(double value, CallSite site = CallSite::current());

// The nearest whole number, ties to even; "Overflow" outside the type's range.
std::int16_t roundToInt16(double value, CallSite site = CallSite::current());
std::int32_t roundToInt32(double value, CallSite site = CallSite::current());

// By exact values; a single widens to a double exactly, and -0 equals 0.
std::partial_ordering compareReals(double a, double b);

// The decimal expansion shared by both formatters: |value| = digits x 10^exponent.
struct DecimalDigits {
  bool negative = false;  // the sign character is "-"; never set for zero
  std::string digits;     // no leading or trailing zero, or "0" for zero
  int exponent = 0;

  friend bool operator==(const DecimalDigits&, const DecimalDigits&) = default;
};

// The exact value to 16 significant digits, the 16th rounded half up, trailing
// zeros removed. Zero of either sign gives "0", exponent 0, no minus. A value
// that is not finite fails with "Overflow".
DecimalDigits expandDecimal(double value, CallSite site = CallSite::current());

// Keeps `keep` (>= 0) digits, rounding half up on the first dropped digit with
// its carries (999 to 2 digits is 1 with the exponent raised by 3). A result of
// zero is "0" with digits plus exponent equal to 0; the sign stays.
void roundDigits(DecimalDigits& number, int keep);

}  // namespace lbc
