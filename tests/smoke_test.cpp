// The build links: program, platform layer and headless backend together.
#include <gtest/gtest.h>

#include "util/wrap.h"
TEST(Wrap, WrapsModulo32Bits) {
  EXPECT_EQ(loftan::WrapMul(65536, 65536), 0);
  EXPECT_EQ(loftan::WrapAdd(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(loftan::Low16(40000), -25536);
}
