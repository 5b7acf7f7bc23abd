// Number text: the free format of plain output, the right-aligned pictures of
// the form's cells, the reading of a number from text, and the roundings by
// which reals become singles and whole numbers. Pure functions.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

#include "console/text.h"
#include "platform/failure.h"

namespace lbc {

// Sign place, at most 7 significant digits, one trailing blank: " 10000 ".
Text formatFreeNumber(float value);

// Right-aligned under a picture such as "###", "#####" or "#####.#"; the
// exponent letter is "E" for a single and "D" for a double.
Text formatPicture(std::string_view picture, float value, CallSite site = CallSite::current());
Text formatPicture(std::string_view picture, double value, CallSite site = CallSite::current());

// The value of the longest leading part of `text` that reads as a number.
double parseNumber(std::string_view text, CallSite site = CallSite::current());

float narrowToSingle(double value, CallSite site = CallSite::current());
std::int16_t roundToInt16(double value, CallSite site = CallSite::current());
std::int32_t roundToInt32(double value, CallSite site = CallSite::current());

// By exact values; a single widens to a double exactly.
std::partial_ordering compareReals(double a, double b);

}  // namespace lbc
