// The fixed picture elements: the screen frame and work area, the prompt box with its input
// field, and the chart with its axes, scale labels and status line.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace loftan {

// Raised light-grey frame, sunken border, title and footer. Leaves the drawing colour as found,
// solid 1-pixel lines and a solid light-grey fill.
void IscrtEkr();
// Clears the work area to black; leaves the empty fill.
void BrisiEkran();
// The prompt box for text with its sunken input field; sets GlobalX, GlobalY; sounds the prompt
// tone when sound is on. Leaves the drawing colour as found.
void Poruka(ShortString text);
// Axes, scale labels and the status line for velocity v (the angle shown is chrs), in the
// current drawing colour.
void Iscrt(std::int32_t v);

}  // namespace loftan
