// Text-to-number conversions of the velocity and angle prompts, and the 6-byte real that holds
// the angle. Integers are built on unsigned 32-bit values so that no input can cause signed
// overflow; reals are built in 80-bit extended with overflow read from the floating-point flags.
#include "entry/convert.h"

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

namespace loftan {
namespace {

static_assert(std::numeric_limits<long double>::max_exponent == 16384,
              "the exponent limits of the real conversion assume the 80-bit extended range");

// A short string holds at most this many characters; a longer text cannot come from the line
// entry and is refused at the first character past them, so positions fit cd and the fraction
// count stays small.
constexpr std::size_t kMaxText = 255;

constexpr char kSpace = ' ';
constexpr char kHexMark = '$';
constexpr char kPoint = '.';

// Before a decimal digit the magnitude must be below 2^28: then magnitude * 10 + 9 still fits
// 32 unsigned bits, and the range test after the last digit decides.
constexpr std::uint32_t kDecimalLimit = 268435456;
// A hexadecimal digit shifts the value 4 bits left: any set bit here would be lost.
constexpr std::uint32_t kHexOutBits = 0xF0000000u;
constexpr std::uint32_t kMaxPositive = 2147483647u;
constexpr std::uint32_t kMaxNegative = 2147483648u;  // magnitude of -2147483648

// The exponent lies strictly between these, which also keeps it within a signed 16-bit integer.
constexpr std::int32_t kExponentLow = -4999;
constexpr std::int32_t kExponentHigh = 4999;

// 10^(n mod 8) exactly, then the nearest extended values of 10^(8 * 2^b) for bit b of n div 8.
constexpr int kSmallPowerSpan = 8;
constexpr long double kExactPowers[kSmallPowerSpan] = {
    1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L, 10000000.0L};
constexpr long double kBigPowers[] = {1e8L,   1e16L,  1e32L,   1e64L,   1e128L,
                                      1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
constexpr std::uint32_t kLargestStep = 4096;  // applied on its own first when |k| exceeds it
constexpr long double kLargestPower = kBigPowers[std::size(kBigPowers) - 1];
static_assert((kSmallPowerSpan << (std::size(kBigPowers) - 1)) == kLargestStep,
              "the table must reach 10^4096 so that every |k| up to 4096 is covered");

constexpr int kFailureFlags = FE_OVERFLOW | FE_INVALID;

// The 6-byte real: 40 significant bits with the leading one implicit, the exponent byte biased.
constexpr int kExtendedBits = 64;
constexpr int kDroppedBits = kExtendedBits - 40;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << kFractionBits;
constexpr int kExponentBias = 129;  // exponent byte 1 is 2^-128, byte 0 means zero
constexpr int kMinPower = -128;     // smallest storable magnitude 2^-128
constexpr int kMaxPower = 126;      // below 2^127
constexpr std::uint8_t kSignBit = 0x80;
constexpr int kLowFractionBytes = 4;   // bytes 1..4: fraction bits 0..31, lowest first
constexpr int kTopFractionShift = 32;  // fraction bits 32..38 share byte 5 with the sign

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1-based position of the character at 0-based index i (or just past the end when i == size).
constexpr std::int16_t Position(std::size_t i) { return static_cast<std::int16_t>(i + 1); }

constexpr std::int32_t Signed(std::uint32_t bits, bool negative) {
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

// The long-integer reading after any leading spaces: optional sign, then "$" and hexadecimal
// digits or decimal digits, running to the end of the text. Shared by TextToLong and the
// exponent of TextToReal. Gives 0, or the 1-based position where reading stopped.
std::int16_t ReadLongInteger(std::string_view text, std::size_t i, std::int32_t* value) {
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= n) return Position(i);

  if (text[i] == kHexMark) {
    ++i;
    if (i >= n) return Position(i);
    std::uint32_t bits = 0;
    for (; i < n; ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0 || (bits & kHexOutBits) != 0) return Position(i);
      bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    // The 32 bits are two's complement: "$FFFFFFFF" is -1, and no range is tested.
    *value = Signed(bits, negative);
    return 0;
  }

  std::uint32_t magnitude = 0;
  for (; i < n; ++i) {
    if (!IsDigit(text[i]) || magnitude >= kDecimalLimit) return Position(i);
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (magnitude > (negative ? kMaxNegative : kMaxPositive)) return Position(n);
  *value = Signed(magnitude, negative);
  return 0;
}

std::size_t SkipSpaces(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == kSpace) ++i;
  return i;
}

}  // namespace

std::int32_t TextToLong(std::string_view text, std::int16_t* cd) {
  if (text.size() > kMaxText) {
    *cd = Position(kMaxText);
    return 0;
  }
  const std::size_t i = SkipSpaces(text);
  if (i >= text.size()) {
    *cd = Position(i);
    return 0;
  }
  std::int32_t value = 0;
  *cd = ReadLongInteger(text, i, &value);
  return *cd == 0 ? value : 0;
}

long double TextToReal(std::string_view text, std::int16_t* cd) {
  const std::size_t n = text.size();
  if (n > kMaxText) {
    *cd = Position(kMaxText);
    return 0;
  }
  std::size_t i = SkipSpaces(text);
  if (i >= n) {
    *cd = Position(i);
    return 0;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }

  // Volatile, so that every operation is carried out in order between clearing and testing the
  // flags, and none is folded or moved across the flag calls.
  std::feclearexcept(kFailureFlags);
  volatile long double value = 0.0L;
  const std::size_t mantissa_start = i;
  for (; i < n && IsDigit(text[i]); ++i) value = value * 10.0L + (text[i] - '0');
  std::int32_t fraction_digits = 0;
  if (i < n && text[i] == kPoint) {
    ++i;
    for (; i < n && IsDigit(text[i]); ++i) {
      value = value * 10.0L + (text[i] - '0');
      ++fraction_digits;
    }
  }
  if (i == mantissa_start) {
    *cd = Position(i);
    return 0;
  }

  std::int32_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    const std::int16_t failure = ReadLongInteger(text, i + 1, &exponent);
    if (failure != 0) {
      *cd = failure;
      return 0;
    }
    i = n;  // the exponent runs to the end of the text
    if (exponent <= kExponentLow || exponent >= kExponentHigh) {
      *cd = Position(i);
      return 0;
    }
  }

  // Both terms are small (|exponent| < 4999, fraction_digits < 256): no overflow here.
  const std::int32_t k = exponent - fraction_digits;
  const bool up = k >= 0;
  std::uint32_t steps = static_cast<std::uint32_t>(up ? k : -k);
  if (steps > kLargestStep) {
    value = up ? value * kLargestPower : value / kLargestPower;
    steps -= kLargestStep;
  }
  volatile long double power = kExactPowers[steps % kSmallPowerSpan];
  std::uint32_t big = steps / kSmallPowerSpan;
  for (const long double factor : kBigPowers) {
    if ((big & 1u) != 0) power = power * factor;
    big >>= 1;
  }
  value = up ? value * power : value / power;
  if (negative) value = -value;

  // An underflow only makes the value tiny or 0; it is not a failure.
  if (std::fetestexcept(kFailureFlags) != 0 || i < n) {
    *cd = Position(i);
    return 0;
  }
  *cd = 0;
  return value;
}

bool StoreReal48(long double value, Real48* out) {
  if (!std::isfinite(value)) return false;
  Real48 stored{};
  if (value != 0.0L) {
    int binary_exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &binary_exponent);  // [0.5, 1)
    // Exact: an extended value has at most 64 significant bits, and this is below 2^64.
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, kExtendedBits));
    std::uint64_t kept = significand >> kDroppedBits;
    if (((significand >> (kDroppedBits - 1)) & 1u) != 0) ++kept;  // ties away from zero
    int power = binary_exponent - 1;                              // magnitude is 1.f * 2^power
    if (kept > (kLeadingBit | kFractionMask)) {  // the carry ran out of the 40 bits
      kept >>= 1;
      ++power;
    }
    if (power > kMaxPower) return false;
    if (power >= kMinPower) {
      const std::uint64_t bits = kept & kFractionMask;
      stored.bytes[0] = static_cast<std::uint8_t>(power + kExponentBias);
      for (int b = 0; b < kLowFractionBytes; ++b) {
        stored.bytes[1 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
      }
      stored.bytes[5] = static_cast<std::uint8_t>(bits >> kTopFractionShift);
      if (std::signbit(value)) stored.bytes[5] |= kSignBit;
    }
  }
  *out = stored;
  return true;
}

long double LoadReal48(const Real48& value) {
  const std::uint8_t exponent = value.bytes[0];
  if (exponent == 0) return 0.0L;
  std::uint64_t bits = static_cast<std::uint64_t>(value.bytes[5] & ~kSignBit) << kTopFractionShift;
  for (int b = 0; b < kLowFractionBytes; ++b) {
    bits |= static_cast<std::uint64_t>(value.bytes[1 + b]) << (8 * b);
  }
  const long double magnitude = std::ldexp(static_cast<long double>(kLeadingBit | bits),
                                           exponent - kExponentBias - kFractionBits);
  return (value.bytes[5] & kSignBit) != 0 ? -magnitude : magnitude;
}

}  // namespace loftan
