// Whole-factor nearest-neighbour enlargement of indexed pictures. Each source row is widened once
// and then copied for the block's other rows.
#include "platform/common/scale_block.h"

#include <algorithm>
#include <cstring>

#include "base/pixel_index.h"

namespace loftan::scale {

// x1 and y1 are exclusive, so multiplying all four edges keeps neighbouring rects touching: x 3 to
// 5 at scale 2 becomes 6 to 10.
graph::Rect ScaleRect(const graph::Rect& rect, int scale) {
  if (rect.Empty()) return {};
  return {rect.x0 * scale, rect.y0 * scale, rect.x1 * scale, rect.y1 * scale};
}

IndexedBlock ScaleBlock(const std::uint8_t* picture, int stride, const graph::Rect& rect,
                        int scale) {
  IndexedBlock block;
  if (rect.Empty()) return block;
  block.width = rect.Width() * scale;
  block.height = rect.Height() * scale;
  const auto width = static_cast<std::size_t>(block.width);
  // Sized in full before out is taken, since a later resize could leave the pointer dangling.
  block.pixels.resize(width * static_cast<std::size_t>(block.height));
  std::uint8_t* out = block.pixels.data();
  for (int y = rect.y0; y < rect.y1; ++y) {
    const std::uint8_t* row = picture + PixelIndex(rect.x0, y, stride);
    std::uint8_t* first = out;
    for (int x = 0; x < rect.Width(); ++x) {
      std::fill_n(out, scale, row[x]);
      out += scale;
    }
    // Starts at 1 because the widened row is already the block's first; at scale 1 nothing is
    // copied. By now out is one full row past first, so the memcpy ranges never overlap.
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(out, first, width);
      out += width;
    }
  }
  return block;
}

}  // namespace loftan::scale
