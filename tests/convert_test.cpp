// The text-to-number conversions of the two prompts, by tables of text, value and error
// position, and the 6-byte real of the angle at the edges of its rounding and range.
#include "entry/convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace loftan {
namespace {

using namespace std::string_literals;

struct LongCase {
  std::string text;
  std::int32_t value;
  std::int16_t cd;
};

void CheckLong(const std::vector<LongCase>& cases) {
  for (const LongCase& row : cases) {
    SCOPED_TRACE("text \"" + row.text + "\"");
    std::int16_t cd = -1;
    EXPECT_EQ(TextToLong(row.text, &cd), row.value);
    EXPECT_EQ(cd, row.cd);
  }
}

struct RealCase {
  std::string text;
  long double value;
  std::int16_t cd;
};

void CheckReal(const std::vector<RealCase>& cases) {
  for (const RealCase& row : cases) {
    SCOPED_TRACE("text \"" + row.text + "\"");
    std::int16_t cd = -1;
    const long double value = TextToReal(row.text, &cd);
    EXPECT_EQ(value, row.value) << "got " << static_cast<double>(value);
    EXPECT_EQ(cd, row.cd);
  }
}

constexpr std::int32_t kMinLong = std::numeric_limits<std::int32_t>::min();

TEST(TextToLong, ConvertsTheVelocityTable) {
  CheckLong({
      {"25", 25, 0},
      {"  25", 25, 0},
      {"+25", 25, 0},
      {"-25", -25, 0},
      {"007", 7, 0},
      {"$1F", 31, 0},
      {"$1f", 31, 0},
      {"-$10", -16, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", kMinLong, 0},
      {"$FFFFFFFF", -1, 0},
      {"", 0, 1},
      {" ", 0, 2},
      {"25 ", 0, 3},
      {"2.5", 0, 2},
      {"1e3", 0, 2},
      {"-", 0, 2},
      {"$", 0, 2},
      {"2147483648", 0, 11},
      {"3000000000", 0, 10},
      {"$100000000", 0, 10},
  });
}

TEST(TextToLong, StopsAtTheRightPlaceAroundItsLimits) {
  CheckLong({
      // The magnitude test before a digit, against the range test after the last one.
      {"2684354559", 0, 11},
      {"2684354560", 0, 10},
      {"-2147483649", 0, 12},
      {"-0", 0, 0},
      // Hexadecimal: only a set bit shifted out fails; the sign negates with wrap-around.
      {"$80000000", kMinLong, 0},
      {"-$80000000", kMinLong, 0},
      {"-$FFFFFFFF", 1, 0},
      {"$0000000001", 1, 0},
      {"$1G", 0, 3},
      {"-$", 0, 3},
      // Only spaces lead; no second sign, no blanks after the sign, no tab.
      {"\t5", 0, 1},
      {"+-5", 0, 2},
      {"- 5", 0, 2},
      // An arrow key is typed as code 0 and its scan code.
      {"5\x00H"s, 0, 2},
  });
}

TEST(TextToLong, RefusesATextLongerThanAShortString) {
  CheckLong({{std::string(255, '0'), 0, 0}, {std::string(256, '0'), 0, 256}});
}

TEST(TextToReal, ConvertsTheAngleTable) {
  CheckReal({
      {"45", 45, 0},    {"  45", 45, 0},   {"+45", 45, 0},    {"45.5", 45.5L, 0},
      {".5", 0.5L, 0},  {"5.", 5, 0},      {".", 0, 0},       {"-30", -30, 0},
      {"4.5e1", 45, 0}, {"4.5E+1", 45, 0}, {"450e-1", 45, 0}, {"1e$A", 1e10L, 0},
      {"90.0", 90, 0},  {"", 0, 1},        {"45 ", 0, 3},     {"4,5", 0, 2},
      {"e5", 0, 1},     {"abc", 0, 1},     {"-", 0, 2},       {"1e", 0, 3},
      {"1e+", 0, 4},    {"1.2.3", 0, 4},   {"1e4999", 0, 7},  {"1e4998", 0, 7},
  });
}

TEST(TextToReal, HandlesTheEdgesOfTheExtendedRange) {
  const long double tiny = [] {
    std::int16_t cd = -1;
    return TextToReal("1e-4950", &cd);
  }();
  EXPECT_GT(tiny, 0.0L);  // a subnormal extended value, not a failure
  EXPECT_LT(tiny, std::numeric_limits<long double>::min());

  CheckReal({
      // 10^4096 straight from the table, and the largest and first unrepresentable decades.
      {"1e4096", 1e4096L, 0},
      {"1e4932", 1e4932L, 0},
      {"1e4933", 0, 7},
      {"-1e4998", 0, 8},
      {"0e4998", 0, 0},
      {"1e-4998", 0, 0},  // underflow to 0 is a success
      {"1e-4999", 0, 8},
      {"1e99999", 0, 8},
      // The exponent is read as a long integer: "$FFFFFFFF" is -1, "$FFFF" is 65535.
      {"1e$FFFFFFFF", 0.1L, 0},
      {"1e$FFFF", 0, 8},
      {"1e3000000000", 0, 12},
      {"1e5x", 0, 4},
      {"1e 5", 0, 3},
      {"1e+-5", 0, 4},
      // Divisions by the power are correctly rounded extended values.
      {"0.1", 0.1L, 0},
      {"1e-5", 1e-5L, 0},
      {"-.", 0, 0},
      {"+.e1", 0, 0},
      {"9e1", 90, 0},
      {"\t1", 0, 1},
      {std::string(256, '1'), 0, 256},
  });
}

TEST(TextToReal, IgnoresFlagsRaisedBeforeTheConversion) {
  std::int16_t cd = -1;
  EXPECT_EQ(TextToReal("1e4998", &cd), 0);
  EXPECT_EQ(cd, 7);
  std::feraiseexcept(FE_OVERFLOW | FE_INVALID);
  EXPECT_EQ(TextToReal("45", &cd), 45);
  EXPECT_EQ(cd, 0);
}

// ---- The 6-byte real ------------------------------------------------------------------------

struct StoreCase {
  const char* name;
  long double in;
  long double out;  // after a store and a load
};

TEST(Real48, RoundsToFortySignificantBits) {
  const std::vector<StoreCase> cases = {
      {"45", 45, 45},
      {"90", 90, 90},
      {"1e10", 1e10L, 1e10L},
      {"-45.5", -45.5L, -45.5L},
      {"0.1 to the nearest 40-bit value", 0.1L, std::ldexp(879609302221.0L, -43)},
      {"a tie rounds away from zero", 1 + std::ldexp(1.0L, -40), 1 + std::ldexp(1.0L, -39)},
      {"a negative tie too", -1 - std::ldexp(1.0L, -40), -1 - std::ldexp(1.0L, -39)},
      {"first dropped bit clear", 1 + std::ldexp(1.0L, -41) + std::ldexp(1.0L, -63), 1},
      {"the carry raises the exponent", 2 - std::ldexp(1.0L, -40), 2},
      {"smallest storable 2^-128", std::ldexp(1.0L, -128), std::ldexp(1.0L, -128)},
      {"rounds up to 2^-128", std::ldexp(1 - std::ldexp(1.0L, -41), -128), std::ldexp(1.0L, -128)},
      {"largest 40-bit value below 2^-128", std::ldexp(2 - std::ldexp(1.0L, -39), -129), 0},
      {"2^-129", std::ldexp(1.0L, -129), 0},
      {"a subnormal extended value", std::numeric_limits<long double>::denorm_min(), 0},
      {"largest storable", std::ldexp(2 - std::ldexp(1.0L, -39), 126),
       std::ldexp(2 - std::ldexp(1.0L, -39), 126)},
      {"zero", 0, 0},
      {"negative zero", -0.0L, 0},
  };
  for (const StoreCase& row : cases) {
    SCOPED_TRACE(row.name);
    Real48 stored;
    stored.bytes.fill(0xAA);
    ASSERT_TRUE(StoreReal48(row.in, &stored));
    const long double loaded = LoadReal48(stored);
    EXPECT_EQ(loaded, row.out) << "got " << static_cast<double>(loaded);
    EXPECT_EQ(std::signbit(loaded), row.out < 0);
  }
}

TEST(Real48, RefusesWhatDoesNotFit) {
  const std::vector<StoreCase> cases = {
      {"2^127", std::ldexp(1.0L, 127), 0},
      {"-2^127", -std::ldexp(1.0L, 127), 0},
      {"rounds up to 2^127", std::ldexp(2 - std::ldexp(1.0L, -40), 126), 0},
      {"1e39", 1e39L, 0},
      {"the largest extended", std::numeric_limits<long double>::max(), 0},
      {"infinity", std::numeric_limits<long double>::infinity(), 0},
      {"not a number", std::numeric_limits<long double>::quiet_NaN(), 0},
  };
  for (const StoreCase& row : cases) {
    SCOPED_TRACE(row.name);
    Real48 stored;
    stored.bytes.fill(0xAA);
    EXPECT_FALSE(StoreReal48(row.in, &stored));
    for (std::uint8_t byte : stored.bytes) EXPECT_EQ(byte, 0xAA);  // left as it was
  }
}

TEST(Real48, KeepsItsByteLayout) {
  struct Case {
    long double value;
    std::array<std::uint8_t, 6> bytes;
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 0, 0, 0}},
      {1, {129, 0, 0, 0, 0, 0}},
      {-1.5L, {129, 0, 0, 0, 0, 0xC0}},
      {45, {134, 0, 0, 0, 0, 0x34}},  // 45 = 1.0110100b * 2^5
      {std::ldexp(1.0L, -128), {1, 0, 0, 0, 0, 0}},
      {std::ldexp(2 - std::ldexp(1.0L, -39), 126), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {1 + std::ldexp(1.0L, -39), {129, 1, 0, 0, 0, 0}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(static_cast<double>(row.value));
    Real48 stored;
    ASSERT_TRUE(StoreReal48(row.value, &stored));
    EXPECT_EQ(stored.bytes, row.bytes);
    EXPECT_EQ(LoadReal48(stored), row.value);
  }
}

TEST(Real48, StoresTheAngleOfAnExtremeText) {
  std::int16_t cd = -1;
  Real48 stored;
  ASSERT_TRUE(StoreReal48(TextToReal("1e-4950", &cd), &stored));
  EXPECT_EQ(cd, 0);
  EXPECT_EQ(LoadReal48(stored), 0);
  EXPECT_FALSE(StoreReal48(TextToReal("1e4932", &cd), &stored));
  EXPECT_EQ(cd, 0);  // converts, but the angle cannot hold it
}

}  // namespace
}  // namespace loftan
