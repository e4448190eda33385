// One flight: the launch components from v and angle, then a trail of yellow circles, one per
// 3 units of horizontal distance, each followed by a pause and a redraw of the chart.
//
// Height at x: y = voy*x div vox - nearest(x*x*g) div (vox*vox*2), in wrapping 32-bit
// arithmetic, with voy lowered by 1 every step. Steps whose arithmetic has no defined result
// (a zero divisor, a wrapped square, a value out of range) end the flight as a landing does.
#include <cstdint>
#include <limits>

#include "base/extended.h"
#include "base/wrap.h"
#include "main/flight.h"
#include "main/globals.h"
#include "main/loftan.h"
#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "screen/screen.h"
#include "util/mycrt.h"

namespace loftan {
namespace {

// The nearest extended values to these decimals.
const Extended kDegreesPerRadian = Extended::FromDecimal("57.29577951308232");
const Extended kGravity = Extended::FromDecimal("9.81");
constexpr std::int32_t kStepX = 3;
constexpr std::int32_t kStepVoy = 1;
constexpr int kOriginX = 40;  // screen point of the plot origin
constexpr int kOriginY = 400;
constexpr int kBallRadius = 15;
constexpr int kBallColour = kYellow;
constexpr std::uint16_t kStepPauseMs = 25;
constexpr int kMargin = 10;
constexpr std::uint16_t kLandingHz = 500;
constexpr std::uint16_t kLandingMs = 100;

// Long-integer division truncating toward zero; false where it has no result.
bool Divide(std::int32_t dividend, std::int32_t divisor, std::int32_t* out) {
  if (divisor == 0) return false;
  if (divisor == -1 && dividend == std::numeric_limits<std::int32_t>::min()) return false;
  *out = dividend / divisor;
  return true;
}

bool Height(bool launch_ok, std::int32_t* height) {
  if (x == 0) {
    *height = 0;  // at the origin whatever the components
    return true;
  }
  if (!launch_ok) return false;
  std::int32_t rise = 0;
  std::int32_t drop = 0;
  std::int32_t gravity_term = 0;
  if (!Divide(WrapMul(voy, x), vox, &rise)) return false;
  if (!GravityTerm(x, &gravity_term)) return false;
  if (!Divide(gravity_term, WrapMul(WrapMul(vox, vox), 2), &drop)) return false;
  *height = WrapSub(rise, drop);
  return true;
}

}  // namespace

// Parameters named apart from the globals v, angle, vox, voy and x, which they would hide.
bool LaunchComponents(std::int32_t speed, const Real48& launch_angle, std::int32_t* out_vox,
                      std::int32_t* out_voy) {
  // RoundToLong rounds halves to even and refuses what is not finite or out of range.
  if (!RoundToLong(Extended(speed) * Cos(LoadReal48(launch_angle) / kDegreesPerRadian), out_vox)) {
    return false;
  }
  const std::int32_t difference = WrapSub(WrapMul(speed, speed), WrapMul(*out_vox, *out_vox));
  if (difference < 0) return false;  // speed*speed wrapped: no real square root
  return RoundToLong(Sqrt(Extended(difference)), out_voy);
}

bool GravityTerm(std::int32_t distance, std::int32_t* term) {
  return RoundToLong(Extended(WrapMul(distance, distance)) * kGravity, term);
}

void Flight() {
  const bool launch_ok = LaunchComponents(v, angle, &vox, &voy);
  Iscrt(v);
  for (;;) {
    if (x >= static_cast<std::int32_t>(GetMaxX() - kMargin)) return;  // right bound: silent
    std::int32_t height = 0;
    const bool defined = Height(launch_ok, &height);
    if (defined) y = height;
    if (!defined || y > static_cast<std::int32_t>(GetMaxY() - kMargin) || y < 0) {
      if (UpCase(SoundYN) == 'Y') Sviraj(kLandingHz, kLandingMs);
      return;
    }
    SetColor(kBallColour);
    Circle(Low16(WrapAdd(x, kOriginX)), Low16(WrapSub(kOriginY, y)), kBallRadius);
    Delay(kStepPauseMs);
    SetColor(GetMaxColor());
    Iscrt(v);
    x = WrapAdd(x, kStepX);
    voy = WrapSub(voy, kStepVoy);
  }
}

}  // namespace loftan
