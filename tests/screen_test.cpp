#include "console/screen.h"

#include <gtest/gtest.h>

namespace lbc {
namespace {

TEST(Screen, StartsGreyOnBlackAtTopLeft) {
  Screen screen;
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

}  // namespace
}  // namespace lbc
