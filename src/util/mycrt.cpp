// Placeholder until the unit lands.
#include "util/mycrt.h"
namespace loftan {
void Sviraj(std::uint16_t, std::uint16_t) {}
char UpCase(char c) { return c; }
ShortString UpStr(ShortString text) { return text; }
}  // namespace loftan
