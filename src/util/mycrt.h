// The program's own small unit over the console module: a blocking tone and upper-casing.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace loftan {

// Sounds hz for ms milliseconds and returns when the tone is over.
void Sviraj(std::uint16_t hz, std::uint16_t ms);
// Only a..z (97..122) change, to A..Z, whatever the locale.
char UpCase(char c);
ShortString UpStr(ShortString text);

}  // namespace loftan
