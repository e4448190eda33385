// The extended type on every CPU: rounding to integers, special values, the missing subnormals,
// the flight's constants, the cosine at chosen arguments, and digests of long operand streams
// whose every result the x86-64 suite holds against x87 (so equal digests mean equal bits).
#include "base/extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "extended_cases.h"
#include "extended_text.h"

namespace loftan {
namespace {

using test::Bits80;

// An exponent outside the type's range goes through the type's own rounding: Pow2(-16383) is 0,
// which HasNoSubnormalNumbers checks.
Extended Pow2(int n) { return Ldexp(1, n); }
// The significand carries its leading bit, so the value is significand / 2^63 * 2^exponent. For
// example 0xb400000000000000 with exponent 5 is 1.40625 * 32 = 45.
Extended Parts(bool negative, int exponent, std::uint64_t significand) {
  return Extended::FromParts({negative, exponent, significand});
}

// Same value and, for zeros, the same sign; any NaN equals any NaN.
::testing::AssertionResult SameBits(const Extended& actual, const Extended& expected) {
  // The type's own == would not do here: it calls -0 and 0 equal and a NaN unequal to itself. The
  // bits tell the zeros apart and let an expected NaN match.
  if (test::ToBits(actual) == test::ToBits(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << HexText(actual) << ", expected " << HexText(expected);
}

// Each row goes through both conversions. The range check has to come after the rounding: -2^31 -
// 0.5 lies outside 32 bits but rounds to -2^31, which fits, while 2^31 - 0.5 lies inside and
// rounds out.
TEST(Extended, RoundsToIntegersHalvesToEven) {
  // No row has this number as a genuine result, so finding it afterwards proves that the output
  // was not written.
  constexpr std::int64_t kUnset = 12345;
  struct Case {
    const char* what;
    Extended value;
    bool fits_long;  // RoundToLong succeeds
    bool fits_int64;
    std::int64_t result;
  };
  // Near 2^63 the 64-bit significand still holds one fractional bit below the power, so 2^63 - 0.5
  // is exact and a true tie. It goes to the even neighbour 2^63, one past the largest int64.
  const Extended two63 = Pow2(63);
  // The rows "just above" and "just below" are the nearest representable neighbours of a tie: the
  // last place is 2^-64 at 0.5 and 2^-62 at 2.5. An implementation that rounds twice or drops the
  // low bit takes them for ties and fails.
  const std::vector<Case> cases = {
      {"2.5", Extended(5) / 2, true, true, 2},
      {"3.5", Extended(7) / 2, true, true, 4},
      {"-2.5", Extended(-5) / 2, true, true, -2},
      {"-3.5", Extended(-7) / 2, true, true, -4},
      {"0.5", Pow2(-1), true, true, 0},
      {"-0.5", -Pow2(-1), true, true, 0},
      {"just above 0.5", Pow2(-1) + Pow2(-64), true, true, 1},
      {"just below 2.5", Extended(5) / 2 - Pow2(-62), true, true, 2},
      {"just above 2.5", Extended(5) / 2 + Pow2(-62), true, true, 3},
      {"0.25", Pow2(-2), true, true, 0},
      {"-0", -Extended(0), true, true, 0},
      {"2^31 - 0.5 goes to 2^31", Pow2(31) - Pow2(-1), false, true, 2147483648},
      {"2^31 - 1.5", Pow2(31) - Extended(3) / 2, true, true, 2147483646},
      {"-2^31 - 0.5 goes to -2^31", -Pow2(31) - Pow2(-1), true, true, -2147483648},
      {"-2^31 - 1.5", -Pow2(31) - Extended(3) / 2, false, true, -2147483650},
      {"2^63 - 1", two63 - 1, false, true, std::numeric_limits<std::int64_t>::max()},
      {"2^63 - 0.5 goes to 2^63", two63 - Pow2(-1), false, false, kUnset},
      {"2^63", two63, false, false, kUnset},
      {"-2^63", -two63, false, true, std::numeric_limits<std::int64_t>::min()},
      {"-2^63 - 1", -two63 - 1, false, false, kUnset},
      {"2^64", Pow2(64), false, false, kUnset},
      {"the largest", Extended::Largest(), false, false, kUnset},
      {"infinity", -Extended::Infinity(), false, false, kUnset},
      {"not a number", Extended::NotANumber(), false, false, kUnset},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    // Both outputs are set anew for each row, so a value written for one row cannot pass for the
    // result of the next.
    std::int64_t wide = kUnset;
    EXPECT_EQ(RoundToInteger(row.value, &wide), row.fits_int64);
    EXPECT_EQ(wide, row.result);  // left as it was when it does not fit
    std::int32_t narrow = 777;
    EXPECT_EQ(RoundToLong(row.value, &narrow), row.fits_long);
    // The expected value is 64 bits wide but is compared only where it fits 32; otherwise the
    // narrow output must still hold its starting 777.
    EXPECT_EQ(narrow, row.fits_long ? row.result : 777);
  }
}

TEST(Extended, SpecialValuesFollowIeee) {
  const Extended inf = Extended::Infinity();
  const Extended nan = Extended::NotANumber();
  struct Case {
    const char* what;
    Extended actual;
    Extended expected;
  };
  // The last place of the largest number is 2^(16383 - 63) = 2^16320. Adding half of it, 2^16319,
  // is a tie, and as the significand is all ones the even choice is upwards, which overflows to
  // infinity. A quarter, 2^16318, rounds back down.
  const std::vector<Case> cases = {
      {"1 / 0", Extended(1) / 0, inf},
      {"-1 / 0", Extended(-1) / 0, -inf},
      {"0 / 0", Extended(0) / 0, nan},
      {"inf - inf", inf - inf, nan},
      {"0 * inf", Extended(0) * inf, nan},
      {"overflow", Extended::Largest() * 2, inf},
      {"negative overflow", Extended::Largest() * -2, -inf},
      {"the largest plus half its last place rounds up", Extended::Largest() + Pow2(16319), inf},
      {"just below that stays", Extended::Largest() + Pow2(16318), Extended::Largest()},
      {"nan + 1", nan + 1, nan},
      {"sqrt(-1)", Sqrt(-1), nan},
      {"sqrt(-0)", Sqrt(-Extended(0)), -Extended(0)},
      {"sqrt(inf)", Sqrt(inf), inf},
      {"sqrt(2^-16382)", Sqrt(Extended::SmallestNormal()), Pow2(-8191)},
      {"x - x", Extended(3) - Extended(3), Extended(0)},
      {"-0 + -0", -Extended(0) + -Extended(0), -Extended(0)},
      {"abs(-inf)", Abs(-inf), inf},
      {"a decimal that is not one", Extended::FromDecimal("4,5"), nan},
      {"int64 min exactly", Extended(std::numeric_limits<std::int64_t>::min()), -Pow2(63)},
      {"uint64 max exactly", Extended(std::numeric_limits<std::uint64_t>::max()),
       Parts(false, 63, ~std::uint64_t{0})},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(SameBits(row.actual, row.expected));
  }
  // A NaN is unordered, -0 equals 0.
  EXPECT_FALSE(nan == nan);
  // One expression covers the four ordered comparisons: a single true one would fail the check.
  // The first three take the operand 1, as the fourth does, so only the NaN can decide.
  EXPECT_FALSE(nan < 1 || nan > 1 || nan <= 1 || nan >= 1);
  EXPECT_TRUE(nan != nan);
  EXPECT_TRUE(-Extended(0) == Extended(0));
  // Minus infinity must sort below even the most negative finite number.
  EXPECT_TRUE(-inf < Extended::Largest() * -1);
  EXPECT_FALSE(nan.IsFinite());
  EXPECT_FALSE(inf.IsFinite());
  EXPECT_TRUE(Extended::Largest().IsFinite());
}

// Unlike x87, the type has no subnormal numbers: a result below 2^-16382 in magnitude is 0 or,
// where it rounds up to it, the smallest normal. The program cannot tell: its one store of such
// values, the angle's 6-byte real, turns everything below 2^-128 into 0.
TEST(Extended, HasNoSubnormalNumbers) {
  // The values below are made from this one by a single step out of the range, so each shows what
  // happens to a result that would need a smaller exponent.
  const Extended smallest = Extended::SmallestNormal();
  EXPECT_TRUE(SameBits(smallest, Pow2(-16382)));
  EXPECT_TRUE(SameBits(smallest / 2, 0));  // x87: the subnormal 2^-16383
  // A result that vanishes keeps its sign, so the expected value is -0 and not 0.
  EXPECT_TRUE(SameBits(-smallest / 2, -Extended(0)));
  // The product by 3 is still an ordinary number; the division then gives three quarters of the
  // smallest normal. That is nearer to the smallest normal than to 0 and still becomes 0.
  EXPECT_TRUE(SameBits(smallest * Extended(3) / 4, 0));
  EXPECT_TRUE(SameBits(Pow2(-16383), 0));
  EXPECT_TRUE(SameBits(smallest * (1 - Pow2(-65)), smallest));  // rounds up to it, as on x87
  EXPECT_TRUE(SameBits(Extended::FromDecimal("1e-4940"), 0));
  // The second operand is the next number above the smallest normal, so two different values have
  // a difference of 0 here. Code on this type cannot take a zero difference as proof that two
  // values are equal.
  EXPECT_TRUE((smallest - smallest * (1 + Pow2(-63))).IsZero());  // x87: -2^-16445
}

// FromDecimal has to round the exact decimal once, to 64 bits. The rows cover ordinary constants,
// both ends of the range and signed zeros.
TEST(Extended, DecimalConstantsAreTheNearestValues) {
  struct Case {
    const char* text;
    Extended expected;
  };
  // For 0.1 the exponent is -4, as 1/16 <= 0.1 < 1/8, and the significand is 1.6 * 2^63, whose
  // endless pattern of c digits is rounded up to a final d. 1.2e4932 lies above the largest number
  // and becomes infinity; -1e-5000 lies below the smallest and keeps only its sign.
  const std::vector<Case> cases = {
      {"57.29577951308232", Parts(false, 5, 0xe52ee0d31e0fbcc6)},  // the flight's degree constant
      {"9.81", Parts(false, 3, 0x9cf5c28f5c28f5c3)},               // and its gravity
      {"0.1", Parts(false, -4, 0xcccccccccccccccd)},
      {"1e4096", Parts(false, 13606, 0xc46052028a20979b)},
      {"1.18973149535723176502e4932", Extended::Largest()},
      {"1.2e4932", Extended::Infinity()},
      {"3.36210314311209350626e-4932", Extended::SmallestNormal()},
      {"-0", -Extended(0)},
      {"-1e-5000", -Extended(0)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(SameBits(Extended::FromDecimal(row.text), row.expected));
  }
}

TEST(Extended, PartsRoundTripAndRoundAtTheRangeEnds) {
  struct Case {
    ExtendedParts parts;
    Extended expected;
  };
  // The last two rows are one exponent beyond each end of the range: 16384 gives infinity and
  // -16383 gives a zero with the sign kept.
  const std::vector<Case> cases = {
      {{false, 0, std::uint64_t{1} << 63}, 1},
      {{true, 5, 0xb400000000000000}, -45},
      {{false, 16383, ~std::uint64_t{0}}, Extended::Largest()},
      {{false, 16384, std::uint64_t{1} << 63}, Extended::Infinity()},
      {{true, -16383, std::uint64_t{1} << 63}, -Extended(0)},
  };
  for (const Case& row : cases) {
    const Extended value = Extended::FromParts(row.parts);
    SCOPED_TRACE(HexText(value));
    EXPECT_TRUE(SameBits(value, row.expected));
    ExtendedParts back;
    // Infinity and zero have no parts to give back, so for those rows only the value made by
    // FromParts is compared.
    if (Decompose(value, &back)) {
      EXPECT_EQ(back.negative, row.parts.negative);
      EXPECT_EQ(back.exponent, row.parts.exponent);
      EXPECT_EQ(back.significand, row.parts.significand);
    }
  }
  // A refused value must leave the caller's parts as they were; the exponent 7 shows it after
  // three refusals.
  ExtendedParts untouched{true, 7, 7};
  EXPECT_FALSE(Decompose(0, &untouched));
  EXPECT_FALSE(Decompose(Extended::Infinity(), &untouched));
  EXPECT_FALSE(Decompose(Extended::NotANumber(), &untouched));
  EXPECT_EQ(untouched.exponent, 7);
}

// Expected values from MPFR's correctly rounded cosine at 64 bits.
TEST(Extended, CosineIsCorrectlyRounded) {
  // The constant has only 16 digits and is a little too small, so 60 / degrees comes out a little
  // above pi/3. That is why the cosine expected for 60 degrees is 2^-55 of itself short of 1/2.
  const Extended degrees = Extended::FromDecimal("57.29577951308232");
  struct Case {
    const char* what;
    Extended argument;
    Extended expected;
  };
  // Around pi/2 nearly all leading bits cancel, so the reduction needs far more than 64 bits of
  // pi. The two neighbours there are 2^-63 apart, and their cosines are about 0.769 and -0.231
  // times 2^-63: the distances add up to that spacing. For 2^-32 (1 + 2^-63) the cosine falls just
  // below the halfway point, so it rounds the other way from the row before.
  const std::vector<Case> cases = {
      {"0", 0, 1},
      // 1 - 2^-65 + 2^-129/3: just above halfway between 1 - 2^-64 and 1, which the first try's
      // precision cannot settle.
      {"2^-32", Pow2(-32), 1},
      {"2^-32 (1 + 2^-63)", Parts(false, -32, 0x8000000000000001), 1 - Pow2(-64)},
      {"45 degrees", Extended(45) / degrees, Parts(false, -1, 0xb504f333f9de63e7)},
      {"60 degrees, a little below 1/2", Extended(60) / degrees,
       Parts(false, -2, 0xfffffffffffffe00)},
      {"-3", -3, Parts(true, -1, 0xfd7025f42f2e9308)},
      {"10^10", 10000000000, Parts(false, -1, 0xdf84c480e498cc19)},
      {"the extended value just above pi/2", Parts(false, 0, 0xc90fdaa22168c235),
       Parts(true, -66, 0xece675d1fc8f8cbb)},
      {"the extended value just below pi/2", Parts(false, 0, 0xc90fdaa22168c234),
       Parts(false, -64, 0xc4c6628b80dc1cd1)},
      {"just below 2^122", Parts(false, 121, ~std::uint64_t{0}),
       Parts(true, -1, 0xd8b6337a5c3e9156)},
      {"the largest angle the 6-byte real holds", Parts(false, 126, 0xFFFFFFFFFF000000) / degrees,
       Parts(true, -1, 0xe31039f7eeb200cc)},
      {"2^128: beyond the reduction", Pow2(128), Extended::NotANumber()},
      {"the largest", Extended::Largest(), Extended::NotANumber()},
      {"infinity", Extended::Infinity(), Extended::NotANumber()},
      {"not a number", Extended::NotANumber(), Extended::NotANumber()},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(SameBits(Cos(row.argument), row.expected));
    // The cosine is even, so the negated argument must give the same bits, including the sign of
    // the result.
    EXPECT_TRUE(SameBits(Cos(-row.argument), row.expected));
  }
}

// Digests of the results of the operand streams that the x86-64 suite holds against x87 result
// by result (the same seeds, the first kDigestOperands of each stream). Equal digests on another
// CPU mean the same bits there.
TEST(Extended, GivesTheSameBitsAsOnX86) {
  struct Case {
    test::Operation operation;
    std::uint64_t digest;
  };
  const std::vector<Case> cases = {
      {test::Operation::kAdd, 0x02f54b5f5a9d04bd},
      {test::Operation::kSubtract, 0x46c432ed15e50090},
      {test::Operation::kMultiply, 0xb3dcfcc60c4bab39},
      {test::Operation::kDivide, 0x36364448e06193a3},
      {test::Operation::kSqrt, 0x62d1a052ef0249b6},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(test::Name(row.operation));
    // Each operation has a source with its own seed, so a digest does not depend on the order of
    // the rows or on the other operations.
    test::OperandSource source(test::StreamSeed(row.operation));
    test::Digest digest;
    for (int i = 0; i < test::kDigestOperands; ++i) {
      // The source hands out operands in sequence. One more or one fewer call would shift the rest
      // of the stream and change the digest.
      const test::Operands operands = source.Next(row.operation);
      digest.Add(test::ToBits(
          test::Apply(row.operation, test::ToExtended(operands.a), test::ToExtended(operands.b))));
    }
    // On failure the digest is printed in hexadecimal, the form in which the table above holds it.
    EXPECT_EQ(digest.value(), row.digest) << std::hex << digest.value();
  }
}

TEST(Extended, ConvertsIntegersAndDecimalsWithTheSameBitsAsOnX86) {
  // This one source feeds two digests by turns: each pass draws an operand to round and then an
  // integer to convert. Swapping the two draws would change both digests.
  test::OperandSource integers(test::kIntegerSeed);
  test::Digest rounding;
  test::Digest exact;
  for (int i = 0; i < test::kDigestOperands; ++i) {
    std::int64_t whole = 0;
    const bool fits = RoundToInteger(test::ToExtended(integers.NextForInteger()), &whole);
    // A value that does not fit adds a fixed marker, so the digest also records which operands
    // were refused.
    rounding.Add(fits ? static_cast<std::uint64_t>(whole) : 0xDEAD);
    exact.Add(test::ToBits(Extended(integers.NextInt64())));
  }
  EXPECT_EQ(rounding.value(), 0xb1a030a3a30ee4c9u) << std::hex << rounding.value();
  EXPECT_EQ(exact.value(), 0x6a0c870a2ac6c9a3u) << std::hex << exact.value();

  // Decimals and cosine arguments come from sources with seeds of their own, so a change in one
  // part leaves the other digests alone.
  test::OperandSource decimals(test::kDecimalSeed);
  test::Digest decimal;
  for (int i = 0; i < test::kDigestDecimals; ++i) {
    decimal.Add(test::ToBits(Extended::FromDecimal(decimals.NextDecimal().c_str())));
  }
  EXPECT_EQ(decimal.value(), 0x3000d5db130dc59bu) << std::hex << decimal.value();

  test::OperandSource arguments(test::kCosSeed);
  test::Digest cosine;
  for (int i = 0; i < test::kDigestCosines; ++i) {
    cosine.Add(test::ToBits(Cos(test::ToExtended(arguments.NextCosArgument()))));
  }
  EXPECT_EQ(cosine.value(), 0xc20c5d1789ac04f4u) << std::hex << cosine.value();
}

}  // namespace
}  // namespace loftan
