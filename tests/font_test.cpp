// Checks of the 8 x 8 font that catch slips in hand-drawn glyphs: ink where a cell must stay
// blank, a glyph left out or pasted twice, letters off the shared lines, box strokes that miss
// the cell edges they join. Failure messages show the glyphs as ASCII art.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/font8x8.h"

namespace {

using loftan::graph::kFont8x8;

constexpr int kCell = 8;
constexpr int kSpacingColumn = 7;
constexpr int kDegreeSign = 248;

bool Ink(int code, int row, int col) {
  const auto bits = kFont8x8[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)];
  return ((bits >> (kCell - 1 - col)) & 1U) != 0;
}

// The glyphs of codes side by side as rows of '.' and '#', each under its number.
std::string Banner(const std::vector<int>& codes) {
  std::string out = "\n";
  for (int code : codes) {
    const std::string number = std::to_string(code);
    out += number + std::string(kCell + 1 - number.size(), ' ');
  }
  out += '\n';
  for (int row = 0; row < kCell; ++row) {
    for (int code : codes) {
      for (int col = 0; col < kCell; ++col) out += Ink(code, row, col) ? '#' : '.';
      out += ' ';
    }
    out += '\n';
  }
  return out;
}

std::string Banner(std::string_view text) {
  std::vector<int> codes;
  for (char c : text) codes.push_back(static_cast<unsigned char>(c));
  return Banner(codes);
}

std::string Picture(int code) { return Banner(std::vector<int>{code}); }

int InkCount(int code) {
  int count = 0;
  for (std::uint8_t bits : kFont8x8[static_cast<std::size_t>(code)]) count += std::popcount(bits);
  return count;
}

int PixelsApart(int a, int b) {
  const auto& first = kFont8x8[static_cast<std::size_t>(a)];
  const auto& second = kFont8x8[static_cast<std::size_t>(b)];
  int count = 0;
  for (std::size_t row = 0; row < first.size(); ++row) {
    count += std::popcount(static_cast<unsigned>(first[row] ^ second[row]));
  }
  return count;
}

// First and last row with ink; -1 for a blank glyph.
int TopRow(int code) {
  for (int row = 0; row < kCell; ++row) {
    if (kFont8x8[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)] != 0) return row;
  }
  return -1;
}

int BottomRow(int code) {
  for (int row = kCell - 1; row >= 0; --row) {
    if (kFont8x8[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)] != 0) return row;
  }
  return -1;
}

}  // namespace

TEST(Font, OnlyNullSpaceAndNoBreakSpaceAreBlank) {
  const std::set<int> blank = {0, 32, 255};
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(Picture(code));
    EXPECT_EQ(InkCount(code) == 0, blank.contains(code)) << "code " << code;
  }
}

TEST(Font, NoTwoGlyphsAreAlike) {
  for (int a = 0; a < 256; ++a) {
    if (InkCount(a) == 0) continue;
    for (int b = a + 1; b < 256; ++b) {
      EXPECT_NE(kFont8x8[static_cast<std::size_t>(a)], kFont8x8[static_cast<std::size_t>(b)])
          << "codes " << a << " and " << b << " share a glyph:" << Picture(a);
    }
  }
}

// Characters that a one-pixel slip would make look the same must differ in a few pixels.
TEST(Font, LookAlikeCharactersDifferClearly) {
  constexpr int kMinPixelsApart = 3;
  const std::string_view pairs[] = {"0O", "0D", "0Q", "OD", "OQ", "1l", "1I", "lI",
                                    "1|", "l|", "I|", "co", "5S", "8S", "8B", "2Z"};
  for (std::string_view pair : pairs) {
    SCOPED_TRACE(Banner(pair));
    EXPECT_GE(PixelsApart(pair[0], pair[1]), kMinPixelsApart) << pair;
  }
}

// Column 7 is the gap that keeps letters of adjacent cells apart.
TEST(Font, PrintableAsciiAndDegreeSignLeaveTheSpacingColumnEmpty) {
  std::vector<int> codes;
  for (int code = 32; code <= 126; ++code) codes.push_back(code);
  codes.push_back(kDegreeSign);
  for (int code : codes) {
    for (int row = 0; row < kCell; ++row) {
      EXPECT_FALSE(Ink(code, row, kSpacingColumn)) << "row " << row << Picture(code);
    }
  }
}

// Capitals and digits fill rows 0..6, the x-height is rows 2..6, row 6 is the baseline and
// descenders end on row 7; a glyph drawn one row off breaks the line of text.
TEST(Font, LettersAndDigitsShareCapHeightXHeightAndBaseline) {
  struct Case {
    std::string_view glyphs;
    int top;
    int bottom;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 6},
      {"0123456789", 0, 6},
      {"bdfhikl", 0, 6},  // ascenders, and the dots of i and j
      {"t", 1, 6},
      {"acemnorsuvwxz", 2, 6},
      {"gpqy", 2, 7},
      {"j", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Banner(c.glyphs));
    for (char glyph : c.glyphs) {
      EXPECT_EQ(TopRow(glyph), c.top) << "top of '" << glyph << "'";
      EXPECT_EQ(BottomRow(glyph), c.bottom) << "bottom of '" << glyph << "'";
    }
  }
}

TEST(Font, DegreeSignIsInTheUpperHalf) {
  SCOPED_TRACE(Banner("\xf8o0"));
  EXPECT_GT(InkCount(kDegreeSign), 0);
  EXPECT_LE(BottomRow(kDegreeSign), kCell / 2 - 1);
}

// The box-drawing characters meet their neighbours only if each stroke reaches the edge of
// the cell at the common position: single lines at row / column 3, double ones at 2 and 4.
TEST(Font, BoxDrawingStrokesReachTheEdgesTheyJoin) {
  enum class Stroke { kNone, kSingle, kDouble };
  using enum Stroke;
  struct Case {
    int code;
    Stroke up, down, left, right;
  };
  const Case cases[] = {
      {179, kSingle, kSingle, kNone, kNone},     {180, kSingle, kSingle, kSingle, kNone},
      {181, kSingle, kSingle, kDouble, kNone},   {182, kDouble, kDouble, kSingle, kNone},
      {183, kNone, kDouble, kSingle, kNone},     {184, kNone, kSingle, kDouble, kNone},
      {185, kDouble, kDouble, kDouble, kNone},   {186, kDouble, kDouble, kNone, kNone},
      {187, kNone, kDouble, kDouble, kNone},     {188, kDouble, kNone, kDouble, kNone},
      {189, kDouble, kNone, kSingle, kNone},     {190, kSingle, kNone, kDouble, kNone},
      {191, kNone, kSingle, kSingle, kNone},     {192, kSingle, kNone, kNone, kSingle},
      {193, kSingle, kNone, kSingle, kSingle},   {194, kNone, kSingle, kSingle, kSingle},
      {195, kSingle, kSingle, kNone, kSingle},   {196, kNone, kNone, kSingle, kSingle},
      {197, kSingle, kSingle, kSingle, kSingle}, {198, kSingle, kSingle, kNone, kDouble},
      {199, kDouble, kDouble, kNone, kSingle},   {200, kDouble, kNone, kNone, kDouble},
      {201, kNone, kDouble, kNone, kDouble},     {202, kDouble, kNone, kDouble, kDouble},
      {203, kNone, kDouble, kDouble, kDouble},   {204, kDouble, kDouble, kNone, kDouble},
      {205, kNone, kNone, kDouble, kDouble},     {206, kDouble, kDouble, kDouble, kDouble},
      {207, kSingle, kNone, kDouble, kDouble},   {208, kDouble, kNone, kSingle, kSingle},
      {209, kNone, kSingle, kDouble, kDouble},   {210, kNone, kDouble, kSingle, kSingle},
      {211, kDouble, kNone, kNone, kSingle},     {212, kSingle, kNone, kNone, kDouble},
      {213, kNone, kSingle, kNone, kDouble},     {214, kNone, kDouble, kNone, kSingle},
      {215, kDouble, kDouble, kSingle, kSingle}, {216, kSingle, kSingle, kDouble, kDouble},
      {217, kSingle, kNone, kSingle, kNone},     {218, kNone, kSingle, kNone, kSingle},
  };
  // The positions along an edge where a stroke of each kind crosses it.
  const auto crossings = [](Stroke stroke) -> std::set<int> {
    switch (stroke) {
      case kNone: return {};
      case kSingle: return {3};
      case kDouble: return {2, 4};
    }
    return {};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Picture(c.code));
    std::set<int> top, bottom, left, right;
    for (int i = 0; i < kCell; ++i) {
      if (Ink(c.code, 0, i)) top.insert(i);
      if (Ink(c.code, kCell - 1, i)) bottom.insert(i);
      if (Ink(c.code, i, 0)) left.insert(i);
      if (Ink(c.code, i, kCell - 1)) right.insert(i);
    }
    EXPECT_EQ(top, crossings(c.up)) << "top edge";
    EXPECT_EQ(bottom, crossings(c.down)) << "bottom edge";
    EXPECT_EQ(left, crossings(c.left)) << "left edge";
    EXPECT_EQ(right, crossings(c.right)) << "right edge";
  }
  // A straight line runs the whole cell.
  for (int col = 0; col < kCell; ++col) EXPECT_TRUE(Ink(196, 3, col)) << Picture(196);
  for (int row = 0; row < kCell; ++row) EXPECT_TRUE(Ink(179, row, 3)) << Picture(179);
  for (int i = 0; i < kCell; ++i) {
    EXPECT_TRUE(Ink(205, 2, i) && Ink(205, 4, i)) << Picture(205);
    EXPECT_TRUE(Ink(186, i, 2) && Ink(186, i, 4)) << Picture(186);
  }
}

// Shades fill an area without seams: each repeats every 4 pixels both ways, so a row of
// cells continues the pattern, and they darken from light to full.
TEST(Font, ShadesTileAndDarkenInOrder) {
  const int shades[] = {176, 177, 178, 219};
  for (int code : shades) {
    SCOPED_TRACE(Picture(code));
    for (int row = 0; row < kCell; ++row) {
      for (int col = 0; col < kCell; ++col) {
        EXPECT_EQ(Ink(code, row, col), Ink(code, (row + 4) % kCell, (col + 4) % kCell))
            << "row " << row << " col " << col;
      }
    }
  }
  for (std::size_t i = 0; i + 1 < std::size(shades); ++i) {
    EXPECT_LT(InkCount(shades[i]), InkCount(shades[i + 1])) << Banner({shades[i], shades[i + 1]});
  }
  EXPECT_EQ(InkCount(219), kCell * kCell);
}

// Lower and upper half blocks, left and right ones, make the full block together without
// overlapping, each on its own side of the cell.
TEST(Font, HalfBlocksComplementEachOther) {
  struct Case {
    int first, second;  // lower and upper, left and right
    int row, col;       // a pixel of the first
  };
  const Case cases[] = {{220, 223, kCell - 1, 0}, {221, 222, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Banner({c.first, c.second}));
    EXPECT_EQ(InkCount(c.first), kCell * kCell / 2);
    EXPECT_EQ(InkCount(c.second), kCell * kCell / 2);
    EXPECT_EQ(PixelsApart(c.first, c.second), kCell * kCell);
    EXPECT_TRUE(Ink(c.first, c.row, c.col));
  }
}
