// A locale's name to its character set.
#include "platform/locale_name.h"

#include <algorithm>
#include <string>

namespace lbc {

// The first name that is set settles the answer, even when it is no: LC_ALL "C" gives false though
// LANG is "en_US.UTF-8".
bool localeNameSaysUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* name : {lcAll, lcCtype, lang}) {
    if (name == nullptr || *name == '\0') continue;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char byte) {
      // Folded by hand, for ASCII only, so the result does not hang on the current C locale as
      // tolower's would: 'U' (85) becomes 'u' (117).
      return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
    });
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace lbc
