// Where pixel (x, y) lies in a picture stored row by row, width pixels to a row. Coordinates and
// sizes are ints wherever pictures are drawn or decoded; a caller has (x, y) on the picture, so
// none is negative, and the index is worked out in size_t, where no picture's size overflows.
#pragma once

#include <cstddef>

namespace loftan {

constexpr std::size_t PixelIndex(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

// How many pixels a width x height picture holds.
constexpr std::size_t PixelCount(int width, int height) { return PixelIndex(0, height, width); }

}  // namespace loftan
