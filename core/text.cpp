/*
 * Builds new strings by ASCII uppercasing or repetition, leaving the input unchanged.
 */
#include "core/text.h"

namespace lbc {

Text toUpperAscii(std::string_view text) {
  Text upper(text);
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
  }
  return upper;
}

Text repeatChar(int count, unsigned char code, CallSite site) {
  // Must precede the cast, which would turn -1 into an enormous length.
  if (count < 0) raiseFatalError(kIllegalFunctionCall, site);
  return Text(static_cast<std::size_t>(count), static_cast<char>(code));
}

}  // namespace lbc
