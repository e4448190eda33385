// Operands that find rounding faults in the extended type, as 80-bit patterns in the x87 layout
// (64-bit significand with its leading bit, then sign and 15-bit biased exponent). The streams
// are the same on every CPU: mt19937_64 is defined bit for bit by the C++ standard and only its
// raw bits are used, so a digest of the results pins them on targets with no x87 to compare with.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "base/extended.h"

namespace loftan::test {

struct Bits80 {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;  // bit 15 the sign, bits 0..14 the exponent biased by 16383
  friend bool operator==(const Bits80&, const Bits80&) = default;
};

inline constexpr int kExponentBias = 16383;
inline constexpr int kMinExponent = -16382;  // of a normal value
inline constexpr int kMaxExponent = 16383;

Bits80 Normal(bool negative, int exponent, std::uint64_t significand);  // bit 63 set
Bits80 Zero(bool negative);
Bits80 Infinity(bool negative);
Bits80 QuietNaN();  // the one NaN pattern results are compared in
bool IsNaN(const Bits80& bits);
bool IsZero(const Bits80& bits);
bool IsSubnormal(const Bits80& bits);
bool IsSmallestNormal(const Bits80& bits);  // of either sign

// Subnormal patterns become 0, as the type has none.
Extended ToExtended(const Bits80& bits);
Bits80 ToBits(const Extended& value);
std::string Text(const Bits80& bits);  // exact hexadecimal, for messages

enum class Operation { kAdd, kSubtract, kMultiply, kDivide, kSqrt };
const char* Name(Operation operation);
Extended Apply(Operation operation, const Extended& a, const Extended& b);

// The streams' seeds, and how much of each the digests on every CPU take (the x86-64 suite
// compares far more of the same streams with x87).
std::uint64_t StreamSeed(Operation operation);
inline constexpr std::uint64_t kIntegerSeed = 0x1e7e6e5;
inline constexpr std::uint64_t kDecimalSeed = 0xdec1a1;
inline constexpr std::uint64_t kCosSeed = 0xc05;
inline constexpr int kDigestOperands = 20000;
inline constexpr int kDigestDecimals = 3000;
inline constexpr int kDigestCosines = 2000;

struct Operands {
  Bits80 a;
  Bits80 b;  // unused by the square root
};

class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : rng_(seed) {}

  // The next operands for an operation, from a mix of families: uniform over the range, close
  // exponents (cancellation), exact ties, constructed near-ties, the edges of overflow and
  // underflow, and special values.
  Operands Next(Operation operation);
  // Values around the integers' ranges, exact halves and near-halves.
  Bits80 NextForInteger();
  std::int64_t NextInt64();  // any bit length, either sign
  // A decimal literal: up to 30 digits, with or without a point and an exponent over the whole
  // range, and texts at the edges of overflow and underflow.
  std::string NextDecimal();
  // A cosine argument from 2^-70 to 2^122, the exponent uniform.
  Bits80 NextCosArgument();

  std::uint64_t Bits() { return rng_(); }
  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }  // the bias is of no matter here
  bool Coin() { return (rng_() & 1u) != 0; }

 private:
  std::uint64_t Significand();
  int Exponent(int low, int high);  // uniform in [low, high], clamped to the normal range
  Bits80 Random(bool negative, int low, int high);  // exponent in [low, high], then significand
  Bits80 Special();
  Operands AddCase();
  Operands MultiplyCase();
  Operands DivideCase();
  Operands SqrtCase();

  std::mt19937_64 rng_;
};

// FNV-1a over results, to pin a stream's results in one number.
class Digest {
 public:
  void Add(const Bits80& bits);
  void Add(std::uint64_t word);
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325u;
};

}  // namespace loftan::test
