// The cosine against MPFR's correctly rounded one at 64 bits over a million arguments up to
// 2^122, with families that are hard to reduce or to round; and how often glibc's cosl, which
// is not correctly rounded, differs from it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/extended.h"
#include "entry/convert.h"
#include "extended_cases.h"
#include "x87_support.h"

namespace loftan::test {
namespace {

constexpr int kUniform = 650'000;
constexpr int kNearHalfPi = 150'000;
constexpr int kNearThirds = 50'000;
constexpr int kFlight = 150'000;
constexpr int kTiny = 2'000;
constexpr int kWorkBits = 400;  // for building arguments near multiples of pi / 2

// 64-bit MPFR numbers with the extended format's range of normal values.
class Mpfr64 {
 public:
  Mpfr64() {
    mpfr_set_emin(-16381);
    mpfr_set_emax(16384);
    mpfr_init2(value_, 64);
  }
  ~Mpfr64() { mpfr_clear(value_); }
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

void SetMpfr(mpfr_ptr out, const Bits80& bits) {
  const int exponent = (bits.sign_exponent & 0x7FFF) - kExponentBias;
  mpfr_set_uj_2exp(out, bits.significand, exponent - 63, MPFR_RNDN);
  if ((bits.sign_exponent & 0x8000) != 0) mpfr_neg(out, out, MPFR_RNDN);
}

Bits80 FromMpfr(mpfr_srcptr value) {
  if (mpfr_zero_p(value)) return Zero(mpfr_signbit(value) != 0);
  mpz_t significand;
  mpz_init(significand);
  const mpfr_exp_t exponent = mpfr_get_z_2exp(significand, value);  // value = z * 2^exponent
  const bool negative = mpz_sgn(significand) < 0;
  mpz_abs(significand, significand);
  const std::uint64_t bits = mpz_get_ui(significand);
  mpz_clear(significand);
  return Normal(negative, static_cast<int>(exponent) + 63, bits);
}

// Distance in units in the last place of the smaller between two values of one sign.
long UlpDistance(const Bits80& a, const Bits80& b) {
  constexpr long kFar = 1000000;
  if ((a.sign_exponent & 0x8000) != (b.sign_exponent & 0x8000)) return kFar;
  const int ea = a.sign_exponent & 0x7FFF;
  const int eb = b.sign_exponent & 0x7FFF;
  if (std::abs(ea - eb) > 1) return kFar;
  const int low = std::min(ea, eb);
  const long double va = std::ldexp(static_cast<long double>(a.significand), ea - low);
  const long double vb = std::ldexp(static_cast<long double>(b.significand), eb - low);
  return std::lround(std::fabs(va - vb));
}

// How cosl fared on one family of arguments.
struct Totals {
  const char* family;
  long compared = 0;
  long cosl_different = 0;
  long cosl_worst_ulps = 0;
};

// Our cosine against MPFR's; cosl only counted, and held to 1 unit in the last place.
void Check(const Bits80& argument, Tally* tally, Totals* totals, Mpfr64* x, Mpfr64* expected) {
  SetMpfr(x->get(), argument);
  mpfr_cos(expected->get(), x->get(), MPFR_RNDN);
  const Bits80 exact = FromMpfr(expected->get());
  const Bits80 ours = ToBits(Cos(ToExtended(argument)));
  tally->Compare(ours, exact, [&] { return "cos " + Text(argument); });
  ++totals->compared;
  const Bits80 libm = FromLongDouble(std::cos(ToLongDouble(argument)));
  if (!(libm == exact)) {
    ++totals->cosl_different;
    totals->cosl_worst_ulps = std::max(totals->cosl_worst_ulps, UlpDistance(libm, exact));
  }
}

TEST(CosineAgainstMpfr, IsCorrectlyRounded) {
  Mpfr64 x;
  Mpfr64 expected;
  Totals uniform{"uniform"};
  Totals half_pi{"near k pi/2"};
  Totals thirds{"near pi/3 and 2 pi/3"};
  Totals flight{"the flight's"};
  Totals tiny{"tiny"};
  Tally tally("cosine", "MPFR");
  OperandSource source(kCosSeed);

  // Uniform in the exponent, from 2^-70 to 2^122.
  for (int i = 0; i < Count(kUniform); ++i)
    Check(source.NextCosArgument(), &tally, &uniform, &x, &expected);

  // The extended values nearest to k pi/2: the reduction's worst cancellations, the result a
  // tiny sine.
  mpfr_t multiple;
  mpfr_init2(multiple, kWorkBits);
  for (int i = 0; i < Count(kNearHalfPi); ++i) {
    const int bits = 1 + static_cast<int>(source.Below(120));
    const std::uint64_t k = source.Bits() >> (64 - std::min(bits, 64));
    mpfr_const_pi(multiple, MPFR_RNDN);
    mpfr_mul_ui(multiple, multiple, k == 0 ? 1 : k, MPFR_RNDN);
    mpfr_mul_2si(multiple, multiple, bits > 64 ? bits - 64 - 1 : -1, MPFR_RNDN);  // k' pi / 2
    mpfr_set(x.get(), multiple, MPFR_RNDN);
    Bits80 argument = FromMpfr(x.get());
    argument.significand += source.Below(5) - 2;  // and its neighbours
    argument.significand |= std::uint64_t{1} << 63;
    Check(argument, &tally, &half_pi, &x, &expected);
  }

  // Beside pi/3 and 2 pi/3, whose cosines are halves.
  for (int i = 0; i < Count(kNearThirds); ++i) {
    mpfr_const_pi(multiple, MPFR_RNDN);
    mpfr_mul_ui(multiple, multiple, 1 + source.Below(2), MPFR_RNDN);
    mpfr_div_ui(multiple, multiple, 3, MPFR_RNDN);
    mpfr_set(x.get(), multiple, MPFR_RNDN);
    Bits80 argument = FromMpfr(x.get());
    argument.significand += source.Below(2001) - 1000;
    Check(argument, &tally, &thirds, &x, &expected);
  }
  mpfr_clear(multiple);

  // The flight's own arguments: stored angles divided by the degree constant.
  const Extended degrees = Extended::FromDecimal("57.29577951308232");
  for (int i = 0; i < Count(kFlight); ++i) {
    Real48 angle;
    const std::uint64_t whole = source.Below(1000000);
    const std::uint64_t fraction = source.Below(1000);
    const int exponent = static_cast<int>(source.Below(40)) - 6;
    const std::string text =
        std::to_string(whole) + "." + std::to_string(fraction) + "e" + std::to_string(exponent);
    std::int16_t cd = 0;
    if (!StoreReal48(TextToReal(text, &cd), &angle)) continue;
    const Extended argument = LoadReal48(angle) / degrees;
    if (argument.IsZero()) continue;
    Check(ToBits(argument), &tally, &flight, &x, &expected);
  }

  // Tiny arguments, where cos is 1 - x^2/2 just beside a midpoint below 1.
  for (int i = 0; i < Count(kTiny); ++i) {
    const int exponent = -40 + static_cast<int>(source.Below(16));
    Check(Normal(false, exponent, (std::uint64_t{1} << 63) + source.Below(1000)), &tally, &tiny, &x,
          &expected);
  }

  for (const Totals* totals : {&uniform, &half_pi, &thirds, &flight, &tiny}) {
    std::printf(
        "cosine, %s arguments: %ld; cosl differs from the correctly rounded value for %ld "
        "(%.2f %%), by at most %ld unit in the last place\n",
        totals->family, totals->compared, totals->cosl_different,
        100.0 * static_cast<double>(totals->cosl_different) /
            static_cast<double>(std::max(totals->compared, 1L)),
        totals->cosl_worst_ulps);
    EXPECT_LE(totals->cosl_worst_ulps, 1) << totals->family;
  }
}

}  // namespace
}  // namespace loftan::test
