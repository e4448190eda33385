// The runner started by a double-click (Windows): there is no console for its usage to reach,
// so it says in a box what it is for.
#pragma once

#include <string_view>

namespace loftan::headless {

// True when nobody can read the standard streams: Windows made a console for this process
// alone (a double-click in Explorer), or there is no console and no standard stream at all.
// Always false on other systems.
bool StartedByDoubleClick();
// A box saying this is the command-line runner for pictures and animations, with usage.
void ShowUsageBox(std::string_view usage);

}  // namespace loftan::headless
