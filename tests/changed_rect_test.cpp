// The changed-rectangle record: unions, consumers that do not hide changes from each other, and
// the kernel marking every pixel it writes (the rectangle holds all of them, and no more than the
// figure's own clipped extent).
#include "platform/kernel/changed_rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "open_graphics.h"
#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "platform/backends/headless/runner.h"

namespace loftan {
namespace {

using graph::ChangeConsumer;
using graph::Rect;

// Checks the pixel bookkeeping at two levels. The first two tests work on graph::Union and on a
// ChangeRecord of their own, without a drawing surface. The fixture tests go through the kernel:
// they empty the display's share of the changes, draw one figure, take the change again and
// compare it with the pixels that are lit. Rectangles are half-open throughout, x1 and y1 lying
// one past the last pixel, so the whole screen is 0, 0, kWidth, kHeight.
constexpr Rect kScreen{0, 0, graph::kWidth, graph::kHeight};

TEST(ChangedRect, UnionIgnoresEmptyRectangles) {
  struct Case {
    const char* what;
    Rect a, b, expected;
  };
  // An empty operand must not stretch the result. In the fourth row x1 = 90 is below x0 = 100, so
  // that rectangle is empty; plain minima and maxima would give {3, 4, 90, 200} instead of the
  // pixel {3, 4, 4, 5}.
  const Case cases[] = {
      {"both empty", {}, {}, {}},
      {"empty with no length but a place", {5, 5, 5, 9}, {}, {}},
      {"empty and a pixel", {}, {3, 4, 4, 5}, {3, 4, 4, 5}},
      {"a pixel and an empty one far away", {3, 4, 4, 5}, {100, 100, 90, 200}, {3, 4, 4, 5}},
      {"apart", {0, 0, 2, 2}, {10, 20, 11, 21}, {0, 0, 11, 21}},
      {"nested", {0, 0, 100, 100}, {10, 10, 20, 20}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(graph::Union(c.a, c.b), c.expected);
    // The swapped call catches a union that looks for emptiness in just one operand.
    EXPECT_EQ(graph::Union(c.b, c.a), c.expected);
  }
}

TEST(ChangedRect, EachConsumerTakesEverythingSinceItsOwnLastTake) {
  graph::ChangeRecord record(kScreen);
  // Peek leaves the change in place, which is why the Take after it still gets the whole screen.
  EXPECT_EQ(record.Peek(ChangeConsumer::kDisplay), kScreen);  // nothing shown yet
  EXPECT_EQ(record.Take(ChangeConsumer::kDisplay), kScreen);
  EXPECT_TRUE(record.Take(ChangeConsumer::kDisplay).Empty());

  // A span is a row, then its first and last column, both included: row 10 with columns 5 to 7 and
  // row 12 with column 2 join to x 2..8 and y 10..13.
  record.MarkSpan(10, 5, 7);
  record.MarkSpan(12, 2, 2);
  EXPECT_EQ(record.Peek(ChangeConsumer::kDisplay), (Rect{2, 10, 8, 13}));
  EXPECT_EQ(record.Take(ChangeConsumer::kDisplay), (Rect{2, 10, 8, 13}));

  record.Mark({300, 400, 310, 401});
  EXPECT_EQ(record.Take(ChangeConsumer::kDisplay), (Rect{300, 400, 310, 401}));
  // The recorder has not taken anything: it still has the first picture and both changes.
  EXPECT_EQ(record.Take(ChangeConsumer::kRecorder), kScreen);
  EXPECT_TRUE(record.Take(ChangeConsumer::kRecorder).Empty());

  record.MarkAll();
  EXPECT_EQ(record.Take(ChangeConsumer::kRecorder), kScreen);
  EXPECT_EQ(record.Take(ChangeConsumer::kDisplay), kScreen);
}

class KernelChangesTest : public test::OpenGraphicsTest {};

TEST_F(KernelChangesTest, InitGraphChangesTheWholePictureForEveryConsumer) {
  EXPECT_EQ(graph::TakeChanged(ChangeConsumer::kDisplay), kScreen);
  EXPECT_EQ(graph::PeekChanged(ChangeConsumer::kRecorder), kScreen);
  EXPECT_EQ(graph::TakeChanged(ChangeConsumer::kRecorder), kScreen);
  EXPECT_TRUE(graph::TakeChanged(ChangeConsumer::kDisplay).Empty());
}

// The smallest rectangle that holds every pixel that is not black.
Rect LitBounds() {
  // Starts empty, so the first lit pixel replaces it through Union's rule for empty operands; an
  // all-black picture returns it empty.
  Rect bounds;
  const std::uint8_t* pixels = graph::Pixels();
  for (int y = 0; y < graph::kHeight; ++y) {
    for (int x = 0; x < graph::kWidth; ++x) {
      if (pixels[y * graph::kWidth + x] != 0) bounds = graph::Union(bounds, {x, y, x + 1, y + 1});
    }
  }
  return bounds;
}

// Inner lies within outer exactly when joining it leaves outer as it was.
bool Holds(const Rect& outer, const Rect& inner) {
  return inner.Empty() || graph::Union(outer, inner) == outer;
}

TEST_F(KernelChangesTest, EveryPrimitiveMarksWhatItWroteAndNoMore) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    Rect most;  // the figure's clipped extent: the change may not reach beyond it
  };
  const auto thick = [] { SetLineStyle(kSolidLn, 0, kThickWidth); };
  const auto vertical = [](int size) { SetTextStyle(kDefaultFont, kVertDir, size); };
  // Extents are clipped to 640 by 480. The thick line at x = 0 covers columns -1 to 1, leaving 0
  // to 1 and so x1 = 2. Six letters of 8 pixels make the text end at 148; two of size 2 going up
  // from y = -20 span 32 rows and end at 12.
  const Case cases[] = {
      {"bar", [] { Bar(30, 20, 10, 40); }, {10, 20, 31, 41}},
      {"bar across the top left corner", [] { Bar(-5, -5, 3, 4); }, {0, 0, 4, 5}},
      {"bar off screen", [] { Bar(-50, -50, -1, -1); }, {}},
      {"horizontal line", [] { Line(600, 100, 700, 100); }, {600, 100, 640, 101}},
      {"thick vertical line on the left edge",
       [&] {
         thick();
         Line(0, 10, 0, 20);
       },
       {0, 10, 2, 21}},
      {"steep line", [] { Line(5, 470, 9, 490); }, {5, 470, 10, 480}},
      {"thick shallow line",
       [&] {
         thick();
         Line(100, 200, 140, 190);
       },
       {100, 189, 141, 202}},
      {"LineTo from the current position",
       [] {
         MoveTo(50, 60);
         LineTo(70, 61);
       },
       {50, 60, 71, 62}},
      {"rectangle", [] { Rectangle(200, 300, 220, 310); }, {200, 300, 221, 311}},
      {"circle", [] { Circle(320, 240, 10); }, {310, 230, 331, 251}},
      {"thick circle on the bottom edge",
       [&] {
         thick();
         Circle(320, 479, 10);
       },
       {309, 468, 332, 480}},
      {"text", [] { OutTextXY(100, 50, "Loftan"); }, {100, 50, 148, 58}},
      {"text across the right edge", [] { OutTextXY(630, 0, "Wg"); }, {630, 0, 640, 8}},
      {"vertical text of size 2 across the top",
       [&] {
         vertical(2);
         OutTextXY(40, -20, "ab");
       },
       {40, 0, 56, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph::ResetForTest();
    SetUp();
    // Opening graphics marks the whole picture; unless that is taken first, the change would be
    // the full screen and break the upper bound below.
    graph::TakeChanged(ChangeConsumer::kDisplay);
    c.draw();
    const Rect changed = graph::TakeChanged(ChangeConsumer::kDisplay);
    const Rect lit = LitBounds();
    EXPECT_TRUE(Holds(changed, lit))
        << "lit " << lit.x0 << "," << lit.y0 << " " << lit.x1 << "," << lit.y1 << " changed "
        << changed.x0 << "," << changed.y0 << " " << changed.x1 << "," << changed.y1;
    EXPECT_TRUE(Holds(c.most, changed))
        << "changed " << changed.x0 << "," << changed.y0 << " " << changed.x1 << "," << changed.y1;
    // With no pixel lit the lower bound holds by itself, so a figure that should be visible but
    // drew nothing is caught here.
    EXPECT_FALSE(lit.Empty() && !c.most.Empty()) << "the figure drew nothing";
  }
}

}  // namespace
}  // namespace loftan
