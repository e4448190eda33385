// The tally of the x86-64 cross-checks: a summary line for every check, and a test failure
// listing the first differences, or saying that nothing was compared.
#include "x87_support.h"

#include <cstdio>

namespace loftan::test {

constexpr std::uint16_t kSignBit = 0x8000;

bool Tally::AtTheSubnormalEdge(const Bits80& ours, const Bits80& x87) {
  if ((ours.sign_exponent & kSignBit) != (x87.sign_exponent & kSignBit)) return false;
  const bool x87_tiny = IsSubnormal(x87) || IsSmallestNormal(x87) || IsZero(x87);
  const bool ours_tiny = IsZero(ours) || IsSmallestNormal(ours);
  return x87_tiny && ours_tiny &&
         (IsSubnormal(x87) || IsSmallestNormal(x87) != IsSmallestNormal(ours));
}

Tally::~Tally() {
  std::printf("%-28s %9ld compared, %ld different, %ld at the subnormal edge\n", what_.c_str(),
              compared_, different_, subnormal_edge_);
  std::string list;
  for (const std::string& line : firsts_) list += "\n  " + line;
  EXPECT_EQ(different_, 0) << what_ << ": first differences:" << list;
  // A loop that ran zero times (a count scaled to nothing, a source that gave no operands)
  // compares nothing and must not pass for a check that held.
  EXPECT_GT(compared_, 0) << what_ << ": nothing was compared";
}

}  // namespace loftan::test
