// Keyboard line entry into a prompt's input field, with a blinking cursor segment.
#pragma once

#include "entry/tline.h"

namespace loftan {

// Draws the segment of line in colour, then leaves the maximum colour.
void cur(int colour, TLine line);
// Places current at the field origin: a vertical bar for the shape V, an underline for H.
void PlaceCursor();
// Collects keys into chrs until Enter (leaving ch at 13); Escape ends the program.
void ReadLine();

}  // namespace loftan
