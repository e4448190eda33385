// Families of operands for the extended type's checks, built from raw generator bits so that
// every CPU draws the same ones. Near-ties are constructed with modular arithmetic on the
// significands in 128-bit unsigned integers: the compiler's where it has them, else Boost's
// (32-bit targets such as armhf), which wrap the same way.
#include "extended_cases.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>

#include "extended_text.h"

#ifndef __SIZEOF_INT128__
#include <boost/multiprecision/cpp_int.hpp>
#endif

namespace loftan::test {
namespace {

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 U128;  // GCC and Clang on every 64-bit target and in wasm
#else
using U128 = boost::multiprecision::uint128_t;  // unchecked: arithmetic modulo 2^128
#endif

// A signed value modulo 2^128, as the compiler's conversion gives it.
U128 Wrapped(std::int64_t value) {
  const U128 magnitude = value < 0 ? U128(0 - static_cast<std::uint64_t>(value)) : U128(value);
  return value < 0 ? U128(0) - magnitude : magnitude;
}

// The low 64 bits; spelt out, since narrowing a Boost integer need not wrap.
std::uint64_t Low64(const U128& value) {
  return static_cast<std::uint64_t>(value & U128(~std::uint64_t{0}));
}

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint16_t kExponentMask = 0x7FFF;
constexpr std::uint64_t kQuietNaN = 0xC000000000000000u;
// Constructed near-ties sit within 2^kNearTieBits units of the last place's 2^-64 of a midpoint.
constexpr int kNearTieBits = 20;

// The inverse of an odd number modulo 2^128 by Newton's iteration (each step doubles the
// correct bits, from the 3 that x = a already has).
U128 OddInverse(U128 a) {
  U128 x = a;
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

// Shifts a 64-bit magnitude, not 0, so that bit 63 is set; *exponent is adjusted so that
// the value significand * 2^(exponent - 63) stays the same.
std::uint64_t Normalise(std::uint64_t magnitude, int* exponent) {
  const int shift = std::countl_zero(magnitude);
  *exponent -= shift;
  return magnitude << shift;
}

// An odd number with exactly `bits` bits.
std::uint64_t OddWithBits(std::uint64_t random, int bits) {
  if (bits >= 64) return random | kTop | 1u;
  const std::uint64_t top = std::uint64_t{1} << (bits - 1);
  return (random & (top - 1)) | top | 1u;
}

// A digit string of n digits from raw bits.
std::string Digits(std::mt19937_64& rng, int n, bool leading_nonzero) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    int digit = static_cast<int>(rng() % 10);
    if (i == 0 && leading_nonzero && digit == 0) digit = 1;
    text.push_back(static_cast<char>('0' + digit));
  }
  return text;
}

}  // namespace

Bits80 Normal(bool negative, int exponent, std::uint64_t significand) {
  exponent = std::clamp(exponent, kMinExponent, kMaxExponent);  // no subnormal operands
  Bits80 bits;
  bits.significand = significand | kTop;
  bits.sign_exponent =
      static_cast<std::uint16_t>((negative ? kSignBit : 0) | (exponent + kExponentBias));
  return bits;
}

Bits80 Zero(bool negative) {
  Bits80 bits;
  bits.sign_exponent = negative ? kSignBit : 0;
  return bits;
}

Bits80 Infinity(bool negative) {
  Bits80 bits;
  bits.significand = kTop;
  bits.sign_exponent = static_cast<std::uint16_t>((negative ? kSignBit : 0) | kExponentMask);
  return bits;
}

Bits80 QuietNaN() {
  Bits80 bits;
  bits.significand = kQuietNaN;
  bits.sign_exponent = kExponentMask;
  return bits;
}

bool IsNaN(const Bits80& bits) {
  return (bits.sign_exponent & kExponentMask) == kExponentMask && (bits.significand << 1) != 0;
}
bool IsZero(const Bits80& bits) {
  return (bits.sign_exponent & kExponentMask) == 0 && bits.significand == 0;
}
bool IsSubnormal(const Bits80& bits) {
  return (bits.sign_exponent & kExponentMask) == 0 && bits.significand != 0;
}
bool IsSmallestNormal(const Bits80& bits) {
  return (bits.sign_exponent & kExponentMask) == 1 && bits.significand == kTop;
}

Extended ToExtended(const Bits80& bits) {
  const bool negative = (bits.sign_exponent & kSignBit) != 0;
  const int biased = bits.sign_exponent & kExponentMask;
  if (IsNaN(bits)) return Extended::NotANumber();
  if (biased == kExponentMask) return negative ? -Extended::Infinity() : Extended::Infinity();
  if (bits.significand == 0) return negative ? -Extended(0) : Extended(0);
  int exponent = (biased == 0 ? 1 : biased) - kExponentBias;
  const std::uint64_t significand = Normalise(bits.significand, &exponent);
  return Extended::FromParts({negative, exponent, significand});
}

Bits80 ToBits(const Extended& value) {
  if (value.IsNan()) return QuietNaN();
  if (!value.IsFinite()) return Infinity(value.SignBit());
  ExtendedParts parts;
  if (!Decompose(value, &parts)) return Zero(value.SignBit());
  return Normal(parts.negative, parts.exponent, parts.significand);
}

std::string Text(const Bits80& bits) {
  char text[80];
  std::snprintf(text, sizeof text, "%s (%04x %016" PRIx64 ")", HexText(ToExtended(bits)).c_str(),
                bits.sign_exponent, bits.significand);
  return text;
}

const char* Name(Operation operation) {
  switch (operation) {
    case Operation::kAdd: return "add";
    case Operation::kSubtract: return "subtract";
    case Operation::kMultiply: return "multiply";
    case Operation::kDivide: return "divide";
    case Operation::kSqrt: return "sqrt";
  }
  return "?";
}

std::uint64_t StreamSeed(Operation operation) {
  return 0x5eed0000u + static_cast<std::uint64_t>(operation);
}

Extended Apply(Operation operation, const Extended& a, const Extended& b) {
  switch (operation) {
    case Operation::kAdd: return a + b;
    case Operation::kSubtract: return a - b;
    case Operation::kMultiply: return a * b;
    case Operation::kDivide: return a / b;
    case Operation::kSqrt: return Sqrt(a);
  }
  return Extended::NotANumber();
}

std::uint64_t OperandSource::Significand() {
  const std::uint64_t random = rng_();
  switch (rng_() % 8) {
    case 0: {  // mostly ones
      const std::uint64_t shift = rng_() % 64;
      return ~(random & (rng_() >> shift));
    }
    case 1: return kTop | (random >> (rng_() % 64));         // mostly zeros below the top
    case 2: return kTop | (random & 0xFF) | (random << 60);  // sparse low and high bits
    default: return random | kTop;
  }
}

Bits80 OperandSource::Random(bool negative, int low, int high) {
  const int exponent = Exponent(low, high);
  return Normal(negative, exponent, Significand());
}

int OperandSource::Exponent(int low, int high) {
  low = std::max(low, kMinExponent);
  high = std::min(high, kMaxExponent);
  if (high < low) return low;
  return low + static_cast<int>(rng_() % static_cast<std::uint64_t>(high - low + 1));
}

Bits80 OperandSource::Special() {
  const bool negative = Coin();
  switch (rng_() % 7) {
    case 0: return Zero(negative);
    case 1: return Infinity(negative);
    case 2: return QuietNaN();
    case 3: return Normal(negative, kMaxExponent, ~std::uint64_t{0});  // the largest
    case 4: return Normal(negative, kMinExponent, kTop);               // the smallest
    case 5: return Normal(negative, 0, kTop);                          // one
    default: return Random(negative, kMinExponent, kMaxExponent);
  }
}

Operands OperandSource::Next(Operation operation) {
  switch (operation) {
    case Operation::kAdd:
    case Operation::kSubtract: return AddCase();
    case Operation::kMultiply: return MultiplyCase();
    case Operation::kDivide: return DivideCase();
    case Operation::kSqrt: return SqrtCase();
  }
  return {};
}

Operands OperandSource::AddCase() {
  const bool sa = Coin();
  const bool sb = Coin();
  switch (rng_() % 8) {
    case 0: {  // anywhere in the range
      return {Random(sa, kMinExponent, kMaxExponent), Random(sb, kMinExponent, kMaxExponent)};
    }
    case 1:
    case 2:
    case 3: {  // close exponents: cancellation and the sticky bits of the alignment
      const int ea = Exponent(-16000, 16000);
      const int d = static_cast<int>(rng_() % 4 == 0 ? 62 + rng_() % 5 : rng_() % 70);
      return {Normal(sa, ea, Significand()), Normal(sb, ea - d, Significand())};
    }
    case 4: {  // b an odd multiple of half a's last place: the exact sum lies halfway
      const int ea = Exponent(-16000, 16000);
      const int d = 1 + static_cast<int>(rng_() % 64);  // b's exponent is ea - d
      const std::uint64_t odd = OddWithBits(rng_(), 65 - d);
      return {Normal(sa, ea, Significand()), Normal(sb, ea - d, odd << (d - 1))};
    }
    case 5: {  // near overflow
      const int ea = kMaxExponent - static_cast<int>(rng_() % 2);
      const Bits80 a = Normal(sa, ea, Significand());
      const int eb = ea - static_cast<int>(rng_() % 66);
      return {a, Normal(sa, eb, Significand())};
    }
    case 6: {  // near the smallest normal, where sums and differences fall below it
      const int ea = kMinExponent + static_cast<int>(rng_() % 70);
      const Bits80 a = Normal(sa, ea, Significand());
      const int eb = ea - static_cast<int>(rng_() % 3);
      return {a, Normal(sb, eb, Significand())};
    }
    default: return {Special(), Coin() ? Special() : Random(sb, -100, 100)};
  }
}

Operands OperandSource::MultiplyCase() {
  const bool sa = Coin();
  const bool sb = Coin();
  // Exponents of the operands whose product lands at about 2^target.
  auto split = [this](int target, int* ea, int* eb) {
    *ea = Exponent(std::max(kMinExponent, target - kMaxExponent),
                   std::min(kMaxExponent, target - kMinExponent));
    *eb = std::clamp(target - *ea, kMinExponent, kMaxExponent);
  };
  int ea = 0;
  int eb = 0;
  switch (rng_() % 8) {
    case 0:
    case 1: {
      split(Exponent(kMinExponent, kMaxExponent), &ea, &eb);
      return {Normal(sa, ea, Significand()), Normal(sb, eb, Significand())};
    }
    case 2: {  // an exact tie: two odd factors of k and 65 - k bits whose product has 65 bits
      for (;;) {
        const int k = 2 + static_cast<int>(rng_() % 62);
        const std::uint64_t x = OddWithBits(rng_(), k);
        const std::uint64_t y = OddWithBits(rng_(), 65 - k);
        if ((static_cast<U128>(x) * y) >> 64 == 0) continue;  // 64 bits: exact, not a tie
        split(Exponent(-16000, 16000), &ea, &eb);
        return {Normal(sa, ea, x << (64 - k)), Normal(sb, eb, y << (k - 1))};
      }
    }
    case 3:
    case 4: {  // near a tie: the product's low 64 bits are 2^63 + delta for a small odd delta
      for (;;) {
        const std::uint64_t x = rng_() | kTop | 1u;
        const std::uint64_t delta = (rng_() % (std::uint64_t{1} << kNearTieBits)) | 1u;
        const std::uint64_t low = Coin() ? kTop + delta : kTop - delta;
        const std::uint64_t y = Low64(low * OddInverse(x));
        if (y < kTop || (static_cast<U128>(x) * y) >> 127 == 0) continue;
        split(Exponent(-16000, 16000), &ea, &eb);
        return {Normal(sa, ea, x), Normal(sb, eb, y)};
      }
    }
    case 5: {  // near overflow and underflow, products either side of the bounds
      const int target = Coin() ? kMaxExponent - 1 + static_cast<int>(rng_() % 3)
                                : kMinExponent - 2 + static_cast<int>(rng_() % 3);
      split(target, &ea, &eb);
      return {Normal(sa, ea, Significand()), Normal(sb, eb, Significand())};
    }
    case 6: {  // short significands: exact products
      split(Exponent(-16000, 16000), &ea, &eb);
      return {Normal(sa, ea, kTop | ((rng_() >> 40) << 32)),
              Normal(sb, eb, kTop | ((rng_() >> 40) << 32))};
    }
    default: return {Special(), Coin() ? Special() : Random(sb, -100, 100)};
  }
}

Operands OperandSource::DivideCase() {
  const bool sa = Coin();
  const bool sb = Coin();
  // Exponents of a dividend and divisor whose quotient lands at about 2^target.
  auto split = [this](int target, int* ea, int* eb) {
    *ea = Exponent(std::max(kMinExponent, target + kMinExponent),
                   std::min(kMaxExponent, target + kMaxExponent));
    *eb = std::clamp(*ea - target, kMinExponent, kMaxExponent);
  };
  int ea = 0;
  int eb = 0;
  switch (rng_() % 8) {
    case 0:
    case 1: {
      split(Exponent(kMinExponent, kMaxExponent), &ea, &eb);
      return {Normal(sa, ea, Significand()), Normal(sb, eb, Significand())};
    }
    case 2:
    case 3: {
      // Near a tie: q = 2^64 + q' is a 65-bit odd midpoint and q * b - delta = a * 2^65 for
      // a small odd delta, so a / b lies delta / b below or above q / 2^65.
      const U128 kMask65 = (static_cast<U128>(1) << 65) - 1;
      for (;;) {
        const std::uint64_t b = rng_() | kTop | 1u;
        const std::uint64_t magnitude = (rng_() % (std::uint64_t{1} << kNearTieBits)) | 1u;
        const U128 delta =
            Coin() ? static_cast<U128>(magnitude) : U128(0) - static_cast<U128>(magnitude);
        const U128 q = (delta * OddInverse(b)) & kMask65;
        if ((q >> 64) == 0) continue;
        const std::uint64_t q_low = Low64(q);
        // (b * 2^64 + q_low * b - delta) / 2^65, halved first so that nothing overflows.
        const U128 half =
            (static_cast<U128>(b) << 63) + ((static_cast<U128>(q_low) * b - delta) >> 1);
        int unused = 0;  // a power of two does not move the quotient off the midpoint
        const std::uint64_t a = Normalise(Low64(half >> 64), &unused);
        split(Exponent(-16000, 16000), &ea, &eb);
        return {Normal(sa, ea, a), Normal(sb, eb, b)};
      }
    }
    case 4: {  // near overflow and underflow
      const int target = Coin() ? kMaxExponent - 1 + static_cast<int>(rng_() % 3)
                                : kMinExponent - 2 + static_cast<int>(rng_() % 3);
      split(target, &ea, &eb);
      return {Normal(sa, ea, Significand()), Normal(sb, eb, Significand())};
    }
    case 5: {  // exact quotients: a = b * c for short b and c
      const std::uint64_t b = kTop | ((rng_() >> 40) << 32);
      const std::uint64_t c = kTop | ((rng_() >> 40) << 32);
      int e = 63;
      const std::uint64_t a = Normalise(Low64((static_cast<U128>(b) * c) >> 64), &e);
      split(Exponent(-16000, 16000), &ea, &eb);
      return {Normal(sa, ea, a), Normal(sb, eb, b)};
    }
    default:
      return {Coin() ? Special() : Random(sa, -100, 100),
              Coin() ? Special() : Random(sb, -100, 100)};
  }
}

Operands OperandSource::SqrtCase() {
  switch (rng_() % 8) {
    case 0:
    case 1: return {Random(false, kMinExponent, kMaxExponent), {}};
    case 2:
    case 3:
    case 4: {
      // Near a tie: M is a 65-bit odd midpoint with M^2 = t (mod 2^66) for a small t = 1 (mod 8),
      // so a = (M^2 - t) / 2^66 is a 64-bit integer whose root lies just beside M / 2^33.
      const U128 kMask66 = (static_cast<U128>(1) << 66) - 1;
      const U128 kMask65 = (static_cast<U128>(1) << 65) - 1;
      const std::int64_t j =
          static_cast<std::int64_t>(rng_() % (std::uint64_t{1} << 28)) - (std::int64_t{1} << 27);
      const U128 t = (static_cast<U128>(1) + static_cast<U128>(8) * Wrapped(j)) & kMask66;
      U128 root = 1;  // a square root of t modulo 2^k, lifted bit by bit
      for (int k = 3; k < 66; ++k) {
        const U128 modulus_mask = (static_cast<U128>(1) << (k + 1)) - 1;
        if (((root * root - t) & modulus_mask) != 0) root += static_cast<U128>(1) << (k - 1);
      }
      const U128 r1 = root & kMask65;
      const U128 r2 = (U128(0) - root) & kMask65;
      const U128 m = std::max(r1, r2);        // in [2^64, 2^65)
      const std::uint64_t s = Low64(m >> 1);  // M = 2s + 1
      // (M^2 - t) / 2^66 = (s^2 + s + (1 - t) / 4) / 2^64, and (1 - t) / 4 = -2j.
      const U128 sum = static_cast<U128>(s) * s + s - Wrapped(2 * j);
      int exponent = 63;
      const std::uint64_t a = Normalise(Low64(sum >> 64), &exponent);
      // Any even power of two keeps the root beside a midpoint.
      const int scale = 2 * (static_cast<int>(rng_() % 16000) - 8000);
      return {Normal(false, exponent + scale, a), {}};
    }
    case 5: {  // exact squares
      const std::uint64_t root = (rng_() >> 32) | (std::uint64_t{1} << 31);
      int exponent = 63;
      const std::uint64_t square = Normalise(root * root, &exponent);
      const int scale = 2 * (static_cast<int>(rng_() % 16000) - 8000);
      return {Normal(false, exponent + scale, square), {}};
    }
    case 6: return {Random(false, kMinExponent, kMinExponent + 3), {}};
    default: return {Special(), {}};
  }
}

Bits80 OperandSource::NextForInteger() {
  const bool negative = Coin();
  switch (rng_() % 6) {
    case 0: return Random(negative, -2, 64);
    case 1: {  // an exact half, k + 1/2 = (2k + 1) * 2^-1
      const int bits = 2 + static_cast<int>(rng_() % 62);
      const std::uint64_t odd = OddWithBits(rng_(), bits);
      int e = 62;
      const std::uint64_t significand = Normalise(odd, &e);
      return Normal(negative, e, significand);
    }
    case 2: {  // beside a half: (2k + 1) / 2 plus or minus 2^-j, counted in units of 2^-j
      const std::uint64_t shift = 34 + rng_() % 30;
      const std::uint64_t k = rng_() >> shift;
      const int j = 1 + static_cast<int>(rng_() % 30);
      const std::uint64_t middle = (2 * k + 1) << (j - 1);
      const std::uint64_t scaled = Coin() ? middle + 1 : middle - 1;
      if (scaled == 0) return Zero(negative);  // 1/2 - 1/2
      int e = 63 - j;
      const std::uint64_t significand = Normalise(scaled, &e);
      return Normal(negative, e, significand);
    }
    case 3: {        // at the edges of the 32- and 64-bit ranges
      if (Coin()) {  // 2^31 + small / 2
        const std::uint64_t halves = (std::uint64_t{1} << 32) + (rng_() % 8) - 4;
        int e = 62;
        const std::uint64_t significand = Normalise(halves, &e);
        return Normal(negative, e, significand);
      }
      if (Coin()) return Normal(negative, 62, 0 - (1 + rng_() % 8));  // 2^63 - small / 2
      return Normal(negative, 63, kTop + rng_() % 8);                 // 2^63 + small
    }
    case 4: return Random(negative, 28, 66);
    default: return Special();
  }
}

std::int64_t OperandSource::NextInt64() {
  const std::uint64_t shift = rng_() % 64;
  const std::uint64_t bits = rng_() >> shift;
  switch (rng_() % 8) {
    case 0: return static_cast<std::int64_t>(kTop);  // the most negative
    case 1: return static_cast<std::int64_t>(kTop - 1);
    default: return static_cast<std::int64_t>(Coin() ? bits : 0 - bits);
  }
}

std::string OperandSource::NextDecimal() {
  switch (rng_() % 8) {
    case 0: {  // beside the largest value, 1.18973149535723176502e4932
      const int count = 1 + static_cast<int>(rng_() % 6);
      return "1.18973149535723176" + Digits(rng_, count, false) + "e4932";
    }
    case 1: {  // beside the smallest normal, 3.36210314311209350626e-4932
      const int count = 1 + static_cast<int>(rng_() % 6);
      return "3.362103143112093506" + Digits(rng_, count, false) + "e-4932";
    }
    default: {
      const int digits = 1 + static_cast<int>(rng_() % 30);
      std::string text = Coin() ? "-" : "";
      std::string mantissa = Digits(rng_, digits, true);
      const int point = static_cast<int>(rng_() % static_cast<std::uint64_t>(digits + 1));
      if (Coin()) mantissa.insert(static_cast<std::size_t>(point), ".");
      text += mantissa;
      if (rng_() % 4 != 0) {
        const int range = rng_() % 3 == 0 ? 40 : 9800;
        const int exponent = static_cast<int>(rng_() % static_cast<std::uint64_t>(range + 1)) -
                             range / 2 - (range > 100 ? 30 : 0);
        text += "e" + std::to_string(exponent);
      }
      return text;
    }
  }
}

Bits80 OperandSource::NextCosArgument() { return Random(false, -70, 121); }

void Digest::Add(std::uint64_t word) {
  for (int i = 0; i < 8; ++i) {
    value_ ^= (word >> (8 * i)) & 0xFFu;
    value_ *= 0x100000001b3u;
  }
}

void Digest::Add(const Bits80& bits) {
  Add(bits.significand);
  Add(bits.sign_exponent);
}

}  // namespace loftan::test
