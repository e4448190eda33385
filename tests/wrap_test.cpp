// The wrapping long-integer and integer helpers: modulo 2^32 and 2^16, without signed overflow
// (the sanitizer build would stop on any).
#include "base/wrap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace loftan {
namespace {

constexpr std::int32_t kMin = -2147483647 - 1;
constexpr std::int32_t kMax = 2147483647;

TEST(Wrap, LongIntegersWrapModulo32Bits) {
  EXPECT_EQ(WrapAdd(kMax, 1), kMin);
  EXPECT_EQ(WrapSub(kMin, 1), kMax);
  EXPECT_EQ(WrapMul(65536, 65536), 0);                 // 65536 m/s at 0 degrees: vox*vox wraps to 0
  EXPECT_EQ(WrapMul(WrapMul(32768, 32768), 2), kMin);  // 2*vox*vox leaves the range here
  EXPECT_EQ(WrapMul(50000, 50000), -1794967296);       // v*v from 46341 m/s on
  EXPECT_EQ(WrapNeg(kMin), kMin);
}

TEST(Wrap, Low16KeepsTheLowBitsAsASignedInteger) {
  EXPECT_EQ(Low16(667), 667);
  EXPECT_EQ(Low16(-38), -38);
  EXPECT_EQ(Low16(40000), -25536);
  EXPECT_EQ(Low16(65536 + 40), 40);
  EXPECT_EQ(Low16(kMin), 0);
}

}  // namespace
}  // namespace loftan
