// What loftan.exe sets up before the program starts.
#pragma once

namespace loftan::win32 {

// The system timer at 1 ms and the waitable timer that delays sleep on; undone at the end.
void StartProcess();

}  // namespace loftan::win32
