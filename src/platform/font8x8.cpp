// Placeholder until the glyphs land: every code blank.
#include "platform/font8x8.h"
namespace loftan::graph {
const std::array<Glyph, 256> kFont8x8 = {};
}  // namespace loftan::graph
