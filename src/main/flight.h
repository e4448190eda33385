// The flight's extended-precision steps as functions of their inputs, so that tests can hold
// them against other arithmetic.
#pragma once

#include <cstdint>

#include "entry/convert.h"

namespace loftan {

// vox = nearest(v * cos(angle / degrees per radian)), then voy = nearest(sqrt(v*v - vox*vox))
// with the squares in wrapping long integers; halves go to even. False where a component has
// no value (not finite, out of range, or v*v wrapped below vox*vox); *vox is set all the same
// whenever it has one.
bool LaunchComponents(std::int32_t v, const Real48& angle, std::int32_t* vox, std::int32_t* voy);

// r = nearest(x*x * g) with x*x a wrapping long integer; false when out of the long range.
bool GravityTerm(std::int32_t x, std::int32_t* r);

}  // namespace loftan
