// The default 8 x 8 bitmap font: one glyph for each of the 256 code-page-437 codes.
#pragma once

#include <array>
#include <cstdint>

namespace loftan::graph {

// Row 0 is the top row; in each row bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;
extern const std::array<Glyph, 256> kFont8x8;

}  // namespace loftan::graph
