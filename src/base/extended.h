// Extended precision of our own: a 64-bit significand with the 80-bit format's exponent range,
// each operation rounded to nearest-even, the same bits on every CPU and in WebAssembly. This
// header is the only place that names the multiprecision library behind it.
#pragma once

// The window program on Windows is one static executable: there Boost's <iostream> (which the
// arithmetic never uses) would give every file a stream initialiser, and rounding errors a
// message formatter, each linking the C++ library's streams and locales (700 KB) into it.
// LOFTAN_NO_STREAMS keeps them out: the header guard of libstdc++'s <iostream>, and a rounding
// error raised as the same exception, with Boost's own message unformatted.
#ifdef LOFTAN_NO_STREAMS
#if defined(__GLIBCXX__) || __has_include(<bits/c++config.h>)
#define _GLIBCXX_IOSTREAM 1
#endif
#define BOOST_MATH_ROUNDING_ERROR_POLICY user_error
#include <boost/math/policies/error_handling.hpp>
namespace boost::math::policies {
template <class T, class TargetType>
TargetType user_rounding_error(const char*, const char* message, const T&, const TargetType&) {
  throw boost::math::rounding_error(message != nullptr ? message : "rounding error");
}
}  // namespace boost::math::policies
#endif

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/version.hpp>
#include <compare>
#include <concepts>
#include <cstdint>

// Older releases round some subtractions one unit low (exponents 65 apart, odd larger
// significand); the build refuses them, and so does this header if it is reached another way.
static_assert(BOOST_VERSION >= 108100, "Loftan's extended arithmetic needs Boost 1.81 or newer");

namespace loftan {

// A finite non-zero value as sign, binary exponent and a significand with bit 63 set:
// value = (-1)^negative * significand * 2^(exponent - 63).
struct ExtendedParts {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
};

// No subnormal numbers: a result below 2^-16382 in magnitude becomes 0 (x87 would keep a
// subnormal there). Overflow gives an infinity and invalid operations a NaN, which every later
// operation carries forward; no floating-point flags are raised.
class Extended {
 public:
  Extended() = default;  // zero
  // Implicit, as integers mix with extended values in formulas; exact for every integer of 64
  // bits or fewer.
  template <std::integral T>
  requires(!std::same_as<T, bool>) Extended(T value) : value_(value) {}

  // The nearest value to a decimal literal ("57.29577951308232", "1e4096"); NaN if the text is
  // not one.
  static Extended FromDecimal(const char* text);
  // The value of the parts, rounded to nearest-even where the exponent is beyond the range.
  static Extended FromParts(const ExtendedParts& parts);
  static Extended Infinity();
  static Extended NotANumber();
  static Extended Largest();         // (2 - 2^-63) * 2^16383
  static Extended SmallestNormal();  // 2^-16382

  friend Extended operator+(const Extended& a, const Extended& b) {
    return Signed(a.value_ + b.value_, a.value_, b.value_);
  }
  friend Extended operator-(const Extended& a, const Extended& b) {
    return Signed(a.value_ - b.value_, a.value_, -b.value_);
  }
  friend Extended operator*(const Extended& a, const Extended& b) {
    return Extended(a.value_ * b.value_);
  }
  friend Extended operator/(const Extended& a, const Extended& b) {
    return Extended(a.value_ / b.value_);
  }
  Extended operator-() const { return Extended(-value_); }
  Extended& operator+=(const Extended& b) { return *this = *this + b; }
  Extended& operator-=(const Extended& b) { return *this = *this - b; }
  Extended& operator*=(const Extended& b) { return *this = *this * b; }
  Extended& operator/=(const Extended& b) { return *this = *this / b; }

  // IEEE comparisons: a NaN is unordered, and -0 equals 0.
  friend bool operator==(const Extended& a, const Extended& b) { return a.value_ == b.value_; }
  friend std::partial_ordering operator<=>(const Extended& a, const Extended& b);

  bool IsFinite() const;
  bool IsNan() const;
  bool IsZero() const;
  bool SignBit() const;  // also for -0 and a negative infinity

  struct Access;  // defined in extended.cpp alone: how the functions below reach the value

 private:
  using Value = boost::multiprecision::number<
      boost::multiprecision::cpp_bin_float<64, boost::multiprecision::digit_base_2, void,
                                           std::int16_t, -16382, 16383>,
      boost::multiprecision::et_off>;
  explicit Extended(const Value& value) : value_(value) {}
  // The sum a + b as the library gives it, except that a sum too small for the range keeps the
  // sign of the exact sum (the library gives +0), as x87's subnormal would.
  static Extended Signed(const Value& sum, const Value& a, const Value& b) {
    return sum.is_zero() ? SignedZero(sum, a, b) : Extended(sum);
  }
  static Extended SignedZero(const Value& sum, const Value& a, const Value& b);

  Value value_;
};

Extended Sqrt(const Extended& x);  // correctly rounded; NaN below zero, -0 for -0
// Correctly rounded cosine (one rounding of the exact value) for |x| below 2^128, which holds
// every angle the program can store; NaN for larger magnitudes, infinities and NaN.
Extended Cos(const Extended& x);
Extended Ldexp(const Extended& x, int n);  // x * 2^n, rounded as any result is
Extended Abs(const Extended& x);

// The parts of a finite non-zero value; false (leaving *out) for zero, infinity and NaN.
bool Decompose(const Extended& x, ExtendedParts* out);
// Rounds to the nearest integer, halves to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2).
// False, leaving *out, when x is not finite or the result lies outside the target type.
bool RoundToInteger(const Extended& x, std::int64_t* out);
bool RoundToLong(const Extended& x, std::int32_t* out);

}  // namespace loftan
