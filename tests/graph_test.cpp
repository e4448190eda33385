// The graphics kernel checked by pixels: small pictures drawn by hand as ASCII, clipping at every
// edge, 16-bit coordinates, circles, horizontal and vertical text, drawing state, the trace, and
// the end of the program when drawing on a surface that is not open.
#include "platform/kernel/graph.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "open_graphics.h"
#include "platform/console/crt.h"
#include "platform/kernel/font8x8.h"
#include "platform/kernel/palette.h"
#include "platform/backends/headless/runner.h"

namespace loftan {
namespace {

// The helpers below walk the screen with these two, while many test tables write the last column
// and row directly as 639 and 479, so a change of surface size would have to reach those tables
// too.
constexpr int kW = graph::kWidth;
constexpr int kH = graph::kHeight;

// Rows lie one after another in the buffer, so (3, 2) is read at index 2 * kW + 3. There is no
// range check: a caller must keep x within 0..kW - 1 and y within 0..kH - 1, or the read lands in
// another row or outside the buffer.
int Pixel(int x, int y) { return graph::Pixels()[y * kW + x]; }

// Equality is what the comparisons of whole pictures use. The defaulted ordering compares x before
// y, which is not the row order Lit() returns, so a list to be compared with Lit() needs a
// comparator of its own when sorted.
struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
  friend auto operator<=>(const Point&, const Point&) = default;
};

// Every pixel that is not background, row by row.
std::vector<Point> Lit() {
  // One black row to compare against, so that a blank row is dismissed by a single memcmp instead
  // of kW reads. The result would be the same without the shortcut; the tests call Lit() so often
  // on nearly empty screens that it pays.
  static const std::uint8_t kBlackRow[kW] = {};
  std::vector<Point> lit;
  for (int y = 0; y < kH; ++y) {
    if (std::memcmp(graph::Pixels() + y * kW, kBlackRow, kW) == 0) continue;  // the usual row
    for (int x = 0; x < kW; ++x) {
      // Pixels are collected top row first and from left to right within a row. Tests rely on this
      // order: two equal pictures give equal vectors, and front() is a pixel of the topmost lit
      // row.
      if (Pixel(x, y) != 0) lit.push_back({x, y});
    }
  }
  return lit;
}

// The last row gets its newline as well, just as in Region(), Colours() and GlyphPicture(), so the
// strings compare directly and the number of newlines equals the number of rows.
std::string Join(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view row : rows) {
    out += row;
    out += '\n';
  }
  return out;
}

// A region of the screen as text: '.' for the background, '#' for any colour.
std::string Region(int left, int top, int width, int height) {
  // The region has to lie wholly on the screen, because Pixel() does not check its arguments. That
  // is why hand-drawn cases are moved well inside, or placed so that their blank border still
  // fits.
  std::string out;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) out += Pixel(x, y) == 0 ? '.' : '#';
    out += '\n';
  }
  return out;
}

// The same with the colour of each pixel as a hex digit.
std::string Colours(int left, int top, int width, int height) {
  std::string out;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const int c = Pixel(x, y);
      // A pixel value indexes the digit string, so it must be within 0..15. Colour 0 takes the '.'
      // branch, which means the digit '0' does not appear in a picture.
      out += c == 0 ? '.' : "0123456789abcdef"[c];
    }
    out += '\n';
  }
  return out;
}

// A glyph of the font as an 8 x 8 picture, scaled size x size.
std::string GlyphPicture(unsigned char code, int size = 1) {
  // The expected pictures come from the same font table the kernel's header offers, so the text
  // tests check placing, scaling and turning, not the shapes of the letters.
  const graph::Glyph& glyph = graph::kFont8x8[code];
  std::string out;
  for (int y = 0; y < 8 * size; ++y) {
    for (int x = 0; x < 8 * size; ++x) {
      // A glyph holds one byte per row with the leftmost pixel in the high bit. Dividing by size
      // repeats each font pixel: at size 2, x = 4 and x = 5 both give column 2, mask 0x80 >> 2 =
      // 0x20.
      out += (glyph[static_cast<std::size_t>(y / size)] & (0x80 >> (x / size))) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

// A square picture turned a quarter counter-clockwise: its top row becomes its left column.
std::string TurnCounterClockwise(const std::string& picture) {
  // The picture is split into rows first, and the row count then serves as the width too, so a
  // picture that is not square would be read wrongly or out of range.
  std::vector<std::string> rows;
  std::istringstream in(picture);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  const std::size_t n = rows.size();
  std::string out;
  for (std::size_t r = 0; r < n; ++r) {
    // Output row r is input column n - 1 - r read from top to bottom. For "###", "#..", "#.." the
    // first output row is the last column, "#..", and the last output row is the first column,
    // "###".
    for (std::size_t c = 0; c < n; ++c) out += rows[c][n - 1 - r];
    out += '\n';
  }
  return out;
}

// Counts the set bits of the glyph's rows, which is the number of pixels the character lights at
// size 1. Tests compare sums of it with Lit().size() to show that nothing else was set.
int GlyphPixels(unsigned char code) {
  int count = 0;
  for (std::uint8_t row : graph::kFont8x8[code]) count += std::popcount(row);
  return count;
}

// The first letter whose glyph turned a quarter differs from itself, so that a wrong turn shows.
int AsymmetricLetter() {
  for (int code = 'A'; code <= 'Z'; ++code) {
    const std::string upright = GlyphPicture(static_cast<unsigned char>(code));
    if (upright != TurnCounterClockwise(upright) &&
        GlyphPixels(static_cast<unsigned char>(code)) > 0) {
      return code;
    }
  }
  // A negative value cannot be a character code; the vertical text test takes it as the signal to
  // skip.
  return -1;
}

// Test bodies start drawing straight away, so they depend on the base fixture having opened the
// surface. Tests that loop over cases call Fresh() themselves, since the fixture prepares a test
// once and not once per case.
class GraphTest : public test::OpenGraphicsTest {
 protected:
  // A fresh screen with the default drawing state.
  static void Fresh() {
    // The reset comes before the opening so that colour, line width, text style, position and
    // picture left by the previous case cannot leak into the next one.
    graph::ResetForTest();
    test::OpenGraphics();
  }
};

// The colour and the picture are changed before the reset, so the defaults checked afterwards
// cannot be mere leftovers of an untouched state.
TEST_F(GraphTest, InitGraphReportsVgaHiAndStartsFromTheDefaults) {
  SetColor(3);
  Bar(0, 0, 10, 10);
  graph::ResetForTest();
  // Driver and mode are passed by reference: the call reads the request to detect and writes back
  // what it chose, which the two checks after it read.
  std::int16_t driver = kDetect;
  std::int16_t mode = 0;
  InitGraph(driver, mode, "\\bp\\bgi");
  EXPECT_EQ(driver, kVga);
  EXPECT_EQ(mode, kVgaHi);
  EXPECT_TRUE(Lit().empty()) << "the picture starts black";
  EXPECT_EQ(GetColor(), 15);

  // Solid 1-pixel line from the position (0, 0) in colour 15; solid fill in colour 15;
  // horizontal text of size 1.
  LineTo(3, 0);
  // Both ends count, so the line from (0, 0) to (3, 0) lights four pixels and this bar is two by
  // two. The digits 'f' in the expected picture show colour 15 for the line and for the fill at
  // once.
  Bar(0, 2, 1, 3);
  EXPECT_EQ(Colours(0, 0, 5, 5), Join({"ffff.", ".....", "ff...", "ff...", "....."}));
  OutTextXY(100, 100, "A");
  EXPECT_EQ(Region(100, 100, 8, 8), GlyphPicture('A'));
}

// Unlike the test above, neither a reset nor CloseGraph comes between the full red screen and the
// second opening, so InitGraph itself has to clear the picture and restore the colour.
TEST_F(GraphTest, InitGraphOnAnOpenSurfaceStartsAfresh) {
  SetColor(4);
  Bar(0, 0, 639, 479);
  std::int16_t driver = kDetect;
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_TRUE(graph::IsOpen());
  EXPECT_EQ(GetColor(), 15);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(GraphTest, LinesByHand) {
  // End points and region are relative to the offset (ox, oy) that the loop adds, which lets the
  // pictures be written from (0, 0) while the drawing happens away from the screen's edges.
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    bool thick;
    int left, top, width, height;
    std::string picture;
  };
  // In the first case y rises 2 over 6 columns, one third per step: the exact heights 0, 0.33,
  // 0.67, 1, 1.33, 1.67, 2 round to rows 0, 0, 1, 1, 1, 2, 2, which is the picture. In the second
  // case x = 2 falls on 0.5 and stays in row 0.
  const Case cases[] = {
      {"shallow", 0, 0, 6, 2, false, 0, 0, 7, 3, Join({"##.....", "..###..", ".....##"})},
      {"a tie halfway keeps the row of the left end", 0, 0, 4, 1, false, 0, 0, 5, 2,
       Join({"###..", "...##"})},
      {"shallow, thick: a column of 3 at each point", 0, 1, 6, 3, true, 0, 0, 7, 5,
       Join({"##.....", "#####..", "#######", "..#####", ".....##"})},
      {"steep, thick: a row of 3 at each point", 1, 0, 3, 6, true, 0, 0, 5, 7,
       Join({"###..", "###..", ".###.", ".###.", ".###.", "..###", "..###"})},
      {"diagonal", 1, 1, 4, 4, false, 0, 0, 6, 6,
       Join({"......", ".#....", "..#...", "...#..", "....#.", "......"})},
      {"one point", 2, 2, 2, 2, false, 0, 0, 5, 5,
       Join({".....", ".....", "..#..", ".....", "....."})},
      {"one point, thick: counts as horizontal", 2, 2, 2, 2, true, 0, 0, 5, 5,
       Join({".....", "..#..", "..#..", "..#..", "....."})},
      {"horizontal, thick", 1, 2, 3, 2, true, 0, 0, 5, 5,
       Join({".....", ".###.", ".###.", ".###.", "....."})},
      {"vertical, thick", 2, 1, 2, 3, true, 0, 0, 5, 5,
       Join({".....", ".###.", ".###.", ".###.", "....."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "drawn end to start" : "drawn start to end");
      Fresh();
      SetLineStyle(kSolidLn, 0, c.thick ? kThickWidth : kNormWidth);
      const int ox = 100, oy = 100;  // away from the edges
      // Both directions are held to the same picture. This matters most for the tie at a half,
      // where rounding along the direction of travel would choose a different row for the reversed
      // line.
      if (reversed) {
        Line(c.x2 + ox, c.y2 + oy, c.x1 + ox, c.y1 + oy);
      } else {
        Line(c.x1 + ox, c.y1 + oy, c.x2 + ox, c.y2 + oy);
      }
      EXPECT_EQ(Region(c.left + ox, c.top + oy, c.width, c.height), c.picture);
      // The region matches already, so an equal total leaves no pixel for the rest of the screen.
      EXPECT_EQ(Lit().size(),
                static_cast<std::size_t>(std::count(c.picture.begin(), c.picture.end(), '#')))
          << "nothing drawn outside the region";
    }
  }
}

// For any slope: one pixel (or one cross-section of 3) per step along the major axis, both ends
// set, and the same pixels whichever end the line starts from.
TEST_F(GraphTest, LinesHaveOneCrossSectionPerStepAndNoDirection) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // The slopes cover both major axes, rising and falling lines and exact diagonals. The long ones
  // that change by a single row or column show where the one step falls and whether it stays put
  // when the ends are swapped.
  const Case cases[] = {{10, 10, 50, 20},  {10, 10, 20, 50}, {50, 10, 10, 30}, {10, 50, 50, 10},
                        {10, 10, 40, 40},  {10, 40, 40, 10}, {5, 7, 200, 8},   {7, 5, 8, 200},
                        {300, 20, 20, 21}, {20, 300, 21, 20}};
  for (const Case& c : cases) {
    // The width constants double as pixel counts in the checks below, where the normal width
    // stands for 1 pixel and the thick one for 3.
    for (int width : {kNormWidth, kThickWidth}) {
      SCOPED_TRACE(::testing::Message() << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", "
                                        << c.y2 << ") width " << width);
      Fresh();
      SetLineStyle(kSolidLn, 0, width);
      Line(c.x1, c.y1, c.x2, c.y2);
      const std::vector<Point> forward = Lit();
      Fresh();
      SetLineStyle(kSolidLn, 0, width);
      Line(c.x2, c.y2, c.x1, c.y1);
      EXPECT_EQ(Lit(), forward);

      const int dx = std::abs(c.x2 - c.x1);
      const int dy = std::abs(c.y2 - c.y1);
      // Both ends are included, hence the + 1. From (10, 10) to (50, 20) the longer distance is
      // 40, so there are 41 steps: 41 pixels at normal width and 123 when thick.
      EXPECT_EQ(forward.size(), static_cast<std::size_t>((std::max(dx, dy) + 1) * width));
      EXPECT_NE(Pixel(c.x1, c.y1), 0);
      EXPECT_NE(Pixel(c.x2, c.y2), 0);
      // Each step along the major axis has exactly `width` pixels.
      for (const Point& p : forward) {
        // An exact diagonal has dx == dy and is measured along x. This fixes the thick diagonal as
        // columns of 3: with rows of 3 instead, the outermost columns would hold a single pixel
        // and the count below would fail.
        const int along = dx >= dy ? p.x : p.y;
        const auto same = std::count_if(forward.begin(), forward.end(), [&](const Point& q) {
          return (dx >= dy ? q.x : q.y) == along;
        });
        // An assertion, not an expectation, so that one wrong line stops at its first bad step
        // instead of reporting each of its pixels.
        ASSERT_EQ(same, width) << "at " << p.x << ", " << p.y;
      }
    }
  }
}

TEST_F(GraphTest, ThickLinesOnTheScreenBorderKeepTheirInnerPart) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // the pixels that must be set, and nothing else
  };
  // A thick line on x = 639 covers columns 638 to 640, and column 640 has to be dropped. If it
  // were written into the buffer unclipped it would appear at x = 0 one row further down, outside
  // the allowed rectangle.
  const Case cases[] = {
      {"right edge", 639, 0, 639, 479, 638, 0, 639, 479},
      {"left edge", 0, 0, 0, 479, 0, 0, 1, 479},
      {"top edge", 0, 0, 639, 0, 0, 0, 639, 1},
      {"bottom edge", 0, 479, 639, 479, 0, 478, 639, 479},
      {"top edge, reversed", 639, 0, 0, 0, 0, 0, 639, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Line(c.x1, c.y1, c.x2, c.y2);
    const std::vector<Point> lit = Lit();
    // Lit() lists a pixel once, so the right count together with the bounds check below means
    // exactly this rectangle is filled. For the right edge that is 2 * 480 = 960 pixels.
    EXPECT_EQ(lit.size(),
              static_cast<std::size_t>((c.right - c.left + 1) * (c.bottom - c.top + 1)));
    for (const Point& p : lit) {
      ASSERT_TRUE(p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom)
          << p.x << ", " << p.y;
    }
  }
}

TEST_F(GraphTest, RectangleIsFourLinesInTheCurrentWidth) {
  struct Case {
    const char* what;
    bool thick;
    int left, top, right, bottom;
    std::string picture;  // of the region from (0, 0), as wide and high as the picture
  };
  const Case cases[] = {
      {"thin", false, 1, 1, 5, 4,
       Join({".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."})},
      // The corners of a thick rectangle are notched: each edge stops at the other's end.
      {"thick", true, 2, 2, 8, 6,
       Join({"...........", "..#######..", ".#########.", ".#########.", ".###...###.",
             ".#########.", ".#########.", "..#######..", "..........."})},
      {"one pixel high", false, 1, 1, 4, 1, Join({"......", ".####.", "......"})},
      {"one pixel", false, 1, 1, 1, 1, Join({"...", ".#.", "..."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The offset keeps even the thick outline, which reaches one pixel beyond the corners, well
    // inside the screen.
    const int ox = 300, oy = 200;
    // The corners may come in any order.
    const int corners[][4] = {{c.left, c.top, c.right, c.bottom},
                              {c.right, c.bottom, c.left, c.top},
                              {c.right, c.top, c.left, c.bottom},
                              {c.left, c.bottom, c.right, c.top}};
    for (const auto& k : corners) {
      Fresh();
      SetLineStyle(kSolidLn, 0, c.thick ? kThickWidth : kNormWidth);
      Rectangle(k[0] + ox, k[1] + oy, k[2] + ox, k[3] + oy);
      // The size of the region is read from the picture itself: the first newline gives the width
      // and the number of newlines the height, 11 by 9 for the thick case. The blank border in
      // each picture reveals an edge drawn one pixel too far.
      const auto width = static_cast<int>(c.picture.find('\n'));
      const auto height = static_cast<int>(std::count(c.picture.begin(), c.picture.end(), '\n'));
      EXPECT_EQ(Region(ox, oy, width, height), c.picture)
          << "corners " << k[0] << " " << k[1] << " " << k[2] << " " << k[3];
    }
  }
}

TEST_F(GraphTest, BarFillsCornersIncludedInAnyOrder) {
  const std::string picture = Join({"........", "..####..", "..####..", "..####..", "........"});
  // The same two opposite corners in their four possible orders. Columns 2..5 and rows 1..3, ends
  // included, make 4 * 3 = 12 pixels.
  const int corners[][4] = {{2, 1, 5, 3}, {5, 3, 2, 1}, {5, 1, 2, 3}, {2, 3, 5, 1}};
  for (const auto& k : corners) {
    SCOPED_TRACE(::testing::Message() << k[0] << " " << k[1] << " " << k[2] << " " << k[3]);
    Fresh();
    Bar(k[0], k[1], k[2], k[3]);
    EXPECT_EQ(Region(0, 0, 8, 5), picture);
    EXPECT_EQ(Lit().size(), 12u);
  }
}

TEST_F(GraphTest, FillStyles) {
  struct Case {
    const char* what;
    int pattern, colour;
    int expected;
  };
  const Case cases[] = {
      {"solid", kSolidFill, kLightGray, kLightGray},
      {"empty fill is the background, whatever its colour", kEmptyFill, kYellow, kBlack},
      {"another pattern fills solid", 5, kCyan, kCyan},
      {"colour masked to 0..15", kSolidFill, 16 + kRed, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetColor(kWhite);
    // A ground in the default fill, colour 15, comes first. Without it the black of an empty fill
    // could not be told from a bar that drew nothing. The style under test is set only afterwards,
    // or it would colour the ground as well.
    Bar(0, 0, 9, 9);
    SetColor(kGreen);  // the drawing colour plays no part in a bar
    SetFillStyle(c.pattern, c.colour);
    Bar(2, 2, 4, 4);
    EXPECT_EQ(Pixel(2, 2), c.expected);
    EXPECT_EQ(Pixel(4, 4), c.expected);
    EXPECT_EQ(Pixel(5, 5), kWhite) << "no outline";
    EXPECT_EQ(Pixel(1, 1), kWhite);
  }
}

TEST_F(GraphTest, SmallCirclesByHand) {
  struct Case {
    int radius;
    bool thick;
    std::string picture;  // centred in the region
  };
  // Thick rings need not fill the space between them. In the radius 2 picture the pixels one step
  // diagonally from the centre stay dark: the ring of radius 1 has just its four axis pixels, and
  // the ring of radius 2 passes outside.
  const Case cases[] = {
      {0, false, Join({"...", ".#.", "..."})},
      {1, false, Join({".....", "..#..", ".#.#.", "..#..", "....."})},
      {2, false,
       Join({".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."})},
      {3, false,
       Join({".........", "...###...", "..#...#..", ".#.....#.", ".#.....#.", ".#.....#.",
             "..#...#..", "...###...", "........."})},
      // The octant reaches the diagonal without a step down: no corner pixel at (3, 3).
      {4, false,
       Join({"...........", "....###....", "...#...#...", "..#.....#..", ".#.......#.",
             ".#.......#.", ".#.......#.", "..#.....#..", "...#...#...", "....###....",
             "..........."})},
      // Thick: the rings of radii 1, 2 and 3.
      {2, true,
       Join({".........", "...###...", "..#####..", ".##.#.##.", ".###.###.", ".##.#.##.",
             "..#####..", "...###...", "........."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << (c.thick ? " thick" : ""));
    Fresh();
    SetLineStyle(kSolidLn, 0, c.thick ? kThickWidth : kNormWidth);
    const int cx = 100, cy = 100;
    Circle(cx, cy, c.radius);
    // One blank pixel is left around the figure. A thick circle reaches r + 1, so its margin is 2:
    // radius 2 gives half = 4 and a region of 9 by 9.
    const int half = c.radius + (c.thick ? 2 : 1);
    EXPECT_EQ(Region(cx - half, cy - half, 2 * half + 1, 2 * half + 1), c.picture);
  }
}

// A circle's outline is one pixel wide and closed (every outline pixel has exactly two outline
// neighbours among its eight), symmetric about both axes through the centre, reaches exactly r
// in the four directions and stays within half a pixel or so of the true circle.
TEST_F(GraphTest, CirclesAreOnePixelWideClosedAndSymmetric) {
  std::vector<int> radii;
  for (int r = 1; r <= 40; ++r) radii.push_back(r);
  radii.push_back(134);  // another radius whose octant ends beside the diagonal
  radii.push_back(200);
  for (int r : radii) {
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    Fresh();
    // The centre leaves room for the largest radius and for the neighbour lookups: with r = 200
    // the outline spans y 40..440, so the rows read are 39..441, all on the screen.
    const int cx = 320, cy = 240;
    Circle(cx, cy, r);
    const std::vector<Point> lit = Lit();
    ASSERT_FALSE(lit.empty());
    // Each bound starts past the opposite end of its range, so the first pixel replaces all four.
    int min_x = kW, max_x = -1, min_y = kH, max_y = -1;
    for (const Point& p : lit) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx != 0 || dy != 0) && Pixel(p.x + dx, p.y + dy) != 0) ++neighbours;
        }
      }
      // One neighbour would mean the outline has an open end, and three or more a doubled pixel or
      // a filled corner, so exactly two at each pixel shows both that it is closed and that it is
      // thin.
      ASSERT_EQ(neighbours, 2) << "at " << p.x - cx << ", " << p.y - cy;
      ASSERT_NE(Pixel(2 * cx - p.x, p.y), 0) << "mirror in the vertical axis";
      ASSERT_NE(Pixel(p.x, 2 * cy - p.y), 0) << "mirror in the horizontal axis";
      const double distance = std::hypot(p.x - cx, p.y - cy);
      // Whole pixels cannot lie exactly on the circle, so some distance is allowed. At radius 4
      // the pixel (2, 3) lies at 3.61 from the centre, 0.39 inside.
      ASSERT_LT(std::abs(distance - r), 0.75) << "at " << p.x - cx << ", " << p.y - cy;
    }
    EXPECT_EQ(min_x, cx - r);
    EXPECT_EQ(max_x, cx + r);
    EXPECT_EQ(min_y, cy - r);
    EXPECT_EQ(max_y, cy + r);
  }
}

TEST_F(GraphTest, ThickCircleRingsShareNoPixel) {
  // The rings of radii r - 1, r and r + 1 together set as many pixels as the three apart.
  for (int r : {1, 5, 15, 50, 134}) {
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    // Summed over three separate screens, a pixel common to two rings would count twice here but
    // once in the joint picture, so equal totals mean no overlap. For r = 1 the rings of radii 0,
    // 1 and 2 have 1 + 4 + 12 = 17 pixels.
    std::size_t apart = 0;
    for (int ring : {r - 1, r, r + 1}) {
      Fresh();
      Circle(320, 240, ring);
      apart += Lit().size();
    }
    Fresh();
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Circle(320, 240, r);
    EXPECT_EQ(Lit().size(), apart);
  }
}

TEST_F(GraphTest, BigCirclesCentredOnTheScreenShowTheirOnScreenArcs) {
  // Radius 400 around the middle of the bottom row: only the top of the arc, from y 79, and
  // its flanks down to where they leave the screen at the sides.
  Circle(320, 479, 400);
  const std::vector<Point> lit = Lit();
  ASSERT_FALSE(lit.empty());
  // Lit() goes from the top row down, so its first entry belongs to the highest row of the arc:
  // 479 - 400 = 79.
  EXPECT_EQ(lit.front().y, 79);
  EXPECT_NE(Pixel(320, 79), 0);
  // The left edge is 320 columns from the centre, and 400² - 320² = 240², so the circle crosses x
  // = 0 exactly 240 rows above the centre.
  EXPECT_NE(Pixel(0, 479 - 240), 0) << "the left flank meets the left edge";  // 320, 240, 400
  for (const Point& p : lit) {
    // Column 0 would mirror to 640, which is off the screen and must not be read, so its pixels
    // have no partner to check.
    if (640 - p.x < kW) {
      ASSERT_NE(Pixel(640 - p.x, p.y), 0) << p.x << ", " << p.y;  // the mirror in x = 320
    }
  }
}

// Only the centre decides whether a circle is drawn: one centred a pixel off the screen draws
// nothing even where its outline crosses the screen; one centred on the edge draws its half.
TEST_F(GraphTest, CirclesAreClippedByTheirCentre) {
  struct Case {
    const char* what;
    int x, y, r;
    bool thick;
    bool draws;
  };
  // The cases go in pairs one pixel apart on either side of an edge. The circle at (643, 120) with
  // radius 15 would reach back to x = 628, and the huge one down to y = 240, yet both must leave
  // the screen empty. The last two show that the centre is judged after narrowing to 16 bits.
  const Case cases[] = {
      {"left of the left edge", -1, 240, 30, false, false},
      {"on the left edge", 0, 240, 30, false, true},
      {"right of the right edge", 640, 240, 30, false, false},
      {"on the right edge", 639, 240, 30, false, true},
      {"above the top edge", 320, -1, 30, false, false},
      {"on the top edge", 320, 0, 30, false, true},
      {"below the bottom edge", 320, 480, 30, false, false},
      {"on the bottom edge", 320, 479, 30, false, true},
      {"thick, above the top edge", 320, -1, 30, true, false},
      {"thick, on the top left corner", 0, 0, 30, true, true},
      {"the 300 m/s, 86 degree flight's circle above the top", 70, -2, 15, false, false},
      {"the 500 m/s, 30 degree flight's circle past the right edge", 643, 120, 15, false, false},
      {"huge, centred far off, around the whole screen", 320, -30000, 30240, false, false},
      {"16-bit x 65536 + 100 is on the screen", 65536 + 100, 100, 10, false, true},
      {"16-bit x 32768 is -32768, off the screen", 32768, 100, 33000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetLineStyle(kSolidLn, 0, c.thick ? kThickWidth : kNormWidth);
    Circle(c.x, c.y, c.r);
    // Just whether something appears is checked here; which pixels survive at an edge is the
    // matter of ClippingAtEveryEdge.
    EXPECT_EQ(!Lit().empty(), c.draws);
  }
}

// Drawing a figure where it lies wholly on screen, then moved by (dx, dy) across an edge: the
// second picture is the first moved, less what fell outside the screen, and nothing else.
TEST_F(GraphTest, ClippingAtEveryEdge) {
  using Draw = std::function<void(int, int)>;
  // Each figure is a function of its offset, so the same code draws the whole picture and the
  // moved one.
  const Draw thin_line = [](int ox, int oy) { Line(100 + ox, 100 + oy, 200 + ox, 130 + oy); };
  // The line style is set inside the function because the screen is made fresh before each of the
  // two drawings, which would undo a style set once outside. The text figures set their style here
  // for the same reason.
  const Draw thick_steep = [](int ox, int oy) {
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Line(100 + ox, 100 + oy, 130 + ox, 200 + oy);
  };
  const Draw thick_rect = [](int ox, int oy) {
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Rectangle(100 + ox, 100 + oy, 180 + ox, 150 + oy);
  };
  const Draw bar = [](int ox, int oy) { Bar(100 + ox, 100 + oy, 150 + ox, 140 + oy); };
  const Draw circle = [](int ox, int oy) { Circle(100 + ox, 100 + oy, 30); };
  const Draw thick_circle = [](int ox, int oy) {
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Circle(100 + ox, 100 + oy, 30);
  };
  const Draw text = [](int ox, int oy) { OutTextXY(100 + ox, 100 + oy, "Loftan v1.0 Wg"); };
  const Draw big_text = [](int ox, int oy) {
    SetTextStyle(kDefaultFont, kHorizDir, 3);
    OutTextXY(100 + ox, 100 + oy, "Wg#");
  };
  const Draw vertical_text = [](int ox, int oy) {
    SetTextStyle(kDefaultFont, kVertDir, 1);
    OutTextXY(100 + ox, 100 + oy, "1500 Wg");
  };
  struct Case {
    const char* what;
    // Points at one of the function objects above, which must therefore outlive the table.
    const Draw* draw;
    int dx, dy;
  };
  // The moves of the circles keep the centre on the screen, since one centred outside would draw
  // nothing: 539 takes x from 100 to 639, the last column, and 370 takes y to 470, where radius 30
  // reaches row 500. The other figures just have to straddle the edge, as the line moved by -150
  // does with columns -50..50.
  const Case cases[] = {
      {"line, left", &thin_line, -150, 0},
      {"line, right", &thin_line, 490, 0},
      {"line, top", &thin_line, 0, -115},
      {"line, bottom", &thin_line, 0, 365},
      {"thick steep line, left", &thick_steep, -101, 0},
      {"thick steep line, right", &thick_steep, 525, 0},
      {"thick steep line, top", &thick_steep, 0, -150},
      {"thick steep line, bottom", &thick_steep, 0, 300},
      {"thick rectangle on the corner", &thick_rect, -100, -100},
      {"thick rectangle, right edge on x 639", &thick_rect, 459, 0},
      {"bar, left", &bar, -120, 0},
      {"bar, right", &bar, 520, 0},
      {"bar, top", &bar, 0, -120},
      {"bar, bottom", &bar, 0, 360},
      {"circle, left", &circle, -100, 0},
      {"circle, right", &circle, 539, 0},
      {"circle, top (centre on the top row)", &circle, 0, -100},
      {"circle, bottom", &circle, 0, 370},
      {"circle, top-left corner", &circle, -100, -100},
      {"circle, bottom-right corner", &circle, 539, 379},
      {"thick circle, top", &thick_circle, 0, -100},
      {"thick circle, right", &thick_circle, 520, 0},
      {"text, left", &text, -130, 0},
      {"text, right", &text, 490, 0},
      {"text, top", &text, 0, -104},
      {"text, bottom", &text, 0, 376},
      {"big text, left", &big_text, -110, 0},
      {"big text, bottom", &big_text, 0, 370},
      {"vertical text, top", &vertical_text, 0, -125},
      {"vertical text, bottom", &vertical_text, 0, 355},
      {"vertical text, left", &vertical_text, -104, 0},
      {"vertical text, right", &vertical_text, 535, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    (*c.draw)(0, 0);
    const std::vector<Point> whole = Lit();
    // The expected picture is worked out from the pixels of the whole one, without any drawing, so
    // it does not depend on how the kernel clips.
    std::vector<Point> expected;
    for (const Point& p : whole) {
      const Point moved{p.x + c.dx, p.y + c.dy};
      if (moved.x >= 0 && moved.x < kW && moved.y >= 0 && moved.y < kH) expected.push_back(moved);
    }
    // Sorted by row and then by column to match Lit(); the ordering built into Point would go by
    // column first.
    std::sort(expected.begin(), expected.end(),
              [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Guards against a case that tests nothing: some pixels must be lost and some kept. They are
    // passed over when the figure lit no pixel at all, where both lists are simply empty.
    if (!whole.empty()) {
      ASSERT_LT(expected.size(), whole.size()) << "the case should cross the edge";
      ASSERT_GT(expected.size(), 0u) << "the case should stay partly on screen";
    }
    Fresh();
    (*c.draw)(c.dx, c.dy);
    // Comparing complete lists also catches a pixel that wrapped round to the opposite side of the
    // screen.
    EXPECT_EQ(Lit(), expected);
  }
}

TEST_F(GraphTest, FiguresWhollyOffScreenDrawNothing) {
  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  // Several cases lie as close as they can without touching. The thick line at x = 641 covers
  // columns 640..642, the text at x = -8 ends at column -1, and two vertical characters from y =
  // -16 end at row -1. A radius is narrowed without a sign, so -1 becomes 65535, while positions
  // keep theirs.
  const Case cases[] = {
      {"flight circle above the top right", [] { Circle(667, -38, 15); }},
      {"circle left of the screen", [] { Circle(-16, 240, 15); }},
      {"circle below the screen", [] { Circle(320, 495, 15); }},
      {"radius 65535 around the screen", [] { Circle(320, 240, 65535); }},
      {"radius -1 is 65535", [] { Circle(0, 0, -1); }},
      {"thick radius 65535 at the corner",
       [] {
         // The outer ring of this thick circle would have radius 65536, one more than 16 bits can
         // hold, and the centre is at the most negative position.
         SetLineStyle(kSolidLn, 0, kThickWidth);
         Circle(-32768, -32768, 65535);
       }},
      {"circle at the far 16-bit corner", [] { Circle(32767, 32767, 32767); }},
      {"line left and above", [] { Line(-100, -5, -1, -500); }},
      {"thick line just right of the screen",
       [] {
         SetLineStyle(kSolidLn, 0, kThickWidth);
         Line(641, 0, 641, 479);
       }},
      {"line over the full 16-bit range, off screen", [] { Line(-32768, -1, 32767, -1); }},
      {"x 70000 is 4464", [] { Line(70000, 10, 70000, 20); }},
      {"bar above and left", [] { Bar(-50, -50, -1, -1); }},
      {"bar right", [] { Bar(640, 0, 700, 479); }},
      {"rectangle around the screen", [] { Rectangle(-1, -1, 640, 480); }},
      {"text right of the screen", [] { OutTextXY(640, 0, "Wg"); }},
      {"text below the screen", [] { OutTextXY(0, 480, "Wg"); }},
      {"text just left", [] { OutTextXY(-8, 0, "W"); }},
      {"vertical text just above",
       [] {
         SetTextStyle(kDefaultFont, kVertDir, 1);
         OutTextXY(0, -16, "Wg");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.draw();
    EXPECT_TRUE(Lit().empty());
  }
}

// Coordinates are 16-bit integers: adding 65536 to any of them changes nothing.
TEST_F(GraphTest, OnlyTheLow16BitsOfACoordinateCount) {
  // 65536 is 2 to the 16th, so adding or subtracting any multiple of it leaves the low 16 bits as
  // they were.
  constexpr int k = 65536;
  struct Case {
    const char* what;
    std::function<void(int)> draw;  // with 0 or k added somewhere
  };
  // The offset is added to some arguments and subtracted from others, and once doubled, so that
  // narrowing is tried from both sides. The circle case includes the radius.
  const Case cases[] = {
      {"line", [](int a) { Line(10 + a, 20 - a, 50 - 2 * a, 60 + a); }},
      {"rectangle", [](int a) { Rectangle(10 - a, 20, 50, 60 + a); }},
      {"bar", [](int a) { Bar(10, 20 + a, 50 + a, 60); }},
      {"circle", [](int a) { Circle(100 + a, 100 - a, 20 + a); }},
      {"move and line",
       [](int a) {
         MoveTo(10 + a, 20 - a);
         LineTo(200 - a, 40 + a);
       }},
      {"text", [](int a) { OutTextXY(10 - a, 30 + a, "Wg"); }},
      {"text at the position",
       [](int a) {
         MoveTo(10 + a, 30 + a);
         OutText("Wg");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // The offset 0 gives the reference picture, which the second drawing with 65536 has to repeat
    // exactly.
    c.draw(0);
    const std::vector<Point> plain = Lit();
    Fresh();
    c.draw(k);
    EXPECT_EQ(Lit(), plain);
  }
}

TEST_F(GraphTest, HorizontalTextPutsCharacterIEightIPixelsRight) {
  const std::string text = "Loftan 1.0";
  OutTextXY(40, 30, text);
  int total = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "character " << i);
    // The cast matters where char is signed: a code above 127 would otherwise be a negative index
    // into the font.
    const auto code = static_cast<unsigned char>(text[i]);
    // Character 3, for example, must fill the cell starting at x = 40 + 24 = 64.
    EXPECT_EQ(Region(40 + 8 * static_cast<int>(i), 30, 8, 8), GlyphPicture(code));
    total += GlyphPixels(code);
  }
  EXPECT_EQ(Lit().size(), static_cast<std::size_t>(total)) << "only glyph pixels are set";
}

TEST_F(GraphTest, TextOfLargerSizesIsScaled) {
  for (int size : {2, 3}) {
    SCOPED_TRACE(::testing::Message() << "size " << size);
    Fresh();
    SetTextStyle(kDefaultFont, kHorizDir, size);
    OutTextXY(10, 20, "Ag");
    EXPECT_EQ(Region(10, 20, 8 * size, 8 * size), GlyphPicture('A', size));
    EXPECT_EQ(Region(10 + 8 * size, 20, 8 * size, 8 * size), GlyphPicture('g', size));
    Fresh();
    SetTextStyle(kDefaultFont, kVertDir, size);
    OutTextXY(10, 20, "Ag");
    // In vertical text the first character is the lowest, so with two characters 'A' sits one cell
    // below the start. At size 2 it takes rows 36..51 and 'g' rows 20..35.
    EXPECT_EQ(Region(10, 20 + 8 * size, 8 * size, 8 * size),
              TurnCounterClockwise(GlyphPicture('A', size)));
    EXPECT_EQ(Region(10, 20, 8 * size, 8 * size), TurnCounterClockwise(GlyphPicture('g', size)));
  }
  // Sizes out of range are brought into it: 0 draws as 1.
  Fresh();
  SetTextStyle(kDefaultFont, kHorizDir, 0);
  OutTextXY(10, 20, "A");
  EXPECT_EQ(Region(10, 20, 8, 8), GlyphPicture('A'));
}

// The vertical text tests take this helper's result as the truth, so it is checked by itself on a
// shape that a clockwise turn would change differently.
TEST_F(GraphTest, TurningHelperPutsTheTopOnTheLeft) {
  EXPECT_EQ(TurnCounterClockwise(Join({"###", "#..", "#.."})), Join({"#..", "#..", "###"}));
}

// Vertical text: one column of cells x..x+7 from y down, the first character in the bottom
// cell, each glyph turned a quarter counter-clockwise (read from bottom to top).
TEST_F(GraphTest, VerticalTextReadsBottomToTopInOneColumn) {
  const int letter = AsymmetricLetter();
  if (letter < 0) GTEST_SKIP() << "the font has no letter whose turn would show";
  // Three characters, so that the order in the column shows as well as the turn. The neighbouring
  // code may be a sign instead of a letter when the search ended at 'Z', which makes no difference
  // here.
  const std::string text = {static_cast<char>(letter), '1', static_cast<char>(letter + 1)};
  SetTextStyle(kDefaultFont, kVertDir, 1);
  OutTextXY(25, 100, text);
  int total = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "character " << i);
    const auto code = static_cast<unsigned char>(text[i]);
    // Cells are counted from the bottom: of three characters, character 0 starts at row 100 + 16 =
    // 116 and character 2 at row 100.
    const int top = 100 + 8 * static_cast<int>(text.size() - 1 - i);
    EXPECT_EQ(Region(25, top, 8, 8), TurnCounterClockwise(GlyphPicture(code)));
    total += GlyphPixels(code);
  }
  const std::vector<Point> lit = Lit();
  EXPECT_EQ(lit.size(), static_cast<std::size_t>(total));
  for (const Point& p : lit) {
    // One column of 8 pixels and three cells of 8 rows: x 25..32 and y 100..123.
    ASSERT_TRUE(p.x >= 25 && p.x <= 32 && p.y >= 100 && p.y < 124) << p.x << ", " << p.y;
  }
}

TEST_F(GraphTest, OutTextAdvancesOnlyHorizontalText) {
  // Horizontal: pieces drawn with OutText join up like one OutTextXY.
  MoveTo(10, 20);
  // The first piece moves the position by 3 * 8 = 24 pixels to x = 34, which is where the second
  // must begin for the two pictures to agree.
  OutText("Lof");
  OutText("tan");
  const std::vector<Point> pieces = Lit();
  Fresh();
  OutTextXY(10, 20, "Loftan");
  EXPECT_EQ(Lit(), pieces);

  struct Case {
    const char* what;
    int direction, size;
    int x_after;  // the position after OutText("xyz") at (100, 200)
  };
  // Three characters advance the position by 3 * 8 * size: from 100 to 124 at size 1 and to 148 at
  // size 2. Vertical text leaves it at 100.
  const Case cases[] = {{"size 1", kHorizDir, 1, 124},
                        {"size 2", kHorizDir, 2, 148},
                        {"vertical stays", kVertDir, 1, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetTextStyle(kDefaultFont, c.direction, c.size);
    MoveTo(100, 200);
    OutText("xyz");
    // A line from the position shows where it is; it covers any glyph pixel under it.
    SetColor(kGreen);
    LineTo(c.x_after, 230);
    // The line is vertical only if the position had the expected x, and starts at row 200 only if
    // y was unchanged. From any other x it would slant and miss this column in some rows.
    for (int y = 200; y <= 230; ++y) ASSERT_EQ(Pixel(c.x_after, y), kGreen) << y;
  }
}

TEST_F(GraphTest, TextSetsOnlyGlyphPixelsSoTwoCopiesGiveRelief) {
  SetFillStyle(kSolidFill, kLightGray);
  // A grey ground makes the gaps of the glyphs visible: if text painted its cell background, the
  // second copy would wipe out grey and white pixels around its strokes.
  Bar(0, 0, 40, 20);
  SetColor(kWhite);
  OutTextXY(11, 6, "Hi!");
  SetColor(kDarkGray);
  OutTextXY(10, 5, "Hi!");
  const std::string text = "Hi!";
  // Tells whether a pixel belongs to a copy of the text placed at (left, top). The bounds are
  // three cells of 8 columns and one of 8 rows, and they are tested first so that the index into
  // the text stays valid.
  auto set_in = [&](int left, int top, int x, int y) {
    if (x < left || y < top || x >= left + 24 || y >= top + 8) return false;
    const auto code = static_cast<unsigned char>(text[static_cast<std::size_t>((x - left) / 8)]);
    return (graph::kFont8x8[code][static_cast<std::size_t>(y - top)] &
            (0x80 >> ((x - left) % 8))) != 0;
  };
  for (int y = 0; y <= 20; ++y) {
    for (int x = 0; x <= 40; ++x) {
      // The copy drawn last is asked first, because where both copies set a pixel the dark one
      // covers the white.
      const int expected = set_in(10, 5, x, y)   ? kDarkGray
                           : set_in(11, 6, x, y) ? kWhite
                                                 : kLightGray;
      ASSERT_EQ(Pixel(x, y), expected) << x << ", " << y;
    }
  }
}

TEST_F(GraphTest, LongTextsFarOffScreenShowOnlyTheirVisibleCells) {
  // 5000 characters from x = -32768: character 4096 is the first on screen, at x = 0.
  const std::string long_text(5000, 'W');
  // The whole text is 40000 pixels long and ends at x = 7231, so a run of visible cells follows
  // the hidden ones. Those on screen start exactly at column 0, hence the comparison with 80
  // characters, 80 * 8 = 640.
  OutTextXY(-32768, 100, long_text);
  const std::vector<Point> from_far = Lit();
  Fresh();
  OutTextXY(0, 100, std::string(80, 'W'));
  EXPECT_EQ(from_far, Lit());

  // Vertical, from y = -32768: the cells that land on rows 0..479 are the bottom 60 of a column.
  Fresh();
  SetTextStyle(kDefaultFont, kVertDir, 1);
  OutTextXY(100, -32768, long_text);
  const std::vector<Point> vertical_far = Lit();
  Fresh();
  SetTextStyle(kDefaultFont, kVertDir, 1);
  // Cells start at multiples of 8 here, and 60 of them fill the 480 rows. As all characters are
  // alike, it does not matter which ones of the long text land there.
  OutTextXY(100, 0, std::string(60, 'W'));
  EXPECT_EQ(vertical_far, Lit());
}

TEST_F(GraphTest, ColourIsMaskedAndKeptBetweenCalls) {
  struct Case {
    int set, got;
  };
  // The low four bits remain: 20 is 16 + 4 and gives 4, and -1 has all bits set and gives 15.
  const Case cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 0}, {20, 4}, {-1, 15}, {255, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SetColor(" << c.set << ")");
    Fresh();
    SetColor(c.set);
    EXPECT_EQ(GetColor(), c.got);
    Line(0, 0, 3, 0);
    Circle(10, 10, 2);
    Rectangle(20, 20, 22, 22);
    OutTextXY(30, 30, "W");
    EXPECT_EQ(GetColor(), c.got) << "drawing leaves the colour";
    EXPECT_EQ(Pixel(3, 0), c.got);
    // The top of the circle, radius 2 above its centre at (10, 10).
    EXPECT_EQ(Pixel(10, 8), c.got);
    EXPECT_EQ(Pixel(22, 22), c.got);
    for (const Point& p : Lit()) {
      // The line, the circle and the rectangle end at row 22, so pixels from row 30 on belong to
      // the text.
      if (p.y >= 30) {
        ASSERT_EQ(Pixel(p.x, p.y), c.got) << "text";
      }
    }
  }
}

TEST_F(GraphTest, LineWidthIsKeptUntilChanged) {
  SetLineStyle(kSolidLn, 0, kThickWidth);
  Line(10, 10, 20, 10);
  SetColor(kRed);
  Line(10, 20, 20, 20);
  Circle(50, 50, 10);
  // Reads the single column x = 15 from row 9 to row 21: the first line lights rows 9..11 in
  // white, and the second rows 19..21 in red, still three pixels thick although only the colour
  // was set in between.
  EXPECT_EQ(Colours(15, 9, 1, 13),
            Join({"f", "f", "f", ".", ".", ".", ".", ".", ".", ".", "4", "4", "4"}));
  // Row 39 is 11 above the centre, on the outer ring that a circle of radius 10 has only when
  // drawn thick.
  EXPECT_NE(Pixel(50, 39), 0) << "thick circles too";
  // Any width but thick is normal width.
  SetLineStyle(kSolidLn, 0, 2);
  Line(10, 30, 20, 30);
  // A single lit row, still in colour 4: changing the width does not touch the colour.
  EXPECT_EQ(Colours(15, 29, 1, 3), Join({".", "4", "."}));
}

TEST_F(GraphTest, EveryDrawingOperationChangesTheGeneration) {
  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"Line", [] { Line(-10, -10, -20, -20); }},  // even when nothing lands on screen
      {"LineTo", [] { LineTo(5, 5); }},           {"Rectangle", [] { Rectangle(1, 1, 5, 5); }},
      {"Bar", [] { Bar(1, 1, 5, 5); }},           {"Circle", [] { Circle(667, -38, 15); }},
      {"OutText", [] { OutText("a"); }},          {"OutTextXY", [] { OutTextXY(1, 1, "a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read anew for each operation and compared for inequality only, so the test does not depend
    // on how far the counter moves.
    const std::uint32_t before = graph::Generation();
    c.draw();
    EXPECT_NE(graph::Generation(), before);
  }
}

TEST_F(GraphTest, CloseGraphKeepsThePicture) {
  Bar(0, 0, 1, 1);
  CloseGraph();
  // The pixels are still read after closing, which shows that the picture outlives the open state
  // and is cleared by the next opening.
  EXPECT_FALSE(graph::IsOpen());
  EXPECT_EQ(Lit().size(), 4u);
  test::OpenGraphics();
  EXPECT_TRUE(Lit().empty()) << "opening again clears it";
}

// The tests' one statement of the colours: the encoders' tests hold their PNG and GIF palettes
// against the program's table, and the Python tests read that table, so it is pinned here, in
// full, by the colours' names.
TEST_F(GraphTest, PaletteIsTheDefaultSixteenColours) {
  struct Case {
    int index;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {kBlack, 0x000000},     {kBlue, 0x0000AA},       {kGreen, 0x00AA00},
      {kCyan, 0x00AAAA},      {kRed, 0xAA0000},        {kMagenta, 0xAA00AA},
      {kBrown, 0xAA5500},     {kLightGray, 0xAAAAAA},  {kDarkGray, 0x555555},
      {kLightBlue, 0x5555FF}, {kLightGreen, 0x55FF55}, {kLightCyan, 0x55FFFF},
      {kLightRed, 0xFF5555},  {kLightMagenta, 0xFF55FF}, {kYellow, 0xFFFF55},
      {kWhite, 0xFFFFFF}};
  // A table with fewer entries than the palette would leave colours unchecked, so the sizes are
  // compared when compiling.
  static_assert(std::size(cases) == palette::kColours);
  for (const Case& c : cases) {
    EXPECT_EQ(graph::PaletteRgb(c.index), c.rgb) << c.index;
    EXPECT_EQ(graph::PaletteRgb(c.index + palette::kColours), c.rgb) << "only the low 4 bits";
  }
}

// The trace: one event per drawing operation, with coordinates after the 16-bit narrowing.
TEST_F(GraphTest, TraceNamesEachOperationOnce) {
  // The process number in the name keeps test processes that run at the same time from writing to
  // one file.
  const std::string path =
      ::testing::TempDir() + "/graph_trace_" + std::to_string(::getpid()) + ".txt";
  headless::Settings settings;
  settings.trace_path = path;
  std::string error;
  // Tracing is configured before the surface is opened again, because the opening is itself the
  // first event expected.
  ASSERT_TRUE(headless::Configure(std::move(settings), &error)) << error;
  graph::ResetForTest();
  test::OpenGraphics();
  SetColor(kYellow);
  Line(1, 2, 3, 4);
  SetLineStyle(kSolidLn, 0, kThickWidth);
  Rectangle(70000, -1, 5, 6);
  SetFillStyle(kEmptyFill, kLightBlue);
  Bar(1, 2, 3, 4);
  SetFillStyle(kSolidFill, kLightGray);
  // -65537 + 65536 = -1, the value the trace must show; in the rectangle above, 70000 - 65536 =
  // 4464.
  Bar(-65537, 2, 3, 4);
  Circle(667, -38, 15);
  Circle(0, 0, -1);
  MoveTo(10, 20);
  // The thick style set earlier still holds, so this line is traced with width 3. MoveTo and the
  // calls that set a style or a colour leave no event of their own; they show in the events that
  // follow.
  LineTo(30, 40);
  OutTextXY(275, 3, "Loftan v1.0");
  MoveTo(5, 6);
  OutText("ab");
  // Traced at x = 21, since the two characters before it moved the position from 5 by 2 * 8.
  OutText("c");
  SetTextStyle(kDefaultFont, kVertDir, 1);
  OutTextXY(25, 425, "0");
  CloseGraph();
  // Written out before the file is opened below, so that the last events are in it.
  headless::FlushTrace();

  std::ifstream in(path);
  std::vector<std::string> lines;
  // The first field of a line, up to the first space, is cut off and not compared. What remains is
  // the name of the operation and its values.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  std::remove(path.c_str());
  // Lines, rectangles and circles carry the drawing colour, 14 here, and the first two the width
  // after it. Bars carry the fill colour instead: the empty fill is traced as 0 although light
  // blue was asked for.
  const std::vector<std::string> expected = {
      "graph open",           "line 1 2 3 4 14 1",     "rect 4464 -1 5 6 14 3",
      "bar 1 2 3 4 0",        "bar -1 2 3 4 7",        "circle 667 -38 15 14",
      "circle 0 0 65535 14",  "line 10 20 30 40 14 3", "text 275 3 h 14 \"Loftan v1.0\"",
      "text 5 6 h 14 \"ab\"", "text 21 6 h 14 \"c\"",  "text 25 425 v 14 \"0\"",
      "graph close",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(GraphTest, QueriesAnswerWhenNotOpen) {
  // The fixture opened the surface, so it has to be reset to reach the closed state these queries
  // are asked in.
  graph::ResetForTest();
  EXPECT_FALSE(graph::IsOpen());
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(GetMaxColor(), 15);
  EXPECT_EQ(GetColor(), 15);
  EXPECT_NE(graph::Pixels(), nullptr);
  EXPECT_EQ(graph::PaletteRgb(kWhite), 0xFFFFFFu);
}

// Set in the child of a death test: at exit, a picture that changed ends it with another status.
std::uint32_t generation_before_failure = 0;
// Must differ from 1, the status the tests expect from the error exit, or a forbidden drawing
// would go unnoticed.
constexpr int kDrewStatus = 3;

void FailIfDrawn() {
  // Both signs are needed: the generation also changes for a drawing that lights nothing, and the
  // picture shows pixels set without a change of generation. The program is already exiting here,
  // so std::_Exit replaces the status at once; calling exit again from an exit handler is not
  // allowed.
  if (graph::Generation() != generation_before_failure || !Lit().empty()) std::_Exit(kDrewStatus);
}

// To be called inside the statement of a death test, so that the handler is registered in the
// child alone and not in the test program. The generation is noted first, as the state to compare
// with at exit.
void WatchForDrawing() {
  generation_before_failure = graph::Generation();
  std::atexit(FailIfDrawn);
}

using GraphDeathTest = GraphTest;

TEST_F(GraphDeathTest, DrawingWhenNotOpenEndsTheProgramBeforeDrawing) {
  struct Case {
    const char* what;
    std::function<void()> op;
  };
  const Case cases[] = {
      {"SetColor", [] { SetColor(1); }},
      {"SetLineStyle", [] { SetLineStyle(kSolidLn, 0, kThickWidth); }},
      {"SetFillStyle", [] { SetFillStyle(kSolidFill, kLightGray); }},
      {"SetTextStyle", [] { SetTextStyle(kDefaultFont, kVertDir, 1); }},
      {"Bar", [] { Bar(0, 0, 639, 479); }},
      {"Rectangle", [] { Rectangle(0, 0, 639, 479); }},
      {"Line", [] { Line(0, 0, 639, 479); }},
      {"MoveTo", [] { MoveTo(1, 1); }},
      {"LineTo", [] { LineTo(639, 479); }},
      {"Circle", [] { Circle(320, 240, 100); }},
      {"OutText", [] { OutText("W"); }},
      {"OutTextXY", [] { OutTextXY(0, 0, "W"); }},
      {"CloseGraph", [] { CloseGraph(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the surface and leaves a black picture before the child starts. The black picture
    // matters too, because the check at exit takes any lit pixel as a sign of drawing.
    graph::ResetForTest();
    // The child must end with status 1 and its error output must match the pattern, in which the
    // brackets are escaped because it is a regular expression.
    EXPECT_EXIT(
        {
          WatchForDrawing();
          c.op();
        },
        ::testing::ExitedWithCode(1), "BGI Error: Graphics not initialized \\(use InitGraph\\)");
  }
}

TEST_F(GraphDeathTest, FailedOpeningReportsNotDetectedAndStopsAtTheFirstDrawing) {
  headless::Settings settings;
  // Makes the opening fail, so InitGraph returns normally but reports the failure through the
  // driver variable and leaves the surface closed.
  settings.no_graphics = true;
  std::string error;
  ASSERT_TRUE(headless::Configure(std::move(settings), &error)) << error;
  graph::ResetForTest();
  std::int16_t driver = kDetect;
  std::int16_t mode = 0;
  InitGraph(driver, mode, "\\bp\\bgi");
  EXPECT_EQ(driver, kGrNotDetected);
  EXPECT_FALSE(graph::IsOpen());
  // InitGraph has already returned without ending the program; the next call on the surface does
  // that. Here it is SetFillStyle, so the bar after it is not reached.
  EXPECT_EXIT(
      {
        WatchForDrawing();
        SetFillStyle(kSolidFill, kLightGray);
        Bar(0, 0, 639, 479);
      },
      ::testing::ExitedWithCode(1), "BGI Error: Graphics not initialized \\(use InitGraph\\)");
}

TEST_F(GraphDeathTest, DrawingAfterCloseGraphEndsTheProgram) {
  // Nothing has been drawn before the closing, so the picture is still black and the check at exit
  // can judge the line alone.
  CloseGraph();
  EXPECT_EXIT(
      {
        WatchForDrawing();
        Line(0, 0, 10, 0);
      },
      ::testing::ExitedWithCode(1), "BGI Error");
}

}  // namespace
}  // namespace loftan
