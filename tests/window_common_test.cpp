// The window backends' shared logic: present pacing at the display's rate, a key-down's codes
// delivered, the windowed scale and the borders around the picture.
#include "platform/common/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/common/picture_fit.h"
#include "platform/kernel/graph.h"

namespace loftan {
namespace {

using window::Clock;
using window::PresentPacer;

// A reported rate of 1 or less is no usable rate and gives 60 Hz, while 50 and 144 are taken as
// they are.
TEST(PresentPacer, RateReportedOrTheDefault) {
  struct Case {
    int reported_hz;
    int expected_hz;
  };
  const Case cases[] = {{0, 60}, {1, 60}, {-5, 60}, {50, 50}, {144, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported_hz);
    PresentPacer pacer;
    pacer.SetRefreshRate(c.reported_hz);
    // The second is converted to clock ticks before dividing, because whole seconds divided by 144
    // would be 0. With nanosecond ticks, 144 Hz gives 6944444, the remainder dropped.
    EXPECT_EQ(pacer.FrameInterval(),
              std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / c.expected_hz);
  }
}

TEST(PresentPacer, OnePresentPerFrame) {
  PresentPacer pacer;
  pacer.SetRefreshRate(50);  // 20 ms a frame
  // The clock is read once and every other moment is an offset from it, so the test does not sleep
  // or depend on machine speed.
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(pacer.Allows(start)) << "the first present is due at once";
  pacer.Presented(start);
  // The limit is inclusive: at 50 Hz a present is refused 19 ms after the last one and allowed at
  // exactly 20 ms.
  EXPECT_FALSE(pacer.Allows(start + std::chrono::milliseconds(19)));
  EXPECT_TRUE(pacer.Allows(start + std::chrono::milliseconds(20)));
  EXPECT_EQ(pacer.DueTime(true), start + std::chrono::milliseconds(20));
  EXPECT_EQ(pacer.DueTime(false), Clock::time_point::max()) << "nothing waits: no wake-up";
  // Restart forgets the last present. Without it, start would be 0 ms after that present and
  // refused.
  pacer.Restart();
  EXPECT_TRUE(pacer.Allows(start));
}

TEST(DeliverKey, CodesAndBreaksGoWhereTheyBelong) {
  struct Case {
    const char* what;
    keys::KeyResult result;
    // The count decides how many bytes are delivered, not a zero: {'a', 0} with count 1 pushes
    // only 'a', while {0, 0x48} with count 2 pushes its leading 0 as well.
    std::vector<std::uint8_t> pushed;
    bool broke;
  };
  const Case cases[] = {
      {"character", {keys::KeyAction::kCodes, 1, {'a', 0}}, {'a'}, false},
      {"extended key", {keys::KeyAction::kCodes, 2, {0, 0x48}}, {0, 0x48}, false},
      {"Ctrl-Break", {keys::KeyAction::kBreak, 0, {}}, {}, true},
      {"Alt+Enter", {keys::KeyAction::kToggleWindow, 0, {}}, {}, false},
      {"modifier", {keys::KeyAction::kNone, 0, {}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> pushed;
    bool broke = false;
    const keys::KeyAction action = window::DeliverKey(
        c.result, [&](std::uint8_t code) { pushed.push_back(code); }, [&] { broke = true; });
    // The action comes back unchanged, so the caller can act on kToggleWindow, for which neither
    // callback runs.
    EXPECT_EQ(action, c.result.action);
    EXPECT_EQ(pushed, c.pushed);
    EXPECT_EQ(broke, c.broke);
  }
}

TEST(WindowedScale, LargestIntegerScaleThatFits) {
  struct Case {
    int width, height, expected;
  };
  // The picture is 640x480 and the tighter side decides: 1920x1040 fits 3 times across but 2 times
  // down, giving 2. One pixel short of 1280 drops the scale to 1, and a space smaller than the
  // picture still gives 1.
  const Case cases[] = {
      {1920, 1040, 2}, {1280, 960, 2}, {1279, 960, 1}, {3840, 2100, 4}, {800, 600, 1}, {100, 50, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(fit::WindowedScale(c.width, c.height), c.expected);
  }
}

TEST(BordersAround, OnlyTheBordersThatHaveArea) {
  struct Case {
    int width, height;
    std::vector<fit::PictureRect> expected;
  };
  // In 1440x960 the picture is 1280 wide, so 160 pixels remain, 80 on each side. A single spare
  // pixel, as in 641x480, goes to the right, and the left border, having no area, is left out.
  const Case cases[] = {
      {640, 480, {}},
      {1440, 960, {{0, 0, 80, 960}, {1360, 0, 80, 960}}},
      {1280, 1024, {{0, 0, 1280, 32}, {0, 992, 1280, 32}}},
      {641, 480, {{640, 0, 1, 480}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const fit::Borders borders =
        fit::BordersAround(fit::FitPicture(c.width, c.height), c.width, c.height);
    // This must stop the test on a mismatch, as the loop uses the count to index the expected
    // list. Order matters too: left before right, top before bottom.
    ASSERT_EQ(borders.count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < borders.count; ++i) {
      const fit::PictureRect& got = borders.rects[i];
      const fit::PictureRect& want = c.expected[static_cast<std::size_t>(i)];
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.w, want.w);
      EXPECT_EQ(got.h, want.h);
    }
  }
}

}  // namespace
}  // namespace loftan
