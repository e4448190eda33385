// The extended type's functions beyond the four operations: parts, rounding to integers, and a
// correctly rounded cosine (the library's own is not exact at 64 bits, and at wider precisions
// it reduces arguments above 2^127 wrongly).
#include "base/extended.h"

#include <algorithm>
#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstddef>
#include <limits>
#include <vector>

namespace loftan {

struct Extended::Access {
  using Narrow = Value;
  static const Value& Of(const Extended& x) { return x.value_; }
  static Extended Make(const Value& value) { return Extended(value); }
};

namespace {

namespace mp = boost::multiprecision;
const auto& Of(const Extended& x) { return Extended::Access::Of(x); }
template <class Number>
Extended Make(const Number& value) {
  return Extended::Access::Make(Extended::Access::Narrow(value));
}

// Wider working precisions for the cosine, with an exponent range no step can leave.
template <unsigned Bits>
using Wide = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2, void, std::int32_t>, mp::et_off>;

constexpr int kTopBit = 63;  // of the 64-bit significand

// pi/2 truncated to 512 bits, 64 at a time from the units bit down:
// pi/2 = sum of kHalfPi[i] * 2^(-63 - 64 i). The widest reduction below uses 448 of them.
constexpr std::array<std::uint64_t, 8> kHalfPi = {
    0xc90fdaa22168c234, 0xc4c6628b80dc1cd1, 0x29024e088a67cc74, 0x020bbea63b139b22,
    0x514a08798e3404dd, 0xef9519b3cd3a431b, 0x302b0a6df25f1437, 0x4fe1356d6d51c245};
constexpr unsigned kHalfPiBits = 64 * kHalfPi.size();

// Arguments below 2^kMaxArgumentPower are reduced exactly enough: the angle's format holds
// magnitudes below 2^127 degrees, which are below 2^121 radians.
constexpr int kMaxArgumentPower = 128;
// The reduction keeps this many bits beyond the series precision: kMaxArgumentPower for the
// size of the multiple of pi/2, the rest for the cancellation (no 64-bit argument below 2^128
// comes much closer than 2^-70 to a multiple of pi/2) and a margin.
constexpr unsigned kReductionExtraBits = 192;
// Error bounds of one try at W bits: the series loses at most kSeriesLostBits of the W bits,
// relative to its result, and the reduced argument is off by at most 2^(-W - kReductionGoodBits).
constexpr int kSeriesLostBits = 10;
constexpr int kReductionGoodBits = 60;
// The series stops once a term is below 2^(-W - kSeriesMarginBits) of the sum.
constexpr int kSeriesMarginBits = 16;

// pi/2 rounded to the precision of Number, made once.
template <class Number>
const Number& HalfPi() {
  static const Number half_pi = [] {
    Number sum = 0;
    for (std::size_t i = 0; i < kHalfPi.size(); ++i) {
      sum += mp::ldexp(Number(kHalfPi[i]), -kTopBit - 64 * static_cast<int>(i));
    }
    return sum;
  }();
  return half_pi;
}

// The largest reduced argument: pi/4 and a rounding error far below this margin.
constexpr double kMaxReduced = 0.79;

// Taylor coefficients (-1)^j / (2j + first)! of the cosine (first 0) or the sine (first 1) at
// Number's precision, as many as keep the first term left out below 2^(-bits - margin) of the
// result for |r| <= kMaxReduced (where the cosine is at least 0.7 and sin r / r at least 0.9).
template <class Number>
std::vector<Number> Coefficients(unsigned first, int bits) {
  std::vector<Number> coefficients;
  const Number limit = mp::ldexp(Number(1), -bits - kSeriesMarginBits);
  const Number r2 = Number(kMaxReduced) * Number(kMaxReduced);
  Number coefficient = 1;
  Number power = 1;  // kMaxReduced^(2j), so that coefficient * power bounds the term
  for (unsigned j = 0;; ++j) {
    if (j > 0) coefficient = -coefficient / ((2 * j + first - 1) * (2 * j + first));
    coefficients.push_back(coefficient);
    if (mp::abs(coefficient) * power < limit) return coefficients;
    power *= r2;
  }
}

// cos r (first 0) or sin r (first 1) by Horner's rule in r^2. The terms' magnitudes add up to
// at most 1.4 times the result, so the few dozen roundings cost well under kSeriesLostBits.
template <class Number>
Number Series(const Number& r, unsigned first, int bits) {
  static const std::vector<Number> cosine = Coefficients<Number>(0, bits);
  static const std::vector<Number> sine = Coefficients<Number>(1, bits);
  const std::vector<Number>& coefficients = first == 0 ? cosine : sine;
  const Number r2 = r * r;
  Number sum = coefficients.back();
  for (std::size_t j = coefficients.size() - 1; j-- > 0;) sum = sum * r2 + coefficients[j];
  return first == 0 ? sum : sum * r;
}

// One try at Bits of precision. True with *out when every value within the error bound rounds
// to the same 64-bit value; on the last try *out is the rounding of the value found.
template <unsigned Bits>
bool Attempt(const ExtendedParts& parts, bool last, Extended* out) {
  using Reduction = Wide<Bits + kReductionExtraBits>;
  using Work = Wide<Bits>;
  static_assert(Bits + kReductionExtraBits <= kHalfPiBits, "pi/2 needs more bits");
  constexpr int kBits = static_cast<int>(Bits);

  // |x|, exact: cos(x) = cos(|x|).
  const Reduction magnitude = mp::ldexp(Reduction(parts.significand), parts.exponent - kTopBit);
  const Reduction& half_pi = HalfPi<Reduction>();
  static const Reduction two_over_pi = 1 / half_pi;
  Reduction multiple = 0;  // k, the multiple of pi/2 nearest |x|
  Reduction reduced = magnitude;
  if (magnitude > half_pi / 2) {
    multiple = mp::round(magnitude * two_over_pi);
    // Off by pi/2's rounding (2^-(Bits + 192) times k < 2^128), plus the rounding of the
    // product and of the difference: below 2^(-Bits - 61) in all.
    reduced = magnitude - multiple * half_pi;
  }
  // cos(r + k pi/2) by k mod 4: cos r, -sin r, -cos r, sin r. k is an integer below 2^128, so
  // these steps are exact.
  const Reduction quarter = multiple - 4 * mp::floor(mp::ldexp(multiple, -2));
  const int quadrant = quarter.template convert_to<int>();
  Work value = Series(Work(reduced), static_cast<unsigned>(quadrant % 2), kBits);
  if (quadrant == 1 || quadrant == 2) value = -value;

  const Work error = mp::abs(value) * mp::ldexp(Work(1), kSeriesLostBits - kBits) +
                     mp::ldexp(Work(1), -kBits - kReductionGoodBits);
  *out = Make(value);
  return last || Make(value - error) == Make(value + error);
}

using Integer = mp::cpp_int;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr int kChunkDigits = 19;
constexpr std::uint64_t kChunkScale = 10000000000000000000u;  // 10^19
constexpr std::int64_t kExponentClamp = 1000000;
// Decimal exponents past which a text is certainly out of range: the largest value is about
// 1.19e4932, the smallest normal about 3.36e-4932.
constexpr std::int64_t kLargestDecade = 4932;
constexpr std::int64_t kSmallestDecade = 4932;
// A quotient of at least this many bits leaves the rounding bit and one more below the 64 kept.
constexpr int kQuotientBits = 66;

// (-1)^negative * value * 2^scale rounded to nearest-even, with sticky standing for non-zero
// bits below value.
Extended Rounded(const Integer& value, bool sticky, int scale, bool negative) {
  const int length = static_cast<int>(mp::msb(value)) + 1;
  std::uint64_t kept = 0;
  int exponent = length - 1 + scale;
  if (length <= kTopBit + 1) {
    kept = value.convert_to<std::uint64_t>() << (kTopBit + 1 - length);
  } else {
    const auto dropped = static_cast<unsigned>(length - (kTopBit + 1));
    kept = Integer(value >> dropped).convert_to<std::uint64_t>();
    const bool half = mp::bit_test(value, dropped - 1);
    const bool below = sticky || (dropped > 1 && mp::lsb(value) < dropped - 1);
    if (half && (below || (kept & 1u) != 0) && ++kept == 0) {  // carried out of the 64 bits
      kept = std::uint64_t{1} << kTopBit;
      ++exponent;
    }
  }
  // Below the smallest normal this gives 0, as every operation does.
  return Extended::FromParts({negative, exponent, kept});
}

}  // namespace

// Read exactly, with one rounding: the library's own reading keeps only about 23 significant
// digits and drops the rest unnoted, so it rounds longer texts (exact midpoints) wrongly.
Extended Extended::FromDecimal(const char* text) {
  std::size_t i = 0;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;

  Integer digits = 0;
  std::uint64_t chunk = 0;  // digits gathered 19 at a time, which a 64-bit word holds
  unsigned chunk_digits = 0;
  std::int64_t significant = 0;  // digits from the first non-zero one
  std::int64_t power = 0;        // value = digits * 10^power
  bool any_digit = false;
  auto take = [&](char c) {
    any_digit = true;
    if (significant == 0 && c == '0') return;
    ++significant;
    chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
    if (++chunk_digits == kChunkDigits) {
      digits = digits * kChunkScale + chunk;
      chunk = 0;
      chunk_digits = 0;
    }
  };
  for (; IsDigit(text[i]); ++i) take(text[i]);
  if (text[i] == '.') {
    for (++i; IsDigit(text[i]); ++i) {
      take(text[i]);
      --power;
    }
  }
  if (!any_digit) return NotANumber();
  if (text[i] == 'e' || text[i] == 'E') {
    ++i;
    const bool down = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    if (!IsDigit(text[i])) return NotANumber();
    std::int64_t exponent = 0;
    for (; IsDigit(text[i]); ++i) {
      // Far beyond any value the type holds: the size no longer matters, only its sign.
      if (exponent < kExponentClamp) exponent = exponent * 10 + (text[i] - '0');
    }
    power += down ? -exponent : exponent;
  }
  if (text[i] != '\0') return NotANumber();
  if (chunk_digits > 0) digits = digits * mp::pow(Integer(10), chunk_digits) + chunk;

  const Extended zero = negative ? -Extended(0) : Extended(0);
  if (digits == 0) return zero;
  // The value lies in [10^(top - 1), 10^top): far outside the range it is decided at once.
  const std::int64_t top = significant + power;
  if (top - 1 > kLargestDecade) return negative ? -Infinity() : Infinity();
  if (top < -kSmallestDecade) return zero;

  if (power >= 0) {
    return Rounded(digits * mp::pow(Integer(10), static_cast<unsigned>(power)), false, 0, negative);
  }
  // digits / 10^-power, with enough quotient bits to round, and the remainder as sticky bit.
  const Integer divisor = mp::pow(Integer(10), static_cast<unsigned>(-power));
  const int shift = std::max(
      0, kQuotientBits + static_cast<int>(mp::msb(divisor)) - static_cast<int>(mp::msb(digits)));
  Integer quotient;
  Integer remainder;
  mp::divide_qr(Integer(digits << shift), divisor, quotient, remainder);
  return Rounded(quotient, remainder != 0, -shift, negative);
}

Extended Extended::SignedZero(const Value& sum, const Value& a, const Value& b) {
  // An exact cancellation (x - x) is +0 and two zeros add as the library adds them; anything
  // else that gives 0 fell below the smallest normal, with the sign of the larger operand.
  if (a.is_zero() || b.is_zero() || a == -b) return Extended(sum);
  const Value& larger = mp::abs(a) > mp::abs(b) ? a : b;
  return Extended(mp::signbit(larger) != 0 ? -Value(0) : Value(0));
}

Extended Extended::FromParts(const ExtendedParts& parts) {
  const Value magnitude = mp::ldexp(Value(parts.significand), parts.exponent - kTopBit);
  return Extended(parts.negative ? -magnitude : magnitude);
}

Extended Extended::Infinity() { return Extended(std::numeric_limits<Value>::infinity()); }
Extended Extended::NotANumber() { return Extended(std::numeric_limits<Value>::quiet_NaN()); }
Extended Extended::Largest() { return Extended(std::numeric_limits<Value>::max()); }
Extended Extended::SmallestNormal() { return Extended(std::numeric_limits<Value>::min()); }

std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
  if (a.IsNan() || b.IsNan()) return std::partial_ordering::unordered;
  if (a.value_ < b.value_) return std::partial_ordering::less;
  if (a.value_ > b.value_) return std::partial_ordering::greater;
  return std::partial_ordering::equivalent;
}

bool Extended::IsFinite() const { return static_cast<bool>(mp::isfinite(value_)); }
bool Extended::IsNan() const { return static_cast<bool>(mp::isnan(value_)); }
bool Extended::IsZero() const { return value_.is_zero(); }
bool Extended::SignBit() const { return mp::signbit(value_) != 0; }

Extended Sqrt(const Extended& x) { return Make(mp::sqrt(Of(x))); }

Extended Ldexp(const Extended& x, int n) { return Make(mp::ldexp(Of(x), n)); }

Extended Abs(const Extended& x) { return x.SignBit() ? -x : x; }

Extended Cos(const Extended& x) {
  if (x.IsZero()) return Extended(1);
  ExtendedParts parts;
  // Infinities and NaN have no cosine; beyond 2^128 the bits of pi/2 held here do not suffice.
  if (!Decompose(x, &parts) || parts.exponent >= kMaxArgumentPower) return Extended::NotANumber();
  // Ziv's way: the first try almost always settles the rounding; a value very close to halfway
  // between two 64-bit values takes the wider one, whose error (2^-246 of the result at most)
  // no cosine of a 64-bit argument comes near enough to a midpoint to matter.
  Extended result;
  if (Attempt<128>(parts, false, &result)) return result;
  Attempt<256>(parts, true, &result);
  return result;
}

bool Decompose(const Extended& x, ExtendedParts* out) {
  if (x.IsZero() || !x.IsFinite()) return false;
  int exponent = 0;
  // frexp gives [0.5, 1); scaled by 2^64 it is the significand, an exact integer.
  const auto fraction = mp::frexp(mp::abs(Of(x)), &exponent);
  out->negative = x.SignBit();
  out->exponent = exponent - 1;
  out->significand = mp::ldexp(fraction, kTopBit + 1).convert_to<std::uint64_t>();
  return true;
}

bool RoundToInteger(const Extended& x, std::int64_t* out) {
  if (x.IsZero()) {
    *out = 0;
    return true;
  }
  ExtendedParts parts;
  if (!Decompose(x, &parts)) return false;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << kTopBit;  // 2^63, magnitude of INT64_MIN
  if (parts.exponent > kTopBit) return false;                    // 2^64 or more
  std::uint64_t magnitude = 0;
  if (parts.exponent == kTopBit) {
    magnitude = parts.significand;  // an integer already, at least 2^63
  } else if (parts.exponent >= 0) {
    // Keep the integer bits and look at the dropped ones against one half.
    const int dropped = kTopBit - parts.exponent;  // 1 to 63
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const std::uint64_t rest = parts.significand & ((std::uint64_t{1} << dropped) - 1);
    magnitude = parts.significand >> dropped;
    if (rest > half || (rest == half && (magnitude & 1u) != 0)) ++magnitude;
  } else if (parts.exponent == -1) {
    // In [0.5, 1): exactly one half goes to the even 0.
    magnitude = parts.significand > kLimit ? 1 : 0;
  }
  if (magnitude > (parts.negative ? kLimit : kLimit - 1)) return false;
  *out = static_cast<std::int64_t>(parts.negative ? 0 - magnitude : magnitude);
  return true;
}

bool RoundToLong(const Extended& x, std::int32_t* out) {
  std::int64_t whole = 0;
  if (!RoundToInteger(x, &whole)) return false;
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  *out = static_cast<std::int32_t>(whole);
  return true;
}

}  // namespace loftan
