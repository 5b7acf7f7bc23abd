// The failure's words: every error number's message, and the address of a
// call site as the report gives it.
#include "core/failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace lbc {
namespace {

TEST(Failure, AnAddressIsTwoGroupsOfFourDigitsWithTheirZeros) {
  struct Case {
    std::uint32_t address;
    const char* text;
  };
  for (const Case& c : {Case{0x00000000u, "0000:0000"}, Case{0x000A0001u, "000A:0001"},
                        Case{0x7A9E6425u, "7A9E:6425"}, Case{0xFFFFFFFFu, "FFFF:FFFF"},
                        Case{0x00F00F00u, "00F0:0F00"}}) {
    EXPECT_EQ(failureAddressText(c.address), c.text);
  }
}

// The address of a call site follows its file's name in the source tree,
// not where the tree lies, and its line.
TEST(Failure, AnAddressFollowsTheFileAndTheLine) {
  const CallSite here = CallSite::current();
  const CallSite below = CallSite::current();
  EXPECT_NE(failureAddress(here), failureAddress(below));
  EXPECT_EQ(std::string(sourceName(here.file_name())), "tests/failure_test.cpp");
  const std::uint32_t code = failureFileCode("tests/failure_test.cpp");
  EXPECT_LT(code, 1u << 22);
  EXPECT_EQ(failureAddress(here), failureAddressText(code << 10 | (here.line() & 1023u)));
  std::set<std::uint32_t> codes;
  for (const char* name : {"converter/main_sequence.cpp", "converter/conversion_pass.cpp",
                           "datafiles/logbook_file.cpp", "platform/posix/files.cpp"}) {
    codes.insert(failureFileCode(name));
  }
  EXPECT_EQ(codes.size(), 4u);
}

TEST(Failure, EveryErrorNumberHasItsMessage) {
  EXPECT_EQ(errorMessage(kPermissionDenied), "Permission denied");
  EXPECT_EQ(errorMessage(kPathFileAccessError), "Path/File access error");
  EXPECT_EQ(errorMessage(1), "Unprintable error");
}

}  // namespace
}  // namespace lbc
