// Placeholder until the shot loop lands.
#include "main/loftan.h"
#include "platform/runtime.h"
namespace loftan {
void LoftanMain() { Halt(0); }
void Flight() {}
}  // namespace loftan
