// Animated GIFs of a run: the recorder's frames, delays and palette read back with giflib's
// decoder, and loftan-headless --gif and snap FILE.gif against the runner's own PNG pictures,
// its trace and its virtual clock.
#include "platform/common/gif_recorder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/pixel_index.h"
#include "image.h"
#include "platform/backends/headless/runner.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "run_headless.h"

namespace loftan {
namespace {

using graph::Rect;

constexpr int kUsageStatus = 2;
constexpr Rect kScreen = {0, 0, graph::kWidth, graph::kHeight};
constexpr std::size_t kFrameBytes = std::size_t{graph::kWidth} * graph::kHeight;
// The hold is given in milliseconds, GIF delays in hundredths of a second.
constexpr std::uint64_t kHoldCs = headless::kGifHoldMs / 10;

// ---------------------------------------------------------------------------------------------
// Reading a GIF back: every frame composed onto the screen as a player shows it.

struct Frame {
  // The screen and start time are worked out by Decode; the other members are as read from the
  // file. Tests can thus compare what a viewer sees and when, apart from how the recorder cut it
  // into rectangles.
  std::uint64_t delay_cs = 0;
  Rect rect;
  int disposal = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  bool local_palette = false;
  std::vector<std::uint8_t> screen;  // the whole picture once this frame is drawn
  std::uint64_t start_cs = 0;        // the sum of the delays before it
};

// Times are in centiseconds from the first frame. The frames are in file order, so their start
// times never decrease, which At relies on.
struct Gif {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  std::optional<int> loop_count;       // the NETSCAPE2.0 repeat count; none: plays once
  std::vector<Frame> frames;

  // The last frame's start already sums the delays before it, so only its own delay is added.
  std::uint64_t TotalCs() const {
    return frames.empty() ? 0 : frames.back().start_cs + frames.back().delay_cs;
  }
  // What a player shows at cs centiseconds from the start.
  const Frame& At(std::uint64_t cs) const {
    // Finds the last frame that has started by cs. With delays of 10 and 20, At(9) is the first
    // frame and At(10) the second; a time past the end stays on the last. Where a frame has a
    // delay of 0, the one after it wins. There must be at least one frame.
    std::size_t i = 0;
    while (i + 1 < frames.size() && frames[i + 1].start_cs <= cs) ++i;
    return frames[i];
  }
};

// Feeds giflib from memory. The bytes are only pointed to, so they must outlive the decoding.
struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
  static int Read(GifFileType* gif, GifByteType* out, int length) {
    auto* self = static_cast<Reader*>(gif->UserData);
    // Near the end fewer bytes are left than asked for. The short count returned then tells giflib
    // that the data has run out, instead of the copy reading past the vector.
    const std::size_t count =
        std::min(static_cast<std::size_t>(length), self->bytes->size() - self->at);
    std::memcpy(out, self->bytes->data() + self->at, count);
    self->at += count;
    return static_cast<int>(count);
  }
};

::testing::AssertionResult Decode(const std::vector<std::uint8_t>& bytes, Gif* out) {
  // giflib keeps the address of this object and calls back through it while it reads, so it has to
  // live until the file is closed.
  Reader reader{&bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&reader, &Reader::Read, &code);
  if (gif == nullptr) return ::testing::AssertionFailure() << GifErrorString(code);
  if (DGifSlurp(gif) == GIF_ERROR) {
    // Taken before the close, which frees the structure with the error code.
    const std::string why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return ::testing::AssertionFailure() << "not a readable GIF: " << why;
  }
  out->width = gif->SWidth;
  out->height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      out->palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
    }
  }
  // The canvas starts in the background colour and is carried from frame to frame, each one
  // painting its rectangle over what is there.
  std::vector<std::uint8_t> screen(PixelCount(gif->SWidth, gif->SHeight),
                                   static_cast<std::uint8_t>(gif->SBackGroundColor));
  std::uint64_t start_cs = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // giflib hands over the repeat count as two neighbouring blocks, the 11-byte application name
    // and then 3 bytes of data, so blocks are looked at in pairs and the last one has no partner
    // to start.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
          next.Bytes[0] == 1) {
        // The count is stored low byte first; 0 means repeat for ever.
        out->loop_count = next.Bytes[1] | next.Bytes[2] << 8;
      }
    }
    Frame frame;
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.delay_cs = static_cast<std::uint64_t>(control.DelayTime);
      frame.disposal = control.DisposalMode;
      frame.transparent = control.TransparentColor;
    }
    const GifImageDesc& d = image.ImageDesc;
    frame.rect = {d.Left, d.Top, d.Left + d.Width, d.Top + d.Height};
    frame.local_palette = d.ColorMap != nullptr;
    for (int y = 0; y < d.Height; ++y) {
      // Rows are copied whole, with no regard to transparency or disposal. The composed screen is
      // right only for frames that use neither, which ExpectPlainFrames verifies.
      std::memcpy(&screen[PixelIndex(d.Left, d.Top + y, gif->SWidth)],
                  image.RasterBits + PixelIndex(0, y, d.Width), static_cast<std::size_t>(d.Width));
    }
    frame.screen = screen;
    // Stored before this frame's delay is added, so the first frame starts at 0.
    frame.start_cs = start_cs;
    start_cs += frame.delay_cs;
    out->frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &code);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult DecodeFile(const std::string& path, Gif* out) {
  // An empty result is reported as a missing file, which gives a clearer message than giflib's
  // complaint about empty data.
  const std::string bytes = test::ReadFile(path);
  if (bytes.empty()) return ::testing::AssertionFailure() << "no file " << path;
  return Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), out);
}

// The screen must be of the kernel's full size, one byte per pixel; scaled GIFs do not fit here.
test::Picture AsPicture(const std::vector<std::uint8_t>& screen) {
  return {graph::kWidth, graph::kHeight, screen};
}

// What every GIF of the runner is made of, whatever it shows.
void ExpectPlainFrames(const Gif& gif) {
  EXPECT_EQ(gif.width, graph::kWidth);
  EXPECT_EQ(gif.height, graph::kHeight);
  // Ends this helper before front() would read from an empty list.
  ASSERT_FALSE(gif.frames.empty());
  EXPECT_EQ(gif.frames.front().rect, kScreen) << "browsers start from a transparent canvas";
  for (std::size_t i = 0; i < gif.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Frame& frame = gif.frames[i];
    // These three checks are also what makes the screens composed by Decode valid: nothing is
    // erased between frames, no pixel is see-through, and every index refers to the one global
    // palette.
    EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
    EXPECT_EQ(frame.transparent, NO_TRANSPARENT_COLOR);
    EXPECT_FALSE(frame.local_palette);
    EXPECT_FALSE(frame.rect.Empty());
  }
}

// ---------------------------------------------------------------------------------------------
// The recorder on pictures painted by hand.

struct Step {
  // One call of Observe: the rectangle is painted into the picture first, then the recorder is
  // told the time and the area written.
  std::uint64_t time_ms;
  Rect paint;  // filled with colour before the recorder looks
  int colour;
  // May be larger than the area painted, or reach off the screen, to show that the recorder
  // compares pixels and clips instead of trusting the report.
  std::optional<Rect> written = std::nullopt;  // what the kernel reports; paint when none
};

// The frame as it should come back from the file, with its screen named by the step after which
// the picture looked like that.
struct Expected {
  std::uint64_t delay_cs;
  Rect rect;
  int shows_step;  // the step whose picture the frame shows (-1: the starting picture)
};

// Rectangles leave out their right and bottom ends, so kA is 10 by 10 pixels. The three areas do
// not overlap, so the steps using them change separate pixels.
constexpr Rect kA = {10, 10, 20, 20};
constexpr Rect kB = {300, 200, 331, 231};
constexpr Rect kC = {600, 400, 640, 480};
// The smallest rectangle that still makes a frame, expected where only time has to pass and no
// pixel changes.
constexpr Rect kTimeOnly = {0, 0, 1, 1};

// Each case replays its steps through a fresh recorder and decodes the result. Together they fix
// the rules on when a change makes a new frame, which rectangle it covers and how time is rounded.
TEST(GifRecorder, FramesDelaysAndRectangles) {
  struct Case {
    const char* name;
    std::uint64_t start_ms;
    std::vector<Step> steps;
    std::uint64_t end_ms;
    std::vector<Expected> frames;
  };
  // Delays are differences of start times rounded down, not rounded delays. Steps at 0, 25, 50, 75
  // and 100 ms with the end at 125 start at 0, 2, 5, 7, 10 and end at 12, giving 2, 3, 2, 3, 2. In
  // the case of the still picture 1400000 ms are 140000 cs, which is 65535 + 65535 + 8930. In the
  // case starting at 1234 the frames last 25 / 10 = 2 and 66 / 10 - 2 = 4.
  const Case cases[] = {
      {"the first frame is the whole screen, later ones only what changed",
       0,
       {{0, kA, kYellow}, {100, kB, kYellow}},
       300,
       {{10, kScreen, 0}, {20, kB, 1}}},
      {"pixels written again unchanged make no frame",
       0,
       {{0, kA, kYellow}, {50, kA, kYellow}, {100, kB, kWhite}},
       200,
       {{10, kScreen, 1}, {10, kB, 2}}},
      {"the changed rectangle is what differs, not all that was written (clipped)",
       0,
       {{0, kA, kYellow}, {100, kB, kYellow, Rect{-10, -10, 700, 500}}},
       200,
       {{10, kScreen, 0}, {10, kB, 1}}},
      {"25 ms steps alternate 2 and 3 centiseconds, the remainder carried",
       0,
       {{0, {0, 0, 1, 1}, kYellow},
        {25, {1, 0, 2, 1}, kYellow},
        {50, {2, 0, 3, 1}, kYellow},
        {75, {3, 0, 4, 1}, kYellow},
        {100, {4, 0, 5, 1}, kYellow}},
       125,
       {{2, kScreen, 0},
        {3, {1, 0, 2, 1}, 1},
        {2, {2, 0, 3, 1}, 2},
        {3, {3, 0, 4, 1}, 3},
        {2, {4, 0, 5, 1}, 4}}},
      {"a picture shown under 2 centiseconds gives way to the next",
       0,
       {{0, kA, kYellow}, {100, kB, kYellow}, {115, kC, kRed}},
       200,
       {{10, kScreen, 0}, {10, {300, 200, 640, 480}, 2}}},
      {"changes at one instant are one picture",
       0,
       {{0, kA, kYellow}, {0, kB, kRed}, {40, kC, kWhite}},
       90,
       {{4, kScreen, 1}, {5, kC, 2}}},
      {"a change undone within 2 centiseconds leaves a frame that only carries time",
       0,
       {{0, kA, kYellow}, {100, kB, kYellow}, {105, kB, kBlack}},
       200,
       {{10, kScreen, 0}, {10, kTimeOnly, 2}}},
      {"a still picture longer than 65535 centiseconds goes on in one-pixel frames",
       0,
       {{0, kA, kYellow}},
       1'400'000,
       {{65535, kScreen, 0}, {65535, kTimeOnly, 0}, {8930, kTimeOnly, 0}}},
      {"delays count from the recorder's start",
       1234,
       {{1234, kA, kYellow}, {1259, kB, kYellow}},
       1300,
       {{2, kScreen, 0}, {4, kB, 1}}},
      {"an end just after a change still shows it, however briefly",
       0,
       {{0, kA, kYellow}, {100, kB, kYellow}},
       105,
       {{10, kScreen, 0}, {0, kB, 1}}},
      {"nothing ever drawn is one black frame", 0, {}, 0, {{0, kScreen, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> picture(kFrameBytes, kBlack);
    // A copy of the picture after each step, for the expected frames to refer to by index.
    std::vector<std::vector<std::uint8_t>> after_step;
    // The recorder gets the black picture as its starting point; the case without steps must still
    // give that one frame.
    gif::GifRecorder recorder(c.start_ms, picture.data(), /*loop=*/true);
    for (const Step& step : c.steps) {
      for (int y = step.paint.y0; y < step.paint.y1; ++y) {
        std::fill_n(&picture[PixelIndex(step.paint.x0, y, graph::kWidth)], step.paint.Width(),
                    static_cast<std::uint8_t>(step.colour));
      }
      const Rect written[] = {step.written.value_or(step.paint)};
      // Called after the painting, since the recorder finds changes by looking at the picture it
      // is handed.
      recorder.Observe(step.time_ms, picture.data(), written);
      after_step.push_back(picture);
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(recorder.Finish(c.end_ms, &bytes, &error)) << error;

    Gif gif;
    ASSERT_TRUE(Decode(bytes, &gif));
    ExpectPlainFrames(gif);
    // Must stop here on a difference, as the loop below indexes both lists.
    ASSERT_EQ(gif.frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_EQ(gif.frames[i].delay_cs, c.frames[i].delay_cs);
      EXPECT_EQ(gif.frames[i].rect, c.frames[i].rect);
      const std::vector<std::uint8_t> black(kFrameBytes, kBlack);
      const auto& shown = c.frames[i].shows_step < 0
                              ? black
                              : after_step[static_cast<std::size_t>(c.frames[i].shows_step)];
      // Compared inside EXPECT_TRUE so that a mismatch does not print two whole screens.
      EXPECT_TRUE(gif.frames[i].screen == shown) << "the frame shows another picture";
    }
    // Holds for every case whatever its frames: 66 ms are 6 cs in total, so rounding may cost less
    // than one centisecond over the whole file and not per frame.
    EXPECT_EQ(gif.TotalCs(), (c.end_ms - c.start_ms) / 10) << "the delays lose time";
  }
}

// Slow motion: the file's clock is the run's stretched by 100 / speed, so each picture starts at
// its stretched time rounded down to a centisecond and the delays add up to the stretched
// length, never drifting however many frames there are.
TEST(GifRecorder, SlowMotionStretchesEveryDelayWithoutLosingTime) {
  struct Case {
    int percent;
    std::uint64_t start_ms;
  };
  // Speeds that divide evenly are mixed with 30, 33 and 99, which leave remainders, and some
  // starts are not 0, so the stretch has to apply to the time since the start and not to the clock
  // itself.
  const Case cases[] = {{100, 0}, {50, 0}, {25, 7}, {30, 0}, {33, 1234}, {10, 0}, {99, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.percent) + "%");
    std::vector<std::uint8_t> picture(kFrameBytes, kBlack);
    gif::GifRecorder recorder(c.start_ms, picture.data(), /*loop=*/true, 1, nullptr, c.percent);
    // 400 flight steps of 25 ms, then a wait of 333 ms: many remainders to carry.
    std::vector<std::uint64_t> times;
    for (int i = 0; i < 400; ++i) times.push_back(c.start_ms + 25 * static_cast<unsigned>(i));
    times.push_back(times.back() + 333);
    for (std::size_t i = 0; i < times.size(); ++i) {
      // Each step turns one more pixel of the top row yellow; with 401 steps none comes round
      // again, so every step is a real change that can make a frame.
      picture[i % kFrameBytes] = kYellow;
      const Rect written[] = {{static_cast<int>(i % graph::kWidth), 0,
                               static_cast<int>(i % graph::kWidth) + 1, 1}};
      recorder.Observe(times[i], picture.data(), written);
    }
    const std::uint64_t end_ms = times.back() + 1001;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(recorder.Finish(end_ms, &bytes, &error)) << error;
    Gif gif;
    ASSERT_TRUE(Decode(bytes, &gif));
    const auto stretched_cs = [&](std::uint64_t ms) {
      // Multiplies before dividing so that only the final result is rounded. At 25 percent a step
      // of 25 ms becomes 250 / 25 = 10 cs; at 30 percent the first steps start at 8, 16 and 25 cs.
      return (ms - c.start_ms) * 10 / static_cast<std::uint64_t>(c.percent);
    };
    EXPECT_EQ(gif.TotalCs(), stretched_cs(end_ms)) << "the delays lose or gain time";
    // At full speed 25 ms steps are frames of 2 and 3 cs; slower, every step is a frame.
    if (c.percent <= 50) {
      // At half speed a step already lasts 5 cs, above the 2 cs under which pictures are merged,
      // so frames and steps match one to one and can be compared by index.
      ASSERT_EQ(gif.frames.size(), times.size());
      for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_EQ(gif.frames[i].start_cs, stretched_cs(times[i])) << "frame " << i;
      }
    }
  }
}

TEST(GifRecorder, ThePaletteIsTheSixteenColoursAndLoopingIsAChoice) {
  std::vector<std::uint8_t> picture(kFrameBytes);
  // Uses all sixteen colour indexes, so a wrong or reordered one shows in the picture read back.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i % 16);
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    gif::GifRecorder recorder(0, picture.data(), loop);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(recorder.Finish(500, &bytes, &error)) << error;
    // Guards the reading of the six signature bytes below.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a") << "delays need 89a";
    Gif gif;
    ASSERT_TRUE(Decode(bytes, &gif));
    // The program's table, whose colours GraphTest.PaletteIsTheDefaultSixteenColours pins.
    EXPECT_EQ(gif.palette, std::vector<std::uint32_t>(palette::kRgb.begin(), palette::kRgb.end()));
    // Looping must be written as a count of 0, for ever; playing once is the absence of the block,
    // not a count of 1.
    EXPECT_EQ(gif.loop_count, loop ? std::optional<int>(0) : std::nullopt);
    // Observe is never called, so the starting picture is the only frame and takes the full 500
    // ms, 50 cs.
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_TRUE(gif.frames[0].screen == picture) << "every index survives the round trip";
    EXPECT_EQ(gif.frames[0].delay_cs, 50u);
  }
}

// ---------------------------------------------------------------------------------------------
// loftan-headless --gif and snap FILE.gif.

// The time of a trace line ("1234 key 53" -> 1234).
std::uint64_t TimeOf(const std::string& line) { return std::stoull(line); }

// Keeps the times at the front of the lines, which TimeOf then reads.
std::vector<std::string> Grep(const std::vector<std::string>& trace, const std::string& event) {
  return test::Filter(trace, {event});
}

TEST(HeadlessGif, ARunsGifShowsTheSnapsAtTheirTimesTheFlightStepByStepAndTheHeldEnd) {
  test::RunOptions options;
  // The two snaps are pictures taken by the runner itself at known moments, so the GIF is checked
  // against something the recorder did not make.
  options.keys = "snap start.png\ntype 50\\r45\\r\nsnap landed.png\n";
  options.extra_args = {"--gif", "run.gif"};
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  Gif gif;
  ASSERT_TRUE(DecodeFile(run.folder + "/run.gif", &gif));
  ExpectPlainFrames(gif);
  EXPECT_EQ(gif.loop_count, std::optional<int>(0));

  // The start snap is taken when the program first asks for a key, which reads the typed keys
  // at once: the GIF shows the snap just before that moment.
  const auto keys = Grep(run.trace, "key");
  ASSERT_FALSE(keys.empty());
  const std::uint64_t first_ask_cs = TimeOf(keys.front()) / 10;
  // Also keeps the subtraction below from wrapping round, as the time is unsigned.
  ASSERT_GT(first_ask_cs, 0u) << "the prompt's tone should pass first";
  EXPECT_TRUE(test::MatchesReference(AsPicture(gif.At(first_ask_cs - 1).screen),
                                     run.folder + "/start.png", "gif-start"));

  // Each step of the flight is one frame from the time of its circle, shown for the 25 ms
  // pause (the last also for the landing tone). It changes only inside the squares of its
  // circle and the one before, which the chart's redraw crossed; the first two also clear the
  // work area and show the chart, whose first drawing is in the typed text's black.
  const auto circles = Grep(run.trace, "circle");
  // The checks in the loop would pass unseen if the trace held no circles.
  ASSERT_GT(circles.size(), 10u);
  Rect previous_square;
  for (std::size_t i = 0; i < circles.size(); ++i) {
    SCOPED_TRACE(circles[i]);
    int x = 0, y = 0, r = 0;
    // The time is cut off first, so the line starts with the event's name and the three numbers
    // can be read.
    ASSERT_EQ(
        std::sscanf(test::WithoutTimes({circles[i]})[0].c_str(), "circle %d %d %d", &x, &y, &r), 3);
    const Frame& frame = gif.At(TimeOf(circles[i]) / 10);
    // At alone would also accept a frame that began earlier; this demands that a new frame starts
    // at the very centisecond of the circle.
    EXPECT_EQ(frame.start_cs, TimeOf(circles[i]) / 10);
    // A pause of 25 ms is 2 or 3 cs, depending on the remainder carried. The last circle is left
    // out because its frame lasts longer.
    if (i + 1 < circles.size()) {
      EXPECT_TRUE(frame.delay_cs == 2 || frame.delay_cs == 3) << frame.delay_cs;
    }
    // One is added because the right and bottom ends are left out: with x = 100 and r = 3 the
    // square runs from 97 up to 104 and covers columns 97 to 103.
    const Rect square = {x - r, y - r, x + r + 1, y + r + 1};
    const Rect allowed = graph::Union(square, previous_square);
    if (i > 1) {
      // A test for containment: the union with the allowed area stays the same only if the frame's
      // rectangle lies inside it.
      EXPECT_EQ(graph::Union(frame.rect, allowed), allowed) << "more changes than the ball";
    }
    previous_square = square;
  }

  // The idle end, at the next prompt's first ask: the last snap and the screenshot show the
  // picture there; the GIF goes on for one more second of the prompt, its cursor blinking.
  const std::uint64_t idle_ms = TimeOf(run.trace.back());
  ASSERT_EQ(test::WithoutTimes(run.trace).back(), "idle");
  // One centisecond before the idle time, since from that time on the held second with its
  // blinking cursor is shown.
  const test::Picture at_idle = AsPicture(gif.At(idle_ms / 10 - 1).screen);
  EXPECT_TRUE(test::MatchesReference(at_idle, run.folder + "/landed.png", "gif-landed"));
  EXPECT_TRUE(test::MatchesReference(at_idle, run.screenshot_path, "gif-idle"));
  EXPECT_EQ(gif.TotalCs(), idle_ms / 10 + kHoldCs);
  std::size_t hold_frames = 0, cursor_hidden = 0;
  for (const Frame& frame : gif.frames) {
    // Leaves only the frames that start in the held second.
    if (frame.start_cs < idle_ms / 10) continue;
    ++hold_frames;
    if (frame.screen == at_idle.index) ++cursor_hidden;
    EXPECT_LT(frame.rect.Width() * frame.rect.Height(), 200) << "only the cursor blinks";
  }
  EXPECT_GE(hold_frames, 6u);
  // Shown and hidden cursor take turns, beginning with shown, so half of the frames, rounded down,
  // equal the idle picture: 3 of 6 or 3 of 7.
  EXPECT_EQ(cursor_hidden, hold_frames / 2);
}

// The same input is run with and without recording; status, console, trace and screenshot must all
// agree. The held second is the likeliest thing to leak, as it goes on after the program's own
// end.
TEST(HeadlessGif, TheGifChangesNothingElseOfTheRun) {
  test::RunOptions options;
  options.type = "50\\r45\\r";
  const test::RunResult plain = test::RunHeadless(options);
  options.extra_args = {"--gif", "run.gif"};
  const test::RunResult recorded = test::RunHeadless(options);
  ASSERT_EQ(plain.status, 0) << plain.console;
  EXPECT_EQ(recorded.status, plain.status) << recorded.console;
  EXPECT_EQ(recorded.console, plain.console);
  EXPECT_EQ(recorded.trace, plain.trace) << "the GIF's held second reached the trace";
  test::Picture screenshot;
  std::string error;
  ASSERT_TRUE(test::ReadPng(plain.screenshot_path, &screenshot, &error)) << error;
  EXPECT_TRUE(test::MatchesReference(screenshot, recorded.screenshot_path, "gif-screenshot"));
}

TEST(HeadlessGif, AnExitEndsTheGifAtItsTimeWithoutAHold) {
  test::RunOptions options;
  // Esc makes the program exit by itself, with status 1, instead of running on to the idle end.
  options.keys = "type 50\\r\nwait 2000\nkey Esc\n";
  options.extra_args = {"--gif", "run.gif", "--gif-once"};
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 1) << run.console;
  Gif gif;
  ASSERT_TRUE(DecodeFile(run.folder + "/run.gif", &gif));
  ExpectPlainFrames(gif);
  EXPECT_EQ(gif.loop_count, std::nullopt) << "--gif-once";
  // The total is the time of the last trace line with no hold added, unlike a run that ends idle.
  EXPECT_EQ(gif.TotalCs(), TimeOf(run.trace.back()) / 10);
  EXPECT_TRUE(
      test::MatchesReference(AsPicture(gif.frames.back().screen), run.screenshot_path, "gif-exit"));
}

TEST(HeadlessGif, SnapGifsShowThePartSinceThePreviousSnapAndHoldItsEnd) {
  test::RunOptions options;
  // angle.png is taken right after entry.gif at the same moment, so it shows what that GIF must
  // end on. The capital ending of flight.GIF checks that the kind of file is recognised in either
  // case.
  options.keys =
      "type 50\\r\nsnap entry.gif\nsnap angle.png\nwait 500\ntype 45\\r\nsnap flight.GIF\n";
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  Gif entry, flight;
  ASSERT_TRUE(DecodeFile(run.folder + "/entry.gif", &entry));
  ASSERT_TRUE(DecodeFile(run.folder + "/flight.GIF", &flight));
  ExpectPlainFrames(entry);
  ExpectPlainFrames(flight);

  // entry.gif: from the start to the angle prompt's first ask, where its cursor starts to
  // blink and the script's wait holds the next keys back; flight.GIF: from there to the idle
  // end. Each ends with its last picture held.
  const auto keys = Grep(run.trace, "key");
  // The keys are 5, 0, Enter, 4, 5, Enter, so keys[2] below is the Enter that ends the first
  // entry.
  ASSERT_EQ(keys.size(), 6u);
  const std::uint64_t idle_ms = TimeOf(run.trace.back());
  const auto delays = Grep(run.trace, "delay");
  // The cut between the two GIFs is no event in the trace, so it is found through the first blink
  // delay of the cursor after that Enter.
  const auto first_blink = std::find_if(delays.begin(), delays.end(), [&](const std::string& l) {
    return TimeOf(l) > TimeOf(keys[2]) && l.ends_with("delay 123");
  });
  ASSERT_NE(first_blink, delays.end());
  const std::uint64_t entry_end_ms = TimeOf(*first_blink);

  EXPECT_EQ(entry.TotalCs(), entry_end_ms / 10 + kHoldCs);
  // The second part counts from its own start, so the difference is taken in milliseconds before
  // it is rounded to centiseconds.
  EXPECT_EQ(flight.TotalCs(), (idle_ms - entry_end_ms) / 10 + kHoldCs);
  // At least and not exactly the hold, because the last picture may have been on show for some
  // time before the part ended.
  EXPECT_GE(entry.frames.back().delay_cs, kHoldCs) << "the last picture is held";
  EXPECT_GE(flight.frames.back().delay_cs, kHoldCs) << "the last picture is held";
  EXPECT_TRUE(test::MatchesReference(AsPicture(entry.frames.back().screen),
                                     run.folder + "/angle.png", "gif-part-end"));
  EXPECT_TRUE(test::MatchesReference(AsPicture(flight.frames.back().screen), run.screenshot_path,
                                     "gif-part-idle"));
  EXPECT_GT(flight.frames.size(), 20u) << "the flight is in it";
}

// Guards the committed GIF against going stale: the script beside it is run again and both files
// are compared frame by frame.
TEST(HeadlessGif, TheReadmesExampleIsWhatTheRunnerMakesOfItsScript) {
  const std::string docs = std::string(LOFTAN_SOURCE_DIR) + "/docs";
  test::RunOptions options;  // the sample loftan.ini's settings
  options.keys = test::ReadFile(docs + "/session.keys");
  // An empty script would mean that the file was not found, and the comparison below would then
  // blame the GIF.
  ASSERT_FALSE(options.keys.empty());
  options.extra_args = {"--gif", "session.gif"};
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  Gif made, committed;
  ASSERT_TRUE(DecodeFile(run.folder + "/session.gif", &made));
  ASSERT_TRUE(DecodeFile(docs + "/session.gif", &committed));
  ASSERT_EQ(made.frames.size(), committed.frames.size())
      << "docs/session.gif is out of date: make it again as the README says, and look at it";
  for (std::size_t i = 0; i < made.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // Delays and composed pictures are compared, not file bytes, so a different compression of the
    // same frames does not matter.
    EXPECT_EQ(made.frames[i].delay_cs, committed.frames[i].delay_cs);
    ASSERT_TRUE(made.frames[i].screen == committed.frames[i].screen)
        << "docs/session.gif is out of date: make it again as the README says, and look at it";
  }
}

// --gif-speed: the same pictures, each shown 1/F times as long; the run itself (its trace, its
// screenshot) is the one at full speed.
TEST(HeadlessGif, ASlowedGifShowsTheSamePicturesLongerAndLeavesTheRunAlone) {
  test::RunOptions options;
  options.type = "50\\r45\\r";
  options.extra_args = {"--gif", "run.gif"};
  const test::RunResult full = test::RunHeadless(options);
  options.extra_args = {"--gif", "run.gif", "--gif-speed", "0.25"};
  const test::RunResult slow = test::RunHeadless(options);
  ASSERT_EQ(full.status, 0) << full.console;
  ASSERT_EQ(slow.status, 0) << slow.console;
  EXPECT_EQ(slow.trace, full.trace) << "the program's pace changed";
  EXPECT_EQ(slow.console, full.console);
  Gif fast_gif, slow_gif;
  ASSERT_TRUE(DecodeFile(full.folder + "/run.gif", &fast_gif));
  ASSERT_TRUE(DecodeFile(slow.folder + "/run.gif", &slow_gif));
  // The held second is part of the file's clock, so it is stretched along with the rest.
  const std::uint64_t end_ms = TimeOf(full.trace.back()) + headless::kGifHoldMs;
  EXPECT_EQ(fast_gif.TotalCs(), end_ms / 10);
  // Multiplied before the division: 12345 ms give 4938 cs, whereas four times the rounded 1234
  // would give 4936.
  EXPECT_EQ(slow_gif.TotalCs(), end_ms * 4 / 10);
  // Every circle's picture is shown from four times its time.
  for (const std::string& circle : Grep(full.trace, "circle")) {
    // A circle at 25 ms is looked up at 10 cs in the slow file and at 2 cs in the fast one.
    const std::uint64_t ms = TimeOf(circle);
    EXPECT_TRUE(slow_gif.At(ms * 4 / 10).screen == fast_gif.At(ms / 10).screen) << circle;
  }
}

// What --gif-speed takes: one notation, a decimal with at most two places, from 0.1 to 1.
TEST(HeadlessGif, GifSpeedsOutsideTheRangeOrNotationAreRefused) {
  for (const char* taken : {"0.1", "0.25", "0.5", "0.99", "1", "1.0", "1.00"}) {
    SCOPED_TRACE(taken);
    test::RunOptions options;
    options.type = "5\\r";
    options.extra_args = {"--gif", "run.gif", "--gif-speed", taken};
    EXPECT_EQ(test::RunHeadless(options).status, 0);
  }
  // 0.09 and 1.01 lie just outside the range. Others have a value within it but the wrong
  // notation: .5 lacks its leading digit, 0.125 has three places, and 0,5 and 1e-1 are other ways
  // of writing numbers.
  for (const char* refused : {"", "0", "0.0", "0.09", "0.05", "1.01", "1.5", "2", "-0.5", ".5",
                              "0.125", "1/2", "50%", "0,5", " 0.5", "0.5 ", "1e-1", "nan"}) {
    SCOPED_TRACE(std::string("'") + refused + "'");
    test::RunOptions options;
    options.type = "5\\r";
    // Joined with an equals sign so that the empty text and -0.5 arrive as the option's value and
    // not as a missing one or another option.
    options.extra_args = {"--gif", "run.gif", std::string("--gif-speed=") + refused};
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, kUsageStatus);
    EXPECT_NE(run.console.find("option --gif-speed needs a speed from 0.1 to 1"),
              std::string::npos)
        << run.console;
    // The refusal has to come before the program starts, so no event may have been traced.
    EXPECT_TRUE(run.trace.empty()) << "the program ran";
  }
}

TEST(HeadlessGif, BadGifPathsStopTheRunBeforeTheProgramStarts) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    const char* message_part;
  };
  // Each row gives a part of the message, so the test checks which complaint is made and not only
  // that there was one. The snap row has no options at all: its path stands in the key script,
  // which therefore must be checked before the run too.
  const Case cases[] = {
      {"no file name", {"--gif="}, "", "option --gif needs a file name"},
      {"missing value", {"--gif"}, "", "option --gif needs a value"},
      {"missing folder",
       {"--gif", "no/such/folder/run.gif"},
       "",
       "cannot write the GIF 'no/such/folder/run.gif': the folder 'no/such/folder' does not exist"},
      {"a folder", {"--gif", "."}, "", "cannot write the GIF '.'"},
      {"the screenshot's file", {"--gif", "shot.png"}, "", "cannot write the GIF 'shot.png'"},
      {"a snap GIF in a missing folder",
       {},
       "type 1\nsnap gone/part.gif\n",
       "cannot write the snap 'gone/part.gif'"},
      {"--gif-once takes no value", {"--gif-once=yes"}, "", "option --gif-once takes no value"},
      {"--gif-speed needs a value", {"--gif", "g.gif", "--gif-speed"}, "",
       "option --gif-speed needs a value"},
      {"--gif-speed twice", {"--gif-speed", "0.5", "--gif-speed=0.5"}, "",
       "option --gif-speed is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.keys = c.keys;
    options.extra_args = c.args;
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, kUsageStatus);
    EXPECT_NE(run.console.find(c.message_part), std::string::npos) << run.console;
    // One line break means one message: the first problem is reported once, with no usage text
    // after it.
    EXPECT_EQ(std::count(run.console.begin(), run.console.end(), '\n'), 1) << run.console;
    EXPECT_TRUE(run.trace.empty()) << "the program ran";
  }
}

}  // namespace
}  // namespace loftan
