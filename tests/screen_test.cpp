// The fixed picture elements drawn in-process on the framebuffer, checked by pixels: the frame
// and work area, the prompt box geometry, the chart's vertical labels, and the drawing state
// each routine leaves behind.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel_index.h"
#include "main/globals.h"
#include "platform/kernel/font8x8.h"
#include "platform/kernel/graph.h"

namespace loftan {
namespace {

// Pixels are stored row by row, so (320, 1) is read at kWidth + 320. There is no range check:
// callers must keep both coordinates on the screen.
int Pixel(int px, int py) { return graph::Pixels()[py * graph::kWidth + px]; }

struct PixelCase {
  int x, y, colour;
  const char* what;
};

template <std::size_t N>
void ExpectPixels(const PixelCase (&cases)[N]) {
  // EXPECT rather than ASSERT lets the loop go on, so one run reports every wrong pixel of the
  // table.
  for (const PixelCase& c : cases) {
    EXPECT_EQ(Pixel(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
  }
}

class ScreenTest : public ::testing::Test {
 protected:
  // The framebuffer and the globals outlive a test, so they are put back before each one. The
  // ASSERT makes a failed start skip the test body, which would otherwise read pixels without open
  // graphics.
  void SetUp() override {
    graph::ResetForTest();
    std::int16_t driver = kDetect;
    std::int16_t mode = 0;
    InitGraph(driver, mode, "");
    ASSERT_TRUE(graph::IsOpen());
    SoundYN = 'N';
    chrs.Clear();
  }
};

TEST_F(ScreenTest, FrameEdgesAreRaisedOutsideAndSunkenInside) {
  IscrtEkr();
  // Inner borders are probed at both ends of their three-pixel width: 7 and 9, 13 and 15, 630 and
  // 632, 464 and 466. The work area begins and ends right beside them, at 10..629 and 16..463.
  const PixelCase cases[] = {
      {320, 0, kWhite, "outer top"},
      {320, 1, kWhite, "outer top, 2nd row"},
      {0, 240, kWhite, "outer left"},
      {639, 240, kDarkGray, "outer right"},
      {638, 240, kDarkGray, "outer right"},
      {320, 479, kDarkGray, "outer bottom"},
      {4, 240, kLightGray, "background"},
      {7, 240, kDarkGray, "inner left"},
      {9, 240, kDarkGray, "inner left"},
      {320, 13, kDarkGray, "inner top"},
      {320, 15, kDarkGray, "inner top"},
      {630, 240, kWhite, "inner right"},
      {632, 240, kWhite, "inner right"},
      {320, 464, kWhite, "inner bottom"},
      {320, 466, kWhite, "inner bottom"},
      {0, 0, kWhite, "top-left corner"},
      {639, 0, kWhite, "top-right corner: right edge first, top edge over it"},
  };
  ExpectPixels(cases);
}

// Whether the text drawn with its top-left corner at (left, top) sets pixel (px, py).
bool TextSets(const std::string& text, int left, int top, int px, int py) {
  const int col = px - left;
  const int row = py - top;
  // Negative columns must be rejected before the division: -1 / 8 is 0 in C++, which would pick
  // the first glyph.
  if (col < 0 || row < 0 || row >= 8 || col >= 8 * static_cast<int>(text.size())) return false;
  const auto& glyph =
      graph::kFont8x8[static_cast<unsigned char>(text[static_cast<std::size_t>(col / 8)])];
  // The high bit is the leftmost pixel. For left = 275 and px = 286, col is 11: character 1, bit
  // column 3, mask 0x10.
  return (glyph[static_cast<std::size_t>(row)] & (0x80 >> (col % 8))) != 0;
}

TEST_F(ScreenTest, TitleAt275And3OverItsShadowTwoPixelsDownRight) {
  IscrtEkr();
  const std::string title = "Loftan v1.0";
  // Rows 3..12 lie between the outer top edge and the inner top border.
  for (int py = 3; py <= 12; ++py) {
    for (int px = 270; px < 370; ++px) {
      // The title is tested first because it covers the shadow where they overlap. Its 11
      // characters span x 275..362 and the shadow 277..364, so the scan from 270 to 369 also
      // checks the background on both sides.
      const int expected = TextSets(title, 275, 3, px, py)   ? kWhite
                           : TextSets(title, 277, 5, px, py) ? kDarkGray
                                                             : kLightGray;
      ASSERT_EQ(Pixel(px, py), expected) << "(" << px << ", " << py << ")";
    }
  }
}

TEST_F(ScreenTest, FrameRestoresColourAndLeavesThinLines) {
  SetColor(kCyan);
  IscrtEkr();
  EXPECT_EQ(GetColor(), kCyan);
  Line(100, 200, 200, 200);
  // The rows just above and below the line show its thickness: a three-pixel style left over from
  // the frame would colour them too.
  EXPECT_EQ(Pixel(150, 200), kCyan);
  EXPECT_EQ(Pixel(150, 199), kLightGray);
  EXPECT_EQ(Pixel(150, 201), kLightGray);
}

TEST_F(ScreenTest, ClearingBlackensTheWorkAreaAndNothingElse) {
  IscrtEkr();
  // This must be a copy taken before BrisiEkran, which draws into the same buffer.
  const std::vector<std::uint8_t> before(graph::Pixels(),
                                         graph::Pixels() + graph::kWidth * graph::kHeight);
  BrisiEkran();
  for (int py = 0; py < graph::kHeight; ++py) {
    for (int px = 0; px < graph::kWidth; ++px) {
      const bool inside = px >= 10 && px <= 629 && py >= 16 && py <= 463;
      const int expected = inside ? kBlack : before[PixelIndex(px, py, graph::kWidth)];
      ASSERT_EQ(Pixel(px, py), expected) << "(" << px << ", " << py << ")";
    }
  }
}

TEST_F(ScreenTest, PromptFieldFollowsTheTextCentredByHalfItsLengthRoundedDown) {
  struct Case {
    std::size_t length;
    int global_x;
  };
  // Typing starts 2 pixels right of the field, which starts after the text.
  const Case cases[] = {{0, 332}, {34, 468}, {38, 484}, {39, 492}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Poruka(ShortString(std::string(c.length, 'a')));
    EXPECT_EQ(GlobalX, c.global_x);
    EXPECT_EQ(GlobalY, 75);
  }
}

TEST_F(ScreenTest, PromptBoxLooksRaisedAndItsFieldSunken) {
  BrisiEkran();
  SetColor(kMagenta);
  // This text has 38 characters, so typing starts at 484 and the field's left edge is at 482, as
  // probed below.
  Poruka("Unesite brzinu (m/s, <ESC> za izlaz): ");
  EXPECT_EQ(GetColor(), kMagenta);
  const PixelCase cases[] = {
      {330, 50, kWhite, "box top"},
      {60, 75, kWhite, "box left"},
      {600, 75, kDarkGray, "box right"},
      {330, 100, kDarkGray, "box bottom"},
      {600, 50, kWhite, "box top-right"},
      {60, 100, kWhite, "box bottom-left"},
      {600, 100, kDarkGray, "box corner"},
      {59, 75, kBlack, "outside the box"},
      {562, 80, kWhite, "field right"},
      {520, 87, kWhite, "field bottom"},
      {520, 71, kDarkGray, "field top"},
      {482, 80, kDarkGray, "field left"},
      {562, 71, kDarkGray, "field top-right"},
      {482, 87, kDarkGray, "field bottom-left"},
      {520, 80, kLightGray, "field inside is not filled"},
  };
  ExpectPixels(cases);
}

TEST_F(ScreenTest, ChartVerticalLabelsStayLeftOfTheAxisAndTextStyleIsRestored) {
  BrisiEkran();
  SetColor(kWhite);
  Iscrt(0);
  int label_pixels = 0;
  for (int py = 25; py < 460; ++py) {
    for (int px = 11; px < 42; ++px) {
      if (Pixel(px, py) == kBlack) continue;
      // Only the horizontal axis (from x = 22 at y = 400) and the labels may be here.
      if (py == 400) continue;
      // Columns 25..32 are exactly one 8-pixel glyph wide, so labels running along x would spill
      // past them.
      EXPECT_GE(px, 25) << "(" << px << ", " << py << ")";
      EXPECT_LE(px, 32) << "(" << px << ", " << py << ")";
      ++label_pixels;
    }
  }
  // Without this check a chart with no labels would pass, since the column checks above would
  // never run.
  EXPECT_GT(label_pixels, 0);
  EXPECT_EQ(Pixel(42, 19), kWhite);
  EXPECT_EQ(Pixel(42, 460), kWhite);
  // Horizontal again: a text drawn after the chart runs along x.
  SetColor(kYellow);
  OutTextXY(300, 200, "\xDB\xDB");
  // Pixel 12 lies in the second character, column 4, hence mask 0x08. If the text still ran
  // vertically, that character would not be beside the first and the pixel would stay black.
  EXPECT_EQ(Pixel(300 + 12, 200 + 4), graph::kFont8x8[0xDB][4] & 0x08 ? kYellow : kBlack);
}

}  // namespace
}  // namespace loftan
