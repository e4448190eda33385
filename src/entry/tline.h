// The input cursor segment. Stored (x, y) is the text origin of the next typed character; the
// segment is drawn 10 pixels lower than stored, from (x, y + 10) to (x1, y1 + 10).
#pragma once

#include <cstdint>

namespace loftan {

struct TLine {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;

  void Init() { x = y = x1 = y1 = 0; }
  void Assign(std::int16_t ax, std::int16_t ay, std::int16_t ax1, std::int16_t ay1) {
    x = ax;
    y = ay;
    x1 = ax1;
    y1 = ay1;
  }
};

}  // namespace loftan
