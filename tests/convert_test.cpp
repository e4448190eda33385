// The text-to-number conversions of the two prompts, by tables of text, value and error
// position, and the 6-byte real of the angle at the edges of its rounding and range.
#include "entry/convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/extended.h"
#include "extended_text.h"

namespace loftan {
namespace {

using namespace std::string_literals;

Extended Pow2(int n) { return Ldexp(1, n); }
Extended Decimal(const char* text) { return Extended::FromDecimal(text); }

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
  Extended value;
  std::int16_t cd;
};

void CheckReal(const std::vector<RealCase>& cases) {
  for (const RealCase& row : cases) {
    SCOPED_TRACE("text \"" + row.text + "\"");
    std::int16_t cd = -1;
    const Extended value = TextToReal(row.text, &cd);
    EXPECT_EQ(value, row.value);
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
      {"45", 45, 0},       {"  45", 45, 0},   {"+45", 45, 0},    {"45.5", Decimal("45.5"), 0},
      {".5", Pow2(-1), 0}, {"5.", 5, 0},      {".", 0, 0},       {"-30", -30, 0},
      {"4.5e1", 45, 0},    {"4.5E+1", 45, 0}, {"450e-1", 45, 0}, {"1e$A", 10000000000, 0},
      {"90.0", 90, 0},     {"", 0, 1},        {"45 ", 0, 3},     {"4,5", 0, 2},
      {"e5", 0, 1},        {"abc", 0, 1},     {"-", 0, 2},       {"1e", 0, 3},
      {"1e+", 0, 4},       {"1.2.3", 0, 4},   {"1e4999", 0, 7},  {"1e4998", 0, 7},
  });
}

TEST(TextToReal, HandlesTheEdgesOfTheExtendedRange) {
  CheckReal({
      // The extended type has no subnormal numbers: below 2^-16382 a value becomes 0 (x87 would
      // keep a subnormal), which converts all the same and is stored as the angle 0 either way.
      {"1e-4950", 0, 0},
      {"3.3e-4932", 0, 0},
      {"3.4e-4932", Decimal("3.4e-4932"), 0},  // just above 2^-16382
      // 10^4096 straight from the table, and the largest and first unrepresentable decades.
      {"1e4096", Decimal("1e4096"), 0},
      {"1e4932", Decimal("1e4932"), 0},
      {"1e4933", 0, 7},
      {"-1e4998", 0, 8},
      {"0e4998", 0, 0},
      {"1e-4998", 0, 0},  // underflow to 0 is a success
      {"1e-4999", 0, 8},
      {"1e99999", 0, 8},
      // The exponent is read as a long integer: "$FFFFFFFF" is -1, "$FFFF" is 65535.
      {"1e$FFFFFFFF", Decimal("0.1"), 0},
      {"1e$FFFF", 0, 8},
      {"1e3000000000", 0, 12},
      {"1e5x", 0, 4},
      {"1e 5", 0, 3},
      {"1e+-5", 0, 4},
      // Divisions by the power are correctly rounded extended values.
      {"0.1", Decimal("0.1"), 0},
      {"1e-5", Decimal("1e-5"), 0},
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
  Extended in;
  Extended out;  // after a store and a load
};

TEST(Real48, RoundsToFortySignificantBits) {
  const std::vector<StoreCase> cases = {
      {"45", 45, 45},
      {"90", 90, 90},
      {"1e10", 10000000000, 10000000000},
      {"-45.5", Decimal("-45.5"), Decimal("-45.5")},
      {"0.1 to the nearest 40-bit value", Decimal("0.1"), Ldexp(879609302221, -43)},
      {"a tie rounds away from zero", 1 + Pow2(-40), 1 + Pow2(-39)},
      {"a negative tie too", -1 - Pow2(-40), -1 - Pow2(-39)},
      {"first dropped bit clear", 1 + Pow2(-41) + Pow2(-63), 1},
      {"the carry raises the exponent", 2 - Pow2(-40), 2},
      {"smallest storable 2^-128", Pow2(-128), Pow2(-128)},
      {"rounds up to 2^-128", Ldexp(1 - Pow2(-41), -128), Pow2(-128)},
      {"largest 40-bit value below 2^-128", Ldexp(2 - Pow2(-39), -129), 0},
      {"2^-129", Pow2(-129), 0},
      {"the smallest extended value", Extended::SmallestNormal(), 0},
      {"largest storable", Ldexp(2 - Pow2(-39), 126), Ldexp(2 - Pow2(-39), 126)},
      {"zero", 0, 0},
      {"negative zero", -Extended(0), 0},
  };
  for (const StoreCase& row : cases) {
    SCOPED_TRACE(row.name);
    Real48 stored;
    stored.bytes.fill(0xAA);
    ASSERT_TRUE(StoreReal48(row.in, &stored));
    const Extended loaded = LoadReal48(stored);
    EXPECT_EQ(loaded, row.out);
    EXPECT_EQ(loaded.SignBit(), row.out < 0);
  }
}

TEST(Real48, RefusesWhatDoesNotFit) {
  const std::vector<StoreCase> cases = {
      {"2^127", Pow2(127), 0},
      {"-2^127", -Pow2(127), 0},
      {"rounds up to 2^127", Ldexp(2 - Pow2(-40), 126), 0},
      {"1e39", Decimal("1e39"), 0},
      {"the largest extended", Extended::Largest(), 0},
      {"infinity", Extended::Infinity(), 0},
      {"not a number", Extended::NotANumber(), 0},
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
    Extended value;
    std::array<std::uint8_t, 6> bytes;
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 0, 0, 0}},
      {1, {129, 0, 0, 0, 0, 0}},
      {Decimal("-1.5"), {129, 0, 0, 0, 0, 0xC0}},
      {45, {134, 0, 0, 0, 0, 0x34}},  // 45 = 1.0110100b * 2^5
      {Pow2(-128), {1, 0, 0, 0, 0, 0}},
      {Ldexp(2 - Pow2(-39), 126), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {1 + Pow2(-39), {129, 1, 0, 0, 0, 0}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(HexText(row.value));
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
