// The picture's place in a window or canvas of any size.
#include "platform/common/picture_fit.h"

#include <algorithm>

#include "platform/kernel/graph.h"

namespace loftan::fit {

// Works in whole pixels without keeping state: the fitted rectangle is what the border function
// takes, while the windowed scale is computed independently.
PictureRect FitPicture(int window_width, int window_height) {
  // Negative sizes count as 0; long long keeps the products below from overflowing.
  const long long w = std::max(window_width, 0);
  const long long h = std::max(window_height, 0);
  PictureRect rect;
  // Compares aspect ratios without dividing: 1920 x 1080 fills the height, giving width 1440 at x
  // = 240.
  if (w * graph::kHeight >= h * graph::kWidth) {
    rect.h = static_cast<int>(h);
    rect.w = static_cast<int>(h * graph::kWidth / graph::kHeight);
  } else {
    rect.w = static_cast<int>(w);
    rect.h = static_cast<int>(w * graph::kHeight / graph::kWidth);
  }
  rect.x = static_cast<int>((w - rect.w) / 2);
  rect.y = static_cast<int>((h - rect.h) / 2);
  return rect;
}

Borders BordersAround(const PictureRect& picture, int window_width, int window_height) {
  const PictureRect& r = picture;
  // The side strips span only the picture's rows, so corners aren't covered twice.
  const PictureRect all[] = {
      {0, 0, window_width, r.y},                                  // above
      {0, r.y + r.h, window_width, window_height - (r.y + r.h)},  // below
      {0, r.y, r.x, r.h},                                         // left
      {r.x + r.w, r.y, window_width - (r.x + r.w), r.h},          // right
  };
  Borders borders;
  for (const PictureRect& rect : all) {
    if (rect.w > 0 && rect.h > 0) borders.rects[borders.count++] = rect;
  }
  return borders;
}

int WindowedScale(int width, int height) {
  // 1920 x 1080 gives min(3, 2) = 2; a smaller area's 0 becomes 1.
  return std::max(1, std::min(width / graph::kWidth, height / graph::kHeight));
}

}  // namespace loftan::fit
