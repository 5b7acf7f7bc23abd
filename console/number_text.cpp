// Placeholder: whole numbers only, until the exact number text lands.
#include "console/number_text.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace lbc {

// Halves round away from zero, and a minus takes the blank's place: -2.5 gives "-3 ".
Text formatFreeNumber(float value) {
  const long whole = std::lround(value);
  return (whole < 0 ? "-" : " ") + std::to_string(std::labs(whole)) + " ";
}

Text formatPicture(std::string_view picture, float value, CallSite site) {
  return formatPicture(picture, static_cast<double>(value), site);
}

Text formatPicture(std::string_view picture, double value, CallSite) {
  Text digits = std::to_string(std::lround(value));
  // Pads to the picture's full length, its point included; longer digits stay whole.
  if (digits.size() < picture.size()) digits.insert(0, picture.size() - digits.size(), ' ');
  return digits;
}

double parseNumber(std::string_view text, CallSite) {
  // The copy supplies the terminating zero strtod needs; text with no number gives 0.
  return std::strtod(std::string(text).c_str(), nullptr);
}

float narrowToSingle(double value, CallSite) { return static_cast<float>(value); }
std::int16_t roundToInt16(double value, CallSite) {
  // Ties go to even in the default rounding mode: 2.5 gives 2.
  return static_cast<std::int16_t>(std::nearbyint(value));
}
std::int32_t roundToInt32(double value, CallSite) {
  return static_cast<std::int32_t>(std::nearbyint(value));
}
// Unordered when either is not a number.
std::partial_ordering compareReals(double a, double b) { return a <=> b; }

}  // namespace lbc
