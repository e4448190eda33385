// What the x86-64 cross-checks share: 80-bit patterns as x87 long double, operand counts, and a
// tally of comparisons that prints the first differences with their operands.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "extended_cases.h"

static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10,
              "these checks compare with the x87 80-bit long double");

namespace loftan::test {

inline long double ToLongDouble(const Bits80& bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof bits.significand, &bits.sign_exponent,
              sizeof bits.sign_exponent);
  return value;
}

inline Bits80 FromLongDouble(long double value) {
  Bits80 bits;
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&value) + sizeof bits.significand,
              sizeof bits.sign_exponent);
  return IsNaN(bits) ? QuietNaN() : bits;
}

// Operands per check: the sanitizer build runs the same checks on an eighth as many, as it is
// several times slower and CI runs both.
inline int Count(int full) {
#if defined(__SANITIZE_ADDRESS__)
  return full / 8;
#else
  return full;
#endif
}

// Results compared, and how they differed; checked as it goes out of scope, where no comparison
// at all fails as a difference does. Where x87 gives a subnormal (or rounds up to the
// smallest normal from below it) the type, having no subnormals, gives 0 or the smallest
// normal of the same sign: such pairs are counted apart, not as differences.
class Tally {
 public:
  explicit Tally(std::string what, std::string reference = "x87")
      : what_(std::move(what)), reference_(std::move(reference)) {}
  ~Tally();

  // False when they differ; describe() gives the operands for the first few differences.
  template <class Describe>
  bool Compare(const Bits80& ours, const Bits80& x87, Describe describe) {
    ++compared_;
    if (ours == x87) return true;
    if (AtTheSubnormalEdge(ours, x87)) {
      ++subnormal_edge_;
      return true;
    }
    ++different_;
    if (firsts_.size() < kShown) {
      firsts_.push_back(describe() + ": ours " + Text(ours) + ", " + reference_ + " " + Text(x87));
    }
    return false;
  }
  // For results that are not extended values (integers, success flags).
  template <class Describe>
  bool Same(bool same, Describe describe) {
    ++compared_;
    if (same) return true;
    ++different_;
    if (firsts_.size() < kShown) firsts_.push_back(describe());
    return false;
  }

  long compared() const { return compared_; }
  long different() const { return different_; }
  long subnormal_edge() const { return subnormal_edge_; }

 private:
  static constexpr std::size_t kShown = 10;
  static bool AtTheSubnormalEdge(const Bits80& ours, const Bits80& x87);

  std::string what_;
  std::string reference_;
  long compared_ = 0;
  long different_ = 0;
  long subnormal_edge_ = 0;
  std::vector<std::string> firsts_;
};

}  // namespace loftan::test
