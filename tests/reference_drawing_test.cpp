// The kernel's fast drawing against the straightforward routines it replaced, kept here as the
// reference: text cell by cell with every glyph pixel through one clipped span, lines and circles
// pixel by pixel through the same clipped span. Both draw the same sequence over the same
// many-coloured background, and the pictures must be identical pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "open_graphics.h"
#include "platform/console/crt.h"
#include "platform/kernel/font8x8.h"
#include "platform/kernel/graph.h"
#include "platform/backends/headless/runner.h"

namespace loftan {
namespace {

constexpr int kW = graph::kWidth;
constexpr int kH = graph::kHeight;
constexpr int kMaxX = kW - 1;
constexpr int kMaxY = kH - 1;
constexpr int kCell = 8;

// The reference routines, over a picture of their own.
class Reference {
 public:
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t{kW} * kH);

  void FillSpan(int y, int x_first, int x_last, int colour) {
    if (y < 0 || y > kMaxY) return;
    if (x_first < 0) x_first = 0;
    if (x_last > kMaxX) x_last = kMaxX;
    if (x_first > x_last) return;
    std::memset(pixels.data() + y * kW + x_first, colour,
                static_cast<std::size_t>(x_last - x_first + 1));
  }
  void Plot(int x, int y, int colour) { FillSpan(y, x, x, colour); }

  void Glyph(int left, int top, std::uint8_t code, int size, bool turned, int colour) {
    const graph::Glyph& glyph = graph::kFont8x8[code];
    for (int row = 0; row < kCell; ++row) {
      for (int col = 0; col < kCell; ++col) {
        if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> col)) == 0) continue;
        const int x = left + (turned ? row : col) * size;
        const int y = top + (turned ? kCell - 1 - col : row) * size;
        for (int j = 0; j < size; ++j) FillSpan(y + j, x, x + size - 1, colour);
      }
    }
  }

  void Text(int x, int y, std::string_view text, int size, bool vertical, int colour) {
    const std::int64_t cell = static_cast<std::int64_t>(kCell) * size;
    const std::int64_t fixed = vertical ? x : y;
    const std::int64_t fixed_max = vertical ? kMaxX : kMaxY;
    if (fixed > fixed_max || fixed + cell - 1 < 0) return;
    const auto count = static_cast<std::int64_t>(text.size());
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t start = vertical ? y + cell * (count - 1 - i) : x + cell * i;
      const std::int64_t start_max = vertical ? kMaxY : kMaxX;
      if (vertical ? start + cell - 1 < 0 : start > start_max) break;
      if (vertical ? start > start_max : start + cell - 1 < 0) continue;
      Glyph(static_cast<int>(vertical ? fixed : start), static_cast<int>(vertical ? start : fixed),
            static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), size, vertical, colour);
    }
  }

  void Line(int x1, int y1, int x2, int y2, int half, int colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    if (dy == 0) {
      for (int y = y1 - half; y <= y1 + half; ++y) {
        FillSpan(y, std::min(x1, x2), std::max(x1, x2), colour);
      }
      return;
    }
    if (dx == 0) {
      for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
        FillSpan(y, x1 - half, x1 + half, colour);
      }
      return;
    }
    if (dx >= dy) {
      if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
      }
      const int step_y = y2 > y1 ? 1 : -1;
      int error = 2 * dy - dx;
      for (int x = x1, y = y1; x <= x2; ++x) {
        for (int row = y - half; row <= y + half; ++row) Plot(x, row, colour);
        if (error > 0) {
          y += step_y;
          error -= 2 * dx;
        }
        error += 2 * dy;
      }
    } else {
      if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
      }
      const int step_x = x2 > x1 ? 1 : -1;
      int error = 2 * dx - dy;
      for (int y = y1, x = x1; y <= y2; ++y) {
        FillSpan(y, x - half, x + half, colour);
        if (error > 0) {
          x += step_x;
          error -= 2 * dy;
        }
        error += 2 * dx;
      }
    }
  }

  void CircleOutline(int cx, int cy, int r, int colour) {
    if (cx + r < 0 || cx - r > kMaxX || cy + r < 0 || cy - r > kMaxY) return;
    int decision = 1 - r;
    int x = 0;
    int y = r;
    bool stepped_in_y = true;
    while (x <= y) {
      if (x == 0) {
        Plot(cx, cy - y, colour);
        if (y != 0) {
          Plot(cx, cy + y, colour);
          Plot(cx - y, cy, colour);
          Plot(cx + y, cy, colour);
        }
      } else if (x == y) {
        if (!stepped_in_y) break;
        Plot(cx - x, cy - y, colour);
        Plot(cx + x, cy - y, colour);
        Plot(cx - x, cy + y, colour);
        Plot(cx + x, cy + y, colour);
      } else {
        for (const auto& [px, py] :
             {std::pair{-x, -y}, {x, -y}, {-x, y}, {x, y}, {-y, -x}, {y, -x}, {-y, x}, {y, x}}) {
          Plot(cx + px, cy + py, colour);
        }
      }
      if (decision < 0) {
        decision += 2 * x + 3;
        stepped_in_y = false;
      } else {
        decision += 2 * (x - y) + 5;
        --y;
        stepped_in_y = true;
      }
      ++x;
    }
  }

  // Circles centred off the screen draw nothing.
  void Circle(int cx, int cy, int r, bool thick, int colour) {
    if (cx < 0 || cx > kMaxX || cy < 0 || cy > kMaxY) return;
    CircleOutline(cx, cy, r, colour);
    if (thick) {
      if (r > 0) CircleOutline(cx, cy, r - 1, colour);
      CircleOutline(cx, cy, r + 1, colour);
    }
  }
};

class ReferenceDrawingTest : public test::OpenGraphicsTest {
 protected:
  // A background where neighbouring pixels differ, drawn by the kernel and copied to the
  // reference, so a write to a pixel that is not the figure's shows.
  void Background() {
    SetLineStyle(kSolidLn, 0, kNormWidth);
    for (int x = 0; x < kW; ++x) {
      SetColor(x * 7 % 16);
      Line(x, 0, x, kMaxY);
    }
    for (int y = 0; y < kH; y += 3) {
      SetColor(y * 5 % 16);
      Line(0, y, kMaxX, y);
    }
    const std::uint8_t* kernel = graph::Pixels();
    reference_.pixels.assign(kernel, kernel + std::size_t{kW} * kH);
    graph::TakeChanged(graph::ChangeConsumer::kDisplay);
  }

  // The first pixel in rect (clipped) where the kernel and the reference differ, as text.
  std::string FirstDifference(graph::Rect rect) const {
    rect = {std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, kW),
            std::min(rect.y1, kH)};
    const std::uint8_t* kernel = graph::Pixels();
    for (int y = rect.y0; y < rect.y1; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * kW;
      if (std::memcmp(kernel + at + rect.x0, reference_.pixels.data() + at + rect.x0,
                      static_cast<std::size_t>(std::max(rect.Width(), 0))) == 0) {
        continue;
      }
      for (int x = rect.x0; x < rect.x1; ++x) {
        if (kernel[at + x] != reference_.pixels[at + x]) {
          return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                 "): " + std::to_string(kernel[at + x]) + " instead of " +
                 std::to_string(reference_.pixels[at + x]);
        }
      }
    }
    return {};
  }
  std::string FirstDifferenceAnywhere() const { return FirstDifference({0, 0, kW, kH}); }

  // After one figure: whole rows from just above it to just below it (a write that ran past a
  // row's end lands at the start of the next one), and whatever the kernel marked changed.
  std::string FirstDifferenceAfter(const graph::Rect& figure) const {
    const std::string near = FirstDifference({0, figure.y0 - 1, kW, figure.y1 + 1});
    if (!near.empty()) return near;
    return FirstDifference(graph::TakeChanged(graph::ChangeConsumer::kDisplay));
  }

  Reference reference_;
};

// Every code in both directions and at sizes 1 to 3, in several colours (one of them the
// background's own in places), in cells inside the screen, on each edge and corner, and across
// each edge by one pixel, half a cell and all but one pixel.
TEST_F(ReferenceDrawingTest, TextCellsMatchTheReferenceEverywhere) {
  const int colours[] = {15, 14, 0, 9};
  for (const bool vertical : {false, true}) {
    for (int size = 1; size <= 3; ++size) {
      const int cell = kCell * size;
      // Inside, on the edge, across it; the same for the far edges.
      const std::vector<int> xs = {-(cell - 1),   -cell / 2,     -1,   0, 301, kW - cell,
                                   kW - cell + 1, kW - cell / 2, kMaxX};
      const std::vector<int> ys = {-(cell - 1),   -cell / 2,     -1,   0, 203, kH - cell,
                                   kH - cell + 1, kH - cell / 2, kMaxY};
      for (const int colour : colours) {
        SCOPED_TRACE(::testing::Message() << (vertical ? "vertical" : "horizontal") << ", size "
                                          << size << ", colour " << colour);
        Background();
        SetColor(colour);
        SetTextStyle(kDefaultFont, vertical ? kVertDir : kHorizDir, size);
        for (int code = 0; code < 256; ++code) {
          const std::string text(1, static_cast<char>(code));
          for (const int x : xs) {
            for (const int y : ys) {
              OutTextXY(x, y, text);
              reference_.Text(x, y, text, size, vertical, colour);
              const std::string difference = FirstDifferenceAfter({x, y, x + cell, y + cell});
              ASSERT_EQ(difference, "") << "code " << code << " at " << x << ", " << y;
            }
          }
        }
        ASSERT_EQ(FirstDifferenceAnywhere(), "");
      }
    }
  }
}

// Whole strings: the order of cells, the ones skipped off the screen, and 16-bit positions.
TEST_F(ReferenceDrawingTest, TextStringsMatchTheReference) {
  std::string all_codes;
  for (int code = 0; code < 256; ++code) all_codes += static_cast<char>(code);
  const std::string status = "Pocetna brzina = 1000 m/s,   ugao = 45\xF8";
  struct Case {
    int x, y;
    std::string_view text;
  };
  const Case cases[] = {
      {-1000, 100, all_codes}, {-3, 37, all_codes},   {5, -3, all_codes},  {600, 475, all_codes},
      {118, 445, status},      {25, 425, "1500"},     {-32768, 0, status}, {32767, 32767, status},
      {0, -2000, all_codes},   {637, 300, all_codes}, {100, 1000, status}, {-5, -5, "Wg#"},
  };
  for (const bool vertical : {false, true}) {
    for (int size : {1, 2, 5}) {
      SCOPED_TRACE(::testing::Message()
                   << (vertical ? "vertical" : "horizontal") << ", size " << size);
      Background();
      SetTextStyle(kDefaultFont, vertical ? kVertDir : kHorizDir, size);
      int colour = 1;
      for (const Case& c : cases) {
        SetColor(colour);
        OutTextXY(c.x, c.y, c.text);
        reference_.Text(c.x, c.y, c.text, size, vertical, colour);
        ASSERT_EQ(FirstDifferenceAnywhere(), "") << "text at " << c.x << ", " << c.y;
        colour = (colour + 5) % 16;
      }
    }
  }
}

// Lines and circles that touch an edge from inside or reach one pixel past it: where the kernel
// decides between its unchecked and its clipped loops.
TEST_F(ReferenceDrawingTest, FiguresOnTheEdgesMatchTheReference) {
  struct Figure {
    int x1, y1, x2, y2;  // a line; a circle when x2 < -1000, of radius y2
  };
  std::vector<Figure> figures;
  for (int in : {0, 1, -1}) {
    const int left = in, right = kMaxX - in, top = in, bottom = kMaxY - in;
    for (const Figure& f : std::initializer_list<Figure>{
             {left, 100, left + 20, 300},
             {left, 100, left + 200, 130},  // steep, shallow
             {right, 100, right - 20, 300},
             {right, 100, right - 200, 130},
             {100, top, 300, top + 20},
             {100, top, 130, top + 200},
             {100, bottom, 300, bottom - 20},
             {100, bottom, 130, bottom - 200},
             {left, 50, left, 400},
             {30, top, 600, top},  // vertical, horizontal
             {right, 50, right, 400},
             {30, bottom, 600, bottom},
             {left + 1, 200, -2000, 1},
             {200, top + 1, -2000, 1},
             {right - 1, 200, -2000, 1},
             {200, bottom - 1, -2000, 1},
             {left + 15, top + 15, -2000, 15},
             {right - 15, bottom - 15, -2000, 15},
         }) {
      figures.push_back(f);
    }
  }
  Background();
  int colour = 0;
  for (const bool thick : {false, true}) {
    SetLineStyle(kSolidLn, 0, thick ? kThickWidth : kNormWidth);
    for (const Figure& f : figures) {
      colour = (colour + 3) % 16;
      SetColor(colour);
      if (f.x2 < -1000) {
        Circle(f.x1, f.y1, f.y2);
        reference_.Circle(f.x1, f.y1, f.y2, thick, colour);
      } else {
        Line(f.x1, f.y1, f.x2, f.y2);
        reference_.Line(f.x1, f.y1, f.x2, f.y2, thick ? 1 : 0, colour);
      }
      ASSERT_EQ(FirstDifferenceAnywhere(), "")
          << (thick ? "thick " : "") << f.x1 << ", " << f.y1 << " " << f.x2 << ", " << f.y2;
    }
  }
}

// Lines and circles of every kind, most on the screen, some across or beyond its edges.
TEST_F(ReferenceDrawingTest, LinesAndCirclesMatchTheReference) {
  std::mt19937 random(20240611);  // a fixed seed: the same figures every run
  std::uniform_int_distribution<int> near_x(-60, kW + 60);
  std::uniform_int_distribution<int> near_y(-60, kH + 60);
  std::uniform_int_distribution<int> offset(-40, 40);
  std::uniform_int_distribution<int> radius(0, 120);
  std::uniform_int_distribution<int> colour_of(0, 15);
  Background();
  for (int i = 0; i < 4000; ++i) {
    const bool thick = i % 3 == 0;
    const int half = thick ? 1 : 0;
    const int colour = colour_of(random);
    SetColor(colour);
    SetLineStyle(kSolidLn, 0, thick ? kThickWidth : kNormWidth);
    const int x1 = near_x(random);
    const int y1 = near_y(random);
    int x2 = x1 + offset(random);
    int y2 = y1 + offset(random);
    if (i % 5 == 1) x2 = x1;  // vertical
    if (i % 5 == 2) y2 = y1;  // horizontal
    if (i % 2 == 0) {
      Line(x1, y1, x2, y2);
      reference_.Line(x1, y1, x2, y2, half, colour);
    } else {
      const int r = radius(random);
      Circle(x1, y1, r);
      reference_.Circle(x1, y1, r, thick, colour);
    }
    const std::string difference = FirstDifferenceAnywhere();
    ASSERT_EQ(difference, "") << "figure " << i << " from " << x1 << ", " << y1;
  }
}

}  // namespace
}  // namespace loftan
