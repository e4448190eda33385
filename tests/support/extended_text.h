// Extended values as text for test messages: the exact bits in hexadecimal, so that a
// difference in the last place shows.
#pragma once

#include <ostream>
#include <string>

#include "base/extended.h"

namespace loftan {

// "0x1.921fb54442d1846ap+0" style with all 64 significand bits, or "0", "-0", "inf", "-inf", "nan".
std::string HexText(const Extended& value);

// How GoogleTest prints an Extended.
void PrintTo(const Extended& value, std::ostream* out);

}  // namespace loftan
