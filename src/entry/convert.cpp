// Placeholder until the conversions land.
#include "entry/convert.h"
namespace loftan {
bool StoreReal48(long double, Real48*) { return true; }
long double LoadReal48(const Real48&) { return 0; }
std::int32_t TextToLong(std::string_view, std::int16_t* cd) { *cd = 1; return 0; }
long double TextToReal(std::string_view, std::int16_t* cd) { *cd = 1; return 0; }
}  // namespace loftan
