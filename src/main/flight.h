// The flight's extended-precision steps as functions of their inputs, so that tests can hold
// them against other arithmetic.
#pragma once

#include <cstdint>

#include "entry/convert.h"

namespace loftan {

// *out_vox = nearest(speed * cos(launch_angle / degrees per radian)), then
// *out_voy = nearest(sqrt(speed*speed - vox*vox)) with the squares in wrapping long integers;
// halves go to even. False where a component has no value (not finite, out of range, or
// speed*speed wrapped below vox*vox); *out_vox is set all the same whenever it has one.
bool LaunchComponents(std::int32_t speed, const Real48& launch_angle, std::int32_t* out_vox,
                      std::int32_t* out_voy);

// *term = nearest(distance*distance * g) with the square a wrapping long integer; false when
// out of the long range.
bool GravityTerm(std::int32_t distance, std::int32_t* term);

}  // namespace loftan
