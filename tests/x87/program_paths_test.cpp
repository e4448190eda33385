// The program's own floating-point paths against the same paths written in x87 long double, as
// the program had them before it moved to its own extended type: the angle text's conversion
// and its stored bytes, the launch components, and the flight's gravity term.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "base/extended.h"
#include "base/wrap.h"
#include "entry/convert.h"
#include "extended_cases.h"
#include "main/flight.h"
#include "x87_support.h"

namespace loftan::test {
namespace {

constexpr int kTexts = 1'000'000;
constexpr int kLaunches = 250'000;
// Far enough to meet both limits: x * x * 9.81 leaves the long integer range from 14796 on, and x
// * x itself wraps from 46341 on.
constexpr std::int32_t kGravityReach = 200'000;

// ---- The reference: the conversion and the 6-byte real in long double, with x87's flags ----

namespace x87 {

constexpr std::size_t kMaxText = 255;
constexpr long double kExactPowers[] = {1.0L,     10.0L,     100.0L,     1000.0L,
                                        10000.0L, 100000.0L, 1000000.0L, 10000000.0L};
// Entry j is 10^(8 * 2^j), the factor for bit j of the power's number of eights.
constexpr long double kBigPowers[] = {1e8L,   1e16L,  1e32L,   1e64L,   1e128L,
                                      1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Error positions count from 1, so the position of index n is one past the end of the text.
constexpr std::int16_t Position(std::size_t i) { return static_cast<std::int16_t>(i + 1); }

// Gives the value with *cd = 0, or 0 with *cd at the position where reading failed.
long double TextToReal(std::string_view text, std::int16_t* cd) {
  const std::size_t n = text.size();
  if (n > kMaxText) {
    *cd = Position(kMaxText);
    return 0;
  }
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  // Empty or all blank: the position is one past the end, so 1 for "" and 4 for three blanks.
  if (i >= n) {
    *cd = Position(i);
    return 0;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  // The flags are sticky; one left by earlier arithmetic would make the check at the end refuse a
  // good text.
  std::feclearexcept(FE_OVERFLOW | FE_INVALID);
  // Volatile keeps the arithmetic at run time and between the clearing and the testing of the
  // flags.
  volatile long double value = 0.0L;
  const std::size_t start = i;
  for (; i < n && IsDigit(text[i]); ++i) value = value * 10.0L + (text[i] - '0');
  std::int32_t fraction_digits = 0;
  if (i < n && text[i] == '.') {
    // The point is dropped and its digits counted: "12.5" gives 125 with fraction_digits 1, put
    // right by the scaling below.
    for (++i; i < n && IsDigit(text[i]); ++i, ++fraction_digits) {
      value = value * 10.0L + (text[i] - '0');
    }
  }
  // Nothing was read after the sign. A lone "." has moved i, so it goes on with the value 0.
  if (i == start) {
    *cd = Position(i);
    return 0;
  }
  std::int32_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    // The exponent is a long integer running to the end, read as the velocity is, but with no
    // blanks in front.
    std::int16_t failure = 0;
    if (i + 1 < n && text[i + 1] == ' ') {
      failure = Position(i + 1);
    } else {
      exponent = TextToLong(text.substr(i + 1), &failure);
      // The failure is counted from the start of the exponent, so the part before it is added: in
      // "12e5x", position 2 of "5x" becomes 2 + 3 = 5.
      if (failure != 0) failure = static_cast<std::int16_t>(failure + Position(i));
    }
    if (failure != 0) {
      *cd = failure;
      return 0;
    }
    i = n;
    if (exponent <= -4999 || exponent >= 4999) {
      *cd = Position(i);
      return 0;
    }
  }
  // For "12.5e3" this is 3 - 1 = 2, and 125 * 100 = 12500.
  const std::int32_t k = exponent - fraction_digits;
  std::uint32_t steps = static_cast<std::uint32_t>(k >= 0 ? k : -k);
  // Scaling in two parts keeps the power itself from overflowing: 10^4990 has no long double,
  // though a value with many fraction digits may still need it.
  if (steps > 4096) {
    value = k >= 0 ? value * 1e4096L : value / 1e4096L;
    steps -= 4096;
  }
  // The power is built from its remainder and its eights: 29 steps are 5 + 8 * 3, so 1e5 * 1e8 *
  // 1e16.
  volatile long double power = kExactPowers[steps % 8];
  std::uint32_t big = steps / 8;
  for (const long double factor : kBigPowers) {
    if ((big & 1u) != 0) power = power * factor;
    big >>= 1;
  }
  // Dividing, not multiplying by a rounded negative power, keeps small cases to one rounding:
  // "1.5" is 15 / 10.
  value = k >= 0 ? value * power : value / power;
  if (negative) value = -value;
  // Trailing characters fail here too: "12x" stops at position 3. An overflow is reported one past
  // the end.
  if (std::fetestexcept(FE_OVERFLOW | FE_INVALID) != 0 || i < n) {
    *cd = Position(i);
    return 0;
  }
  *cd = 0;
  return value;
}

// Packs a biased exponent into byte 0, 39 fraction bits into bytes 1 to 5, lowest first, and the
// sign into the top bit of byte 5. On false *out is untouched.
bool StoreReal48(long double value, Real48* out) {
  if (!std::isfinite(value)) return false;
  Real48 stored{};
  if (value != 0.0L) {
    int binary_exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &binary_exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    std::uint64_t kept = significand >> 24;
    // Bit 23 is the highest one dropped, so halves round up in magnitude, not to even.
    if (((significand >> 23) & 1u) != 0) ++kept;
    int power = binary_exponent - 1;
    // Rounding carried into a 41st bit: 2^40 becomes 2^39 with the exponent one higher.
    if (kept > (std::uint64_t{1} << 40) - 1) {
      kept >>= 1;
      ++power;
    }
    if (power > 126) return false;
    // Smaller values are stored as zero, not refused, and lose their sign; exponent byte 0 is kept
    // for zero.
    if (power >= -128) {
      // The leading 1 is implied. For 1.5 the bits left are 0x4000000000, so byte 5 is 0x40 and
      // byte 0 is 129.
      const std::uint64_t bits = kept & ((std::uint64_t{1} << 39) - 1);
      stored.bytes[0] = static_cast<std::uint8_t>(power + 129);
      for (std::size_t b = 0; b < 4; ++b)
        stored.bytes[1 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
      stored.bytes[5] = static_cast<std::uint8_t>(bits >> 32);
      if (std::signbit(value)) stored.bytes[5] |= 0x80;
    }
  }
  *out = stored;
  return true;
}

long double LoadReal48(const Real48& value) {
  if (value.bytes[0] == 0) return 0.0L;
  std::uint64_t bits = static_cast<std::uint64_t>(value.bytes[5] & 0x7F) << 32;
  for (std::size_t b = 0; b < 4; ++b)
    bits |= static_cast<std::uint64_t>(value.bytes[1 + b]) << (8 * b);
  // 168 is the bias 129 plus the 39 fraction bits: byte 129 with no fraction gives 2^39 * 2^-39 =
  // 1.
  const long double magnitude =
      std::ldexp(static_cast<long double>((std::uint64_t{1} << 39) | bits), value.bytes[0] - 168);
  return (value.bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

bool RoundToLong(long double value, std::int32_t* out) {
  if (!std::isfinite(value)) return false;
  // Halves go to even in the default rounding mode: 2.5 gives 2. The range is checked after
  // rounding, so 2147483647.4 still fits.
  const long double rounded = std::nearbyint(value);
  if (rounded < -2147483648.0L || rounded > 2147483647.0L) return false;
  *out = static_cast<std::int32_t>(rounded);
  return true;
}

// The cosine correctly rounded to 64 bits by MPFR, or glibc's cosl.
long double CorrectCos(long double x) {
  mpfr_t value;
  mpfr_init2(value, 64);
  mpfr_set_ld(value, x, MPFR_RNDN);
  mpfr_cos(value, value, MPFR_RNDN);
  const long double result = mpfr_get_ld(value, MPFR_RNDN);
  mpfr_clear(value);
  return result;
}

bool LaunchComponents(std::int32_t v, const Real48& angle, bool correct_cos, std::int32_t* vox,
                      std::int32_t* voy) {
  const long double radians = x87::LoadReal48(angle) / 57.29577951308232L;
  const long double cosine = correct_cos ? CorrectCos(radians) : std::cos(radians);
  // vox is written before voy is known, so a failure further down leaves vox set and voy as it
  // was.
  if (!x87::RoundToLong(static_cast<long double>(v) * cosine, vox)) return false;
  // The squares wrap as long integers do: 65536 at 0 degrees gives 0 - 0, so voy is 0. A negative
  // difference has no root and is refused.
  const std::int32_t difference = WrapSub(WrapMul(v, v), WrapMul(*vox, *vox));
  if (difference < 0) return false;
  return x87::RoundToLong(std::sqrt(static_cast<long double>(difference)), voy);
}

}  // namespace x87

// Texts as a user might type them at the angle prompt, and worse.
std::string AngleText(OperandSource& source) {
  // 31 of the 38 characters are digits, so many random texts get some way before they fail.
  static constexpr std::string_view kAlphabet = "0123456789012345678901234567890.+-eE $";
  switch (source.Below(4)) {
    case 0: return source.NextDecimal();
    case 1: {
      std::string text;
      const int length = 1 + static_cast<int>(source.Below(12));
      for (int i = 0; i < length; ++i) text.push_back(kAlphabet[source.Below(kAlphabet.size())]);
      return text;
    }
    default: {
      std::string text = std::to_string(static_cast<int>(source.Below(720)) - 360);
      if (source.Coin()) text += "." + std::to_string(source.Below(100000));
      if (source.Below(4) == 0) text += "e" + std::to_string(static_cast<int>(source.Below(9)) - 4);
      return text;
    }
  }
}

std::string Bytes(const Real48& real) {
  char text[32];
  std::snprintf(text, sizeof text, "%02x %02x %02x %02x %02x %02x", real.bytes[0], real.bytes[1],
                real.bytes[2], real.bytes[3], real.bytes[4], real.bytes[5]);
  return text;
}

TEST(ProgramPaths, AngleTextsConvertAndStoreAsInLongDouble) {
  OperandSource source(0xa261e);
  Tally values("angle text value");
  Tally positions("angle text error position");
  Tally stored("angle stored bytes");
  for (int i = 0; i < Count(kTexts); ++i) {
    const std::string text = AngleText(source);
    // A start value that is no valid position shows up if just one side fails to write it.
    std::int16_t cd = -1;
    std::int16_t x87_cd = -1;
    const Extended value = TextToReal(text, &cd);
    const long double x87_value = x87::TextToReal(text, &x87_cd);
    values.Compare(ToBits(value), FromLongDouble(x87_value), [&] { return "\"" + text + "\""; });
    positions.Same(cd == x87_cd, [&] {
      return "\"" + text + "\": ours " + std::to_string(cd) + ", x87 " + std::to_string(x87_cd);
    });
    // Both start as zeros, so a refusal must also leave the same bytes behind.
    Real48 ours{};
    Real48 theirs{};
    const bool fits = StoreReal48(value, &ours);
    const bool x87_fits = x87::StoreReal48(x87_value, &theirs);
    stored.Same(fits == x87_fits && ours.bytes == theirs.bytes, [&] {
      return "\"" + text + "\": ours " + (fits ? Bytes(ours) : "refused") + ", x87 " +
             (x87_fits ? Bytes(theirs) : "refused");
    });
  }
}

// With a correctly rounded cosine the long double path gives the same components; with glibc's
// cosl (within a unit in the last place) vox could differ only where v * cos lies that close
// to a half-integer, which is counted.
TEST(ProgramPaths, LaunchComponentsAreThoseOfLongDouble) {
  OperandSource source(0x1a0c4);
  Tally launches("launch components");
  long cosl_changed_vox = 0;
  long compared = 0;
  for (int i = 0; i < Count(kLaunches); ++i) {
    std::int32_t v = 0;
    switch (source.Below(4)) {
      case 0: v = static_cast<std::int32_t>(source.Below(2001)) - 1000; break;
      case 1: v = static_cast<std::int32_t>(source.Below(65535)) - 32767; break;
      case 2: v = static_cast<std::int32_t>(source.Bits()); break;
      // At 60 degrees an odd v puts v * cos just below a half: 3 gives 1.4999..., so vox is 1 and
      // voy is the root of 8 rounded, 3.
      default: v = 2 * static_cast<std::int32_t>(source.Below(500)) + 1; break;  // odd, for 60
    }
    const std::string text =
        source.Below(4) == 0 ? "60" : AngleText(source);  // 60: cos is just below 1/2
    std::int16_t cd = 0;
    Real48 angle{};
    // The error position is not looked at: only angles that cannot be stored are skipped.
    if (!StoreReal48(TextToReal(text, &cd), &angle)) continue;
    // -7 marks a component that was not written, so the comparison also covers what a failed
    // launch leaves behind.
    std::int32_t vox = -7;
    std::int32_t voy = -7;
    std::int32_t x87_vox = -7;
    std::int32_t x87_voy = -7;
    const bool ok = LaunchComponents(v, angle, &vox, &voy);
    const bool x87_ok = x87::LaunchComponents(v, angle, true, &x87_vox, &x87_voy);
    launches.Same(ok == x87_ok && vox == x87_vox && voy == x87_voy, [&] {
      return std::to_string(v) + " m/s at \"" + text + "\": ours " + std::to_string(vox) + " " +
             std::to_string(voy) + ", x87 " + std::to_string(x87_vox) + " " +
             std::to_string(x87_voy);
    });
    std::int32_t libm_vox = -7;
    std::int32_t libm_voy = -7;
    x87::LaunchComponents(v, angle, false, &libm_vox, &libm_voy);
    ++compared;
    // Counted and printed only; a difference here does not fail the test.
    if (libm_vox != x87_vox) ++cosl_changed_vox;
  }
  std::printf(
      "launch components: cosl in place of the correctly rounded cosine changed vox in "
      "%ld of %ld launches\n",
      cosl_changed_vox, compared);
}

TEST(ProgramPaths, GravityTermIsThatOfLongDouble) {
  Tally terms("gravity term");
  for (std::int32_t x = -kGravityReach; x <= kGravityReach; ++x) {
    std::int32_t ours = -7;
    std::int32_t theirs = -7;
    const bool ok = GravityTerm(x, &ours);
    // The square wraps before it is widened; widening x first would give the true square and miss
    // the wrapped cases.
    const bool x87_ok = x87::RoundToLong(static_cast<long double>(WrapMul(x, x)) * 9.81L, &theirs);
    terms.Same(ok == x87_ok && ours == theirs, [&] { return "x = " + std::to_string(x); });
  }
}

}  // namespace
}  // namespace loftan::test
