// loftan-headless --gif and snap FILE.gif with --scale: the same frames as without it, each
// frame's rectangle and offset N times larger, its pixels N x N blocks, its delay the same.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/pixel_index.h"
#include "run_headless.h"

namespace loftan {
namespace {

// Pixels are the frame's own rectangle, row by row, not the composed screen; left and top place it
// there. A delay of -1 means the file gave the frame none.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay_cs = -1;
  std::vector<std::uint8_t> pixels;  // the frame's own rectangle
};

struct Gif {
  int width = 0, height = 0;
  std::vector<Frame> frames;
};

::testing::AssertionResult Decode(const std::string& path, Gif* out) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) return ::testing::AssertionFailure() << path << ": " << GifErrorString(code);
  if (DGifSlurp(gif) == GIF_ERROR) {
    // The reason is read before the close, because closing frees the structure that holds the
    // error code.
    const std::string why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return ::testing::AssertionFailure() << path << ": " << why;
  }
  out->width = gif->SWidth;
  out->height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
    Frame frame;
    frame.left = d.Left;
    frame.top = d.Top;
    frame.width = d.Width;
    frame.height = d.Height;
    GraphicsControlBlock control{};
    // Without a control block the delay stays -1, so a frame that lost its delay in only one of
    // the two files still shows up as different.
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
    const std::uint8_t* raster = gif->SavedImages[i].RasterBits;
    // The raster belongs to giflib and goes away with the close below, so the pixels are copied
    // out.
    frame.pixels.assign(raster, raster + PixelCount(d.Width, d.Height));
    out->frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &code);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameAtScale(const Gif& small, const Gif& big, int scale) {
  // The checks go from coarse to fine, and the later ones lean on the earlier: equal frame counts
  // make indexing both lists valid, and matching rectangles keep the pixel lookups in range.
  if (big.width != small.width * scale || big.height != small.height * scale) {
    return ::testing::AssertionFailure() << "screen " << big.width << "x" << big.height;
  }
  if (big.frames.size() != small.frames.size()) {
    return ::testing::AssertionFailure()
           << big.frames.size() << " frames, not " << small.frames.size();
  }
  for (std::size_t i = 0; i < small.frames.size(); ++i) {
    const Frame& s = small.frames[i];
    const Frame& b = big.frames[i];
    if (b.left != s.left * scale || b.top != s.top * scale || b.width != s.width * scale ||
        b.height != s.height * scale) {
      return ::testing::AssertionFailure() << "frame " << i << ": rectangle " << b.left << ","
                                           << b.top << " " << b.width << "x" << b.height;
    }
    if (b.delay_cs != s.delay_cs) {
      return ::testing::AssertionFailure() << "frame " << i << ": delay " << b.delay_cs;
    }
    // Integer division leads each large pixel back to its source: at scale 5 the columns 10 to 14
    // all read source column 2. One stray pixel in a block is therefore a difference.
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        if (b.pixels[PixelIndex(x, y, b.width)] !=
            s.pixels[PixelIndex(x / scale, y / scale, s.width)]) {
          return ::testing::AssertionFailure()
                 << "frame " << i << ": first difference at (" << x << ", " << y << ")";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// One unscaled run is the reference for both scales, and each scaled run differs from it only in
// its extra arguments.
TEST(HeadlessGifScale, EveryFrameIsTheUnscaledFrameBlockForBlockWithItsDelay) {
  test::RunOptions options;
  // The doubled backslash leaves \r for the key script to read as typed text, while \n ends a
  // script line. The snap cuts the run, so part.gif and run.gif cover different stretches.
  options.keys = "type 50\\r\nsnap part.gif\nwait 300\ntype 45\\r\n";
  options.extra_args = {"--gif", "run.gif"};
  const test::RunResult plain = test::RunHeadless(options);
  ASSERT_EQ(plain.status, 0) << plain.console;
  Gif plain_run, plain_part;
  ASSERT_TRUE(Decode(plain.folder + "/run.gif", &plain_run));
  ASSERT_TRUE(Decode(plain.folder + "/part.gif", &plain_part));
  // Without this a nearly empty recording would match its scaled copies and prove nothing about
  // the flight.
  ASSERT_GT(plain_run.frames.size(), 20u) << "the flight is in it";

  for (const int scale : {2, 5}) {
    SCOPED_TRACE("--scale " + std::to_string(scale));
    test::RunOptions scaled = options;
    scaled.extra_args = {"--gif", "run.gif", "--scale", std::to_string(scale)};
    const test::RunResult run = test::RunHeadless(scaled);
    ASSERT_EQ(run.status, 0) << run.console;
    // Scaling concerns the picture files alone: the program's events and their times must not
    // move.
    EXPECT_EQ(run.trace, plain.trace);
    Gif big_run, big_part;
    ASSERT_TRUE(Decode(run.folder + "/run.gif", &big_run));
    ASSERT_TRUE(Decode(run.folder + "/part.gif", &big_part));
    EXPECT_TRUE(SameAtScale(plain_run, big_run, scale));
    EXPECT_TRUE(SameAtScale(plain_part, big_part, scale));
  }
}

}  // namespace
}  // namespace loftan
