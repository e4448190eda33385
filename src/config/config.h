// The loftan.ini reader. Its format is defined by the reading routines themselves.
#pragma once

namespace loftan {

// Reads ./loftan.ini and sets CursorShape and SoundYN. Returns true, or ends the program.
bool InitConfig();
// "LOFTAN: Configuration error. Please consult the manual." and status 333.
[[noreturn]] void Halty();

}  // namespace loftan
