// Where the 640 x 480 picture sits in a window (or page) of any size: the largest 4:3 rectangle
// that fits, centred, each window pixel showing the picture pixel under it (nearest, so pixels stay
// sharp); the black borders around it; and the integer scale of a window that is not full screen.
#pragma once

namespace loftan::fit {

struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

PictureRect FitPicture(int window_width, int window_height);

// The borders around picture in a window of that size that have an area: above, below, left and
// right, in that order, the first count of rects.
struct Borders {
  PictureRect rects[4];
  int count = 0;
};
Borders BordersAround(const PictureRect& picture, int window_width, int window_height);

// The largest integer multiple of the picture (at least 1) whose size fits width x height.
int WindowedScale(int width, int height);

// Along one axis: the picture pixel that pixel `shown` of the shown picture shows, when the
// picture_size pixels are shown as shown_size (counted from the shown picture's edge).
constexpr int PicturePixel(int shown, int shown_size, int picture_size) {
  return static_cast<int>(static_cast<long long>(shown) * picture_size / shown_size);
}
// The same mapping turned round: the first shown pixel that shows picture pixel `picture` or a
// later one.
constexpr int FirstShownPixel(int picture, int shown_size, int picture_size) {
  return static_cast<int>((static_cast<long long>(picture) * shown_size + picture_size - 1) /
                          picture_size);
}

}  // namespace loftan::fit
