// Where the picture sits in windows of various shapes, and the nearest-pixel mapping that keeps
// every picture pixel shown and every shown pixel inside the picture.
#include "platform/common/picture_fit.h"

#include <gtest/gtest.h>

#include "platform/kernel/graph.h"

namespace loftan::fit {
namespace {

struct FitCase {
  int window_w, window_h;
  PictureRect expected;
};

TEST(FitPicture, LargestFourToThreeRectangleCentred) {
  const FitCase cases[] = {
      {640, 480, {0, 0, 640, 480}},        // 1:1
      {1280, 960, {0, 0, 1280, 960}},      // exactly 2x
      {1440, 960, {80, 0, 1280, 960}},     // wider: borders left and right
      {1920, 1080, {240, 0, 1440, 1080}},  // 16:9 desktop, scale 2.25
      {1280, 1024, {0, 32, 1280, 960}},    // 5:4: borders above and below
      {1024, 768, {0, 0, 1024, 768}},      // 4:3 at 1.6
      {641, 480, {0, 0, 640, 480}},        // one spare column stays black, on the right
      {300, 200, {17, 0, 266, 200}},       // smaller than the picture
      {0, 0, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window_w << "x" << c.window_h);
    const PictureRect r = FitPicture(c.window_w, c.window_h);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
  }
}

TEST(FitPicture, NearestMappingCoversThePictureInOrder) {
  for (const int shown : {480, 640, 700, 960, 1080, 1440, 2160, 300}) {
    SCOPED_TRACE(shown);
    for (const int picture : {graph::kWidth, graph::kHeight}) {
      if (shown < picture) continue;  // smaller pictures drop pixels by nature
      int previous = -1;
      for (int d = 0; d < shown; ++d) {
        const int p = PicturePixel(d, shown, picture);
        ASSERT_TRUE(p == previous || p == previous + 1) << d;  // none skipped, none out of order
        previous = p;
      }
      EXPECT_EQ(previous, picture - 1);
      // The turned-round mapping names exactly the first shown pixel of each picture pixel.
      for (int p = 0; p <= picture; ++p) {
        const int first = FirstShownPixel(p, shown, picture);
        if (p < picture) {
          EXPECT_EQ(PicturePixel(first, shown, picture), p) << p;
        }
        if (first > 0) {
          EXPECT_LT(PicturePixel(first - 1, shown, picture), p) << p;
        }
      }
      EXPECT_EQ(FirstShownPixel(picture, shown, picture), shown);
    }
  }
}

}  // namespace
}  // namespace loftan::fit
