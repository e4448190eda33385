// The kernel's fast drawing over a many-coloured background, where a write to a pixel that is
// not the figure's shows: text against a straightforward routine (every glyph pixel of the font
// through one clipped span); lines and circles against pictures drawn by hand, placed across
// every edge and corner, and against themselves drawn whole in the middle of the screen, moved
// and cut by the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/pixel_index.h"
#include "open_graphics.h"
#include "platform/backends/headless/runner.h"
#include "platform/console/crt.h"
#include "platform/kernel/font8x8.h"
#include "platform/kernel/graph.h"

namespace loftan {
namespace {

constexpr int kW = graph::kWidth;
constexpr int kH = graph::kHeight;
constexpr int kMaxX = kW - 1;
constexpr int kMaxY = kH - 1;
constexpr int kCell = 8;

// The reference text routines, over a picture of their own.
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
        const std::size_t i = PixelIndex(x, y, kW);
        if (kernel[i] != reference_.pixels[i]) {
          return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                 "): " + std::to_string(kernel[i]) + " instead of " +
                 std::to_string(reference_.pixels[i]);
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

// Small lines and circles drawn by hand: the pixels each sets, '#' in rows of '.', and its
// drawing call in the picture's own coordinates (the picture's top left at 0, 0).
struct HandDrawn {
  const char* what;
  bool circle;
  int x1, y1, x2, y2;  // a line's ends; a circle's centre, and its radius in x2
  bool thick;
  std::vector<std::string_view> rows;
};

const HandDrawn kHandDrawn[] = {
    {"shallow", false, 0, 0, 6, 2, false, {"##.....", "..###..", ".....##"}},
    {"shallow, falling", false, 0, 2, 6, 0, false, {".....##", "..###..", "##....."}},
    {"steep", false, 0, 0, 2, 6, false, {"#..", "#..", ".#.", ".#.", ".#.", "..#", "..#"}},
    {"a tie halfway keeps the row of the left end", false, 0, 0, 4, 1, false, {"###..", "...##"}},
    {"a tie halfway keeps the column of the upper end", false, 0, 0, 1, 4, false,
     {"#.", "#.", "#.", ".#", ".#"}},
    {"diagonal, rising", false, 0, 3, 3, 0, false, {"...#", "..#.", ".#..", "#..."}},
    {"shallow, thick: a column of 3 at each point", false, 0, 1, 6, 3, true,
     {"##.....", "#####..", "#######", "..#####", ".....##"}},
    {"steep, thick: a row of 3 at each point", false, 1, 0, 3, 6, true,
     {"###..", "###..", ".###.", ".###.", ".###.", "..###", "..###"}},
    {"horizontal, thick", false, 0, 1, 4, 1, true, {"#####", "#####", "#####"}},
    {"vertical, thick", false, 1, 0, 1, 4, true, {"###", "###", "###", "###", "###"}},
    {"circle, radius 2", true, 2, 2, 2, 0, false, {".###.", "#...#", "#...#", "#...#", ".###."}},
    {"circle, radius 3", true, 3, 3, 3, 0, false,
     {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
    {"circle, radius 2, thick: the rings of radii 1, 2 and 3", true, 3, 3, 2, 0, true,
     {"..###..", ".#####.", "##.#.##", "###.###", "##.#.##", ".#####.", "..###.."}},
};

// Each figure inside the screen, then crossing each edge by every amount from touching it to
// all but one pixel, and wholly past it; and into each corner along the diagonal: where the
// kernel decides between its unchecked and its clipped loops. What remains is the picture cut
// by the edges (a circle: nothing when its centre is off the screen), and nothing else changed.
TEST_F(ReferenceDrawingTest, HandDrawnFiguresAreCutByEveryEdgeAndCorner) {
  for (const HandDrawn& figure : kHandDrawn) {
    SCOPED_TRACE(figure.what);
    const int w = static_cast<int>(figure.rows[0].size());
    const int h = static_cast<int>(figure.rows.size());
    std::vector<std::pair<int, int>> places = {{301, 203}};
    for (int k = 0; k <= std::max(w, h); ++k) {
      places.insert(places.end(), {{-k, 203}, {kW - w + k, 203}, {301, -k}, {301, kH - h + k},
                                   {-k, -k}, {kW - w + k, -k}, {-k, kH - h + k},
                                   {kW - w + k, kH - h + k}});
    }
    int colour = 0;
    for (const auto& [left, top] : places) {
      SCOPED_TRACE(::testing::Message() << "the picture's top left at " << left << ", " << top);
      colour = (colour + 5) % 16;
      Background();
      SetColor(colour);
      SetLineStyle(kSolidLn, 0, figure.thick ? kThickWidth : kNormWidth);
      if (figure.circle) {
        Circle(left + figure.x1, top + figure.y1, figure.x2);
      } else {
        Line(left + figure.x1, top + figure.y1, left + figure.x2, top + figure.y2);
      }
      const int cx = left + figure.x1;
      const int cy = top + figure.y1;
      if (!figure.circle || (cx >= 0 && cx <= kMaxX && cy >= 0 && cy <= kMaxY)) {
        for (int row = 0; row < h; ++row) {
          for (int col = 0; col < w; ++col) {
            if (figure.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#') {
              reference_.Plot(left + col, top + row, colour);
            }
          }
        }
      }
      ASSERT_EQ(FirstDifferenceAnywhere(), "");
    }
  }
}

// Lines and circles of every kind, most on the screen, some across or beyond its edges: each is
// the same figure drawn whole in the middle of a blank screen, moved to its place and cut by
// the edges (a circle centred off the screen draws nothing).
TEST_F(ReferenceDrawingTest, FiguresAcrossTheEdgesAreTheWholeFiguresCut) {
  struct Figure {
    bool circle, thick;
    int x1, y1, x2, y2, r, colour;
  };
  std::mt19937 random(20240611);  // a fixed seed: the same figures every run
  std::uniform_int_distribution<int> near_x(-60, kW + 60);
  std::uniform_int_distribution<int> near_y(-60, kH + 60);
  std::uniform_int_distribution<int> offset(-40, 40);
  std::uniform_int_distribution<int> radius(0, 120);
  std::uniform_int_distribution<int> colour_of(0, 15);
  std::vector<Figure> figures;
  for (int i = 0; i < 4000; ++i) {
    Figure f{i % 2 == 1, i % 3 == 0, near_x(random), near_y(random), 0, 0, 0, colour_of(random)};
    f.x2 = f.x1 + offset(random);
    f.y2 = f.y1 + offset(random);
    if (i % 5 == 1) f.x2 = f.x1;  // vertical
    if (i % 5 == 2) f.y2 = f.y1;  // horizontal
    if (f.circle) f.r = radius(random);
    figures.push_back(f);
  }
  const auto draw = [](const Figure& f, int dx, int dy) {
    SetLineStyle(kSolidLn, 0, f.thick ? kThickWidth : kNormWidth);
    if (f.circle) {
      Circle(f.x1 + dx, f.y1 + dy, f.r);
    } else {
      Line(f.x1 + dx, f.y1 + dy, f.x2 + dx, f.y2 + dy);
    }
  };

  // Each whole figure, as offsets from its first point, drawn with that point in the middle.
  constexpr int kMidX = kW / 2;
  constexpr int kMidY = kH / 2;
  static const std::uint8_t kBlackRow[kW] = {};
  std::vector<std::vector<std::pair<int, int>>> whole(figures.size());
  for (std::size_t i = 0; i < figures.size(); ++i) {
    graph::ResetForTest();
    test::OpenGraphics();
    SetColor(kWhite);
    draw(figures[i], kMidX - figures[i].x1, kMidY - figures[i].y1);
    for (int y = 0; y < kH; ++y) {
      const std::uint8_t* row = graph::Pixels() + static_cast<std::size_t>(y) * kW;
      if (std::memcmp(row, kBlackRow, kW) == 0) continue;
      for (int x = 0; x < kW; ++x) {
        if (row[x] == 0) continue;
        ASSERT_TRUE(x > 0 && x < kMaxX && y > 0 && y < kMaxY)
            << "figure " << i << " does not fit the screen whole";
        whole[i].emplace_back(x - kMidX, y - kMidY);
      }
    }
  }

  graph::ResetForTest();
  test::OpenGraphics();
  Background();
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    SetColor(f.colour);
    draw(f, 0, 0);
    const bool centre_on_screen = f.x1 >= 0 && f.x1 <= kMaxX && f.y1 >= 0 && f.y1 <= kMaxY;
    if (!f.circle || centre_on_screen) {
      for (const auto& [dx, dy] : whole[i]) reference_.Plot(f.x1 + dx, f.y1 + dy, f.colour);
    }
    ASSERT_EQ(FirstDifferenceAnywhere(), "") << "figure " << i << " from " << f.x1 << ", " << f.y1;
  }
}

}  // namespace
}  // namespace loftan
