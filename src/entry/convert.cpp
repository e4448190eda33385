// Text-to-number conversions of the velocity and angle prompts, and the 6-byte real that holds
// the angle. Integers are built on unsigned 32-bit values so that no input can cause signed
// overflow; reals are built in extended precision, where an overflow or an invalid operation
// leaves an infinity or a NaN that every later step carries to the result.
#include "entry/convert.h"

#include <array>
#include <cstddef>

#include "base/extended.h"

namespace loftan {
namespace {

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
constexpr std::array<std::int32_t, kSmallPowerSpan> kExactPowers = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
const std::array<Extended, 10> kBigPowers = {
    Extended::FromDecimal("1e8"),    Extended::FromDecimal("1e16"),
    Extended::FromDecimal("1e32"),   Extended::FromDecimal("1e64"),
    Extended::FromDecimal("1e128"),  Extended::FromDecimal("1e256"),
    Extended::FromDecimal("1e512"),  Extended::FromDecimal("1e1024"),
    Extended::FromDecimal("1e2048"), Extended::FromDecimal("1e4096")};
constexpr std::uint32_t kLargestStep = 4096;  // applied on its own first when |k| exceeds it
static_assert((kSmallPowerSpan << (std::tuple_size_v<decltype(kBigPowers)> - 1)) == kLargestStep,
              "the table must reach 10^4096 so that every |k| up to 4096 is covered");

// The 6-byte real: 40 significant bits with the leading one implicit, the exponent byte biased.
constexpr int kDroppedBits = 64 - 40;  // of the extended significand, 40 bits are kept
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

Extended TextToReal(std::string_view text, std::int16_t* cd) {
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

  Extended value = 0;
  const std::size_t mantissa_start = i;
  for (; i < n && IsDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  std::int32_t fraction_digits = 0;
  if (i < n && text[i] == kPoint) {
    ++i;
    for (; i < n && IsDigit(text[i]); ++i) {
      value = value * 10 + (text[i] - '0');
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
    value = up ? value * kBigPowers.back() : value / kBigPowers.back();
    steps -= kLargestStep;
  }
  Extended power = kExactPowers[steps % kSmallPowerSpan];
  std::uint32_t big = steps / kSmallPowerSpan;
  for (const Extended& factor : kBigPowers) {
    if ((big & 1u) != 0) power = power * factor;
    big >>= 1;
  }
  value = up ? value * power : value / power;
  if (negative) value = -value;

  // An overflow leaves an infinity, an invalid operation a NaN. An underflow only makes the
  // value tiny or 0; it is not a failure.
  if (!value.IsFinite() || i < n) {
    *cd = Position(i);
    return 0;
  }
  *cd = 0;
  return value;
}

bool StoreReal48(const Extended& value, Real48* out) {
  if (!value.IsFinite()) return false;
  Real48 stored{};
  ExtendedParts parts;
  if (Decompose(value, &parts)) {
    const std::uint64_t significand = parts.significand;
    std::uint64_t kept = significand >> kDroppedBits;
    if (((significand >> (kDroppedBits - 1)) & 1u) != 0) ++kept;  // ties away from zero
    std::int32_t power = parts.exponent;                          // magnitude is 1.f * 2^power
    if (kept > (kLeadingBit | kFractionMask)) {  // the carry ran out of the 40 bits
      kept >>= 1;
      ++power;
    }
    if (power > kMaxPower) return false;
    if (power >= kMinPower) {
      const std::uint64_t bits = kept & kFractionMask;
      stored.bytes[0] = static_cast<std::uint8_t>(power + kExponentBias);
      for (std::size_t b = 0; b < kLowFractionBytes; ++b) {
        stored.bytes[1 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
      }
      stored.bytes[5] = static_cast<std::uint8_t>(bits >> kTopFractionShift);
      if (parts.negative) stored.bytes[5] |= kSignBit;
    }
  }
  *out = stored;
  return true;
}

Extended LoadReal48(const Real48& value) {
  const std::uint8_t exponent = value.bytes[0];
  if (exponent == 0) return 0;
  std::uint64_t bits = static_cast<std::uint64_t>(value.bytes[5] & ~kSignBit) << kTopFractionShift;
  for (std::size_t b = 0; b < kLowFractionBytes; ++b) {
    bits |= static_cast<std::uint64_t>(value.bytes[1 + b]) << (8 * b);
  }
  ExtendedParts parts;
  parts.negative = (value.bytes[5] & kSignBit) != 0;
  parts.exponent = exponent - kExponentBias;
  parts.significand = (kLeadingBit | bits) << kDroppedBits;
  return Extended::FromParts(parts);
}

}  // namespace loftan
