// The program: start-up, the endless shot loop, and the flight of one shot.
#pragma once

namespace loftan {

// Runs the program; it ends only through Halt.
[[noreturn]] void LoftanMain();
// One flight from the accepted v and angle (x, y, vox, voy at 0).
void Flight();

}  // namespace loftan
