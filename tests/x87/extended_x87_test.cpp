// The extended type against the x87 FPU's own 80-bit arithmetic (round to nearest, 64-bit
// precision: the Linux default), bit for bit, over a few million operands per operation, and
// its integer and decimal conversions against llrintl and strtold.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/extended.h"
#include "extended_cases.h"
#include "x87_support.h"

namespace loftan::test {
namespace {

constexpr int kOperands = 2'000'000;
constexpr int kIntegerOperands = 1'000'000;
constexpr int kDecimals = 200'000;
constexpr int kMidpointDecimals = 40'000;

// Out of line, so that the compiler can fold nothing: each operation is one x87 instruction.
[[gnu::noinline]] long double X87(Operation operation, long double a, long double b) {
  switch (operation) {
    case Operation::kAdd: return a + b;
    case Operation::kSubtract: return a - b;
    case Operation::kMultiply: return a * b;
    case Operation::kDivide: return a / b;
    case Operation::kSqrt: return std::sqrt(a);
  }
  return 0;
}

class X87Arithmetic : public ::testing::TestWithParam<Operation> {};

TEST_P(X87Arithmetic, GivesTheSameBits) {
  const Operation operation = GetParam();
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  OperandSource source(StreamSeed(operation));
  Tally tally(Name(operation));
  for (int i = 0; i < Count(kOperands); ++i) {
    const Operands operands = source.Next(operation);
    const Bits80 ours = ToBits(Apply(operation, ToExtended(operands.a), ToExtended(operands.b)));
    const Bits80 x87 =
        FromLongDouble(X87(operation, ToLongDouble(operands.a), ToLongDouble(operands.b)));
    tally.Compare(ours, x87, [&] {
      return Text(operands.a) + (operation == Operation::kSqrt ? "" : ", " + Text(operands.b));
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, X87Arithmetic,
                         ::testing::Values(Operation::kAdd, Operation::kSubtract,
                                           Operation::kMultiply, Operation::kDivide,
                                           Operation::kSqrt),
                         [](const auto& test_info) { return std::string(Name(test_info.param)); });

TEST(X87Integers, ConvertTheSameWay) {
  OperandSource source(kIntegerSeed);
  Tally to_64("round to a 64-bit integer");
  Tally to_32("round to a long integer");
  Tally from_64("from a 64-bit integer");
  Tally from_32("from a long integer");
  for (int i = 0; i < Count(kIntegerOperands); ++i) {
    const Bits80 value = source.NextForInteger();
    const long double native = ToLongDouble(value);
    std::feclearexcept(FE_ALL_EXCEPT);
    const long long x87 = std::llrint(native);  // fistp: halves to even, invalid out of range
    const bool x87_fits = std::fetestexcept(FE_INVALID) == 0;
    std::int64_t ours = 0;
    const bool ours_fits = RoundToInteger(ToExtended(value), &ours);
    to_64.Same(ours_fits == x87_fits && (!ours_fits || ours == x87), [&] {
      return Text(value) + ": ours " + (ours_fits ? std::to_string(ours) : "out of range") +
             ", x87 " + (x87_fits ? std::to_string(x87) : "invalid");
    });
    std::int32_t ours_long = 0;
    const bool long_fits = RoundToLong(ToExtended(value), &ours_long);
    const bool x87_long_fits = x87_fits && x87 >= std::numeric_limits<std::int32_t>::min() &&
                               x87 <= std::numeric_limits<std::int32_t>::max();
    to_32.Same(long_fits == x87_long_fits && (!long_fits || ours_long == x87), [&] {
      return Text(value) + ": ours " + (long_fits ? std::to_string(ours_long) : "out of range");
    });

    const std::int64_t whole = source.NextInt64();
    from_64.Compare(ToBits(Extended(whole)), FromLongDouble(static_cast<long double>(whole)),
                    [&] { return std::to_string(whole); });
    const auto narrow = static_cast<std::int32_t>(whole);
    from_32.Compare(ToBits(Extended(narrow)), FromLongDouble(static_cast<long double>(narrow)),
                    [&] { return std::to_string(narrow); });
  }
}

TEST(X87Decimals, ConvertToTheSameNearestValue) {
  OperandSource source(kDecimalSeed);
  Tally tally("decimal text");
  for (int i = 0; i < Count(kDecimals); ++i) {
    const std::string text = source.NextDecimal();
    tally.Compare(ToBits(Extended::FromDecimal(text.c_str())),
                  FromLongDouble(std::strtold(text.c_str(), nullptr)), [&] { return text; });
  }
}

// Exact decimal texts of midpoints between neighbouring extended values, and texts a digit
// above or below them (from MPFR, which prints them exactly): ties go to even, near-ties to the
// nearer side.
TEST(X87Decimals, RoundMidpointsAndNearMidpointsAlike) {
  OperandSource source(kDecimalSeed + 1);
  Tally tally("decimal midpoint text");
  mpfr_t midpoint;
  mpfr_init2(midpoint, 66);
  constexpr int kDigits = 240;  // more than any of these midpoints has
  char digits[kDigits + 2];
  for (int i = 0; i < Count(kMidpointDecimals); ++i) {
    const std::uint64_t significand = source.Bits() | (std::uint64_t{1} << 63);
    const int exponent = static_cast<int>(source.Below(200)) - 100;
    // (2 s + 1) * 2^(exponent - 64): halfway between s and s + 1 in the last place.
    mpfr_set_ui_2exp(midpoint, 0, 0, MPFR_RNDN);
    mpfr_set_uj_2exp(midpoint, significand, 1, MPFR_RNDN);
    mpfr_add_ui(midpoint, midpoint, 1, MPFR_RNDN);
    mpfr_mul_2si(midpoint, midpoint, exponent - 64, MPFR_RNDN);
    mpfr_exp_t decimal_exponent = 0;
    mpfr_get_str(digits, &decimal_exponent, 10, kDigits, midpoint, MPFR_RNDN);
    std::string mantissa = digits;
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    switch (source.Below(4)) {
      case 0: break;                                                          // the exact midpoint
      case 1: mantissa += "0000000000001"; break;                             // just above
      case 2: mantissa.resize(mantissa.size() - 1 - source.Below(8)); break;  // just below
      default: mantissa.back() = static_cast<char>(mantissa.back() - 1); break;
    }
    const std::string text = "0." + mantissa + "e" + std::to_string(decimal_exponent);
    tally.Compare(ToBits(Extended::FromDecimal(text.c_str())),
                  FromLongDouble(std::strtold(text.c_str(), nullptr)), [&] { return text; });
  }
  mpfr_clear(midpoint);
}

}  // namespace
}  // namespace loftan::test
