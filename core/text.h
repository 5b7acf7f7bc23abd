// Texts are counted byte strings: they may hold blanks and zero bytes, and
// two texts are equal only when they hold the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "core/failure.h"

namespace lbc {

using Text = std::string;

// Letters a to z become A to Z; every other byte stays.
Text toUpperAscii(std::string_view text);

// `count` copies of `code`; "Illegal function call" for a negative count.
Text repeatChar(int count, unsigned char code, CallSite site = CallSite::current());

}  // namespace lbc
