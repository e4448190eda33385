// A POSIX runner always has the streams its starter gave it: nothing to show.
#include "runner/double_click.h"

namespace loftan::headless {

bool StartedByDoubleClick() { return false; }

void ShowUsageBox(std::string_view) {}

}  // namespace loftan::headless
