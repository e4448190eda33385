// Placeholder until the reader lands.
#include "config/config.h"
#include "main/globals.h"
#include "platform/runtime.h"
namespace loftan {
bool InitConfig() { CursorShape = 'H'; SoundYN = 'N'; return true; }
void Halty() { Halt(333); }
}  // namespace loftan
