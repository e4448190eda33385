// Definitions of the shared program state; all start zeroed.
#include "main/globals.h"

namespace loftan {

std::int32_t v = 0;
Real48 angle = {};
std::int32_t vox = 0;
std::int32_t voy = 0;
std::int32_t x = 0;
std::int32_t y = 0;
ShortString chrs;
char ch = 0;
std::int16_t cd = 0;
std::int16_t GlobalX = 0;
std::int16_t GlobalY = 0;
TLine current;

std::int16_t grDriver = 0;
std::int16_t grMode = 0;
char CursorShape = 0;
char SoundYN = 0;

ShortString vst;
ShortString s;

}  // namespace loftan
