// Pictures at projector and slide size: a rectangle of the 640 x 480 indexed screen enlarged by
// a whole factor, each pixel an N x N block of the same palette index. Every encoder (PNG, GIF,
// on any system) is handed the enlarged block, so the scaling is done here and nowhere else.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/changed_rect.h"

namespace loftan::scale {

// Pixels of a block, row-major, width x height palette indices.
struct IndexedBlock {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The rectangle a rect of the screen covers in the enlarged picture.
graph::Rect ScaleRect(const graph::Rect& rect, int scale);
// The pixels of rect in picture (stride indices a row), each one an N x N block.
IndexedBlock ScaleBlock(const std::uint8_t* picture, int stride, const graph::Rect& rect, int scale);

}  // namespace loftan::scale
