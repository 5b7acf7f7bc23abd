// The shared byte strings: upper-casing that changes the 26 ASCII letters
// alone, checked over every byte against the C library in the "C" locale.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lbc {
namespace {

TEST(Text, UpperCasingChangesTheAsciiLettersAlone) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte.push_back(static_cast<char>(byte));
  const Text upper = toUpperAscii(everyByte);
  ASSERT_EQ(upper.size(), everyByte.size());
  for (int byte = 0; byte < 256; ++byte) {
    const int expected = byte < 128 ? std::toupper(byte) : byte;
    EXPECT_EQ(static_cast<unsigned char>(upper[static_cast<std::size_t>(byte)]), expected) << byte;
  }
}

}  // namespace
}  // namespace lbc
