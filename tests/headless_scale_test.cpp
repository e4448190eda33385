// loftan-headless --scale: the screenshot and snaps at N times the size, each pixel an N x N
// block of the same index, still 16-colour pictures; bad factors refused before the run; the
// enlargement of an indexed block that every encoder is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel_index.h"
#include "image.h"
#include "platform/common/scale_block.h"
#include "run_headless.h"

namespace loftan {
namespace {

// Runs the headless executable with various --scale arguments and compares the pictures it writes,
// pixel by pixel, with those of an unscaled run of the same key script. ScaleBlock is also called
// directly on a tiny picture, so an error in the enlargement shows up apart from PNG writing and
// reading. A refused factor is recognised by the exit status below, the exact console line and an
// empty trace.
constexpr int kUsageStatus = 2;

// Every pixel of big is the pixel of small its block came from.
::testing::AssertionResult BlockForBlock(const test::Picture& small, const test::Picture& big,
                                         int scale) {
  // The sizes are compared first because the loops run over big: only when they match is x / scale
  // sure to stay inside small.
  if (big.width != small.width * scale || big.height != small.height * scale) {
    return ::testing::AssertionFailure() << big.width << "x" << big.height << " is not " << scale
                                         << " times " << small.width << "x" << small.height;
  }
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x) {
      // Integer division finds the source pixel: at scale 3, columns 3, 4 and 5 of big all give
      // column 1 of small.
      const std::uint8_t want = small.index[PixelIndex(x / scale, y / scale, small.width)];
      if (big.index[PixelIndex(x, y, big.width)] != want) {
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(HeadlessScale, BlocksAreWholePixelsOfTheSameIndex) {
  // A 3 x 2 picture inside a stride of 4, one column left out.
  const std::vector<std::uint8_t> picture = {1, 2, 3, 9,  //
                                             4, 5, 6, 9};
  // Right and bottom are exclusive, so {0, 0, 3, 2} takes three columns and two rows. The stride
  // of 4 steps over the 9 that ends each row.
  const scale::IndexedBlock block = scale::ScaleBlock(picture.data(), 4, {0, 0, 3, 2}, 2);
  EXPECT_EQ(block.width, 6);
  EXPECT_EQ(block.height, 4);
  const std::vector<std::uint8_t> expected = {1, 1, 2, 2, 3, 3,  //
                                              1, 1, 2, 2, 3, 3,  //
                                              4, 4, 5, 5, 6, 6,  //
                                              4, 4, 5, 5, 6, 6};
  EXPECT_EQ(block.pixels, expected);
  // Columns 1 and 2 of row 1 are the 5 and the 6; at scale 3 they become a 6 x 3 block, the same
  // row three times.
  const scale::IndexedBlock inner = scale::ScaleBlock(picture.data(), 4, {1, 1, 3, 2}, 3);
  EXPECT_EQ(inner.pixels, std::vector<std::uint8_t>({5, 5, 5, 6, 6, 6, 5, 5, 5, 6, 6, 6, 5, 5, 5,
                                                     6, 6, 6}));
  // All four edges are multiplied, so the width grows from 4 - 1 = 3 to 20 - 5 = 15.
  EXPECT_EQ(scale::ScaleRect({1, 2, 4, 7}, 5), (graph::Rect{5, 10, 20, 35}));
  EXPECT_TRUE(scale::ScaleBlock(picture.data(), 4, {}, 4).pixels.empty());
}

TEST(HeadlessScale, ScreenshotsAndSnapsDecodeToTheUnscaledPictureBlockForBlock) {
  test::RunOptions options;
  // The doubled backslashes reach the script as its own \r escapes, while \n ends a script line.
  // The 5 typed after the snap keeps the snap's moment apart from the final screenshot.
  options.keys = "type 200\\r60\\r\nsnap flight.png\ntype 5\n";
  // This run has no --scale at all, so factor 1 in the loop also shows that giving 1 equals the
  // default.
  const test::RunResult plain = test::RunHeadless(options);
  ASSERT_EQ(plain.status, 0) << plain.console;
  test::Picture plain_shot, plain_snap;
  std::string error;
  ASSERT_TRUE(test::ReadPng(plain.screenshot_path, &plain_shot, &error)) << error;
  ASSERT_TRUE(test::ReadPng(plain.folder + "/flight.png", &plain_snap, &error)) << error;
  ASSERT_EQ(plain_shot.width, 640);

  for (const int scale : {1, 2, 3, 8}) {
    SCOPED_TRACE("--scale " + std::to_string(scale));
    // Assigned, not appended: a second --scale on the same command line would be refused.
    options.extra_args = {"--scale", std::to_string(scale)};
    const test::RunResult run = test::RunHeadless(options);
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.trace, plain.trace) << "the trace is unchanged";
    test::Picture shot, snap;
    ASSERT_TRUE(test::ReadPng(run.screenshot_path, &shot, &error)) << error;
    ASSERT_TRUE(test::ReadPng(run.folder + "/flight.png", &snap, &error)) << error;
    EXPECT_TRUE(BlockForBlock(plain_shot, shot, scale));
    EXPECT_TRUE(BlockForBlock(plain_snap, snap, scale));
    // Still a 16-colour palette picture of 4 bits a pixel: the PNG header's bit depth and
    // colour type.
    const std::string bytes = test::ReadFile(run.screenshot_path);
    // Signature, chunk length and type, width and height fill bytes 0 to 23, which puts the bit
    // depth at 24 and the colour type at 25.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 4) << "bit depth";
    EXPECT_EQ(bytes[25], 3) << "colour type: palette";
  }
}

TEST(HeadlessScale, FactorsOtherThanOneToEightAreRefusedBeforeTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::string wanted = "option --scale needs a whole number from 1 to 8, not ";
  // Only a bare digit from 1 to 8 counts: "02", " 2" and "+2" are refused although their value is
  // in range. "--scale=" has a value, the empty one, so it is reported as '' and not as missing.
  const Case cases[] = {
      {{"--scale", "0"}, "'0'"},     {{"--scale", "9"}, "'9'"},     {{"--scale", "-1"}, "'-1'"},
      {{"--scale", "2.5"}, "'2.5'"}, {{"--scale", "x"}, "'x'"},     {{"--scale="}, "''"},
      {{"--scale", "02"}, "'02'"},   {{"--scale", " 2"}, "' 2'"},   {{"--scale", "+2"}, "'+2'"},
      {{"--scale", "10"}, "'10'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    test::RunOptions options;
    options.type = "50\\r45\\r";
    options.extra_args = c.args;
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, kUsageStatus);
    // Compared whole, so a second line on the console would fail too.
    EXPECT_EQ(run.console, "loftan-headless: " + wanted + c.message + "\n");
    EXPECT_TRUE(run.trace.empty()) << "the program ran";
  }
  test::RunOptions options;
  options.extra_args = {"--scale"};
  const test::RunResult missing = test::RunHeadless(options);
  EXPECT_EQ(missing.status, kUsageStatus);
  EXPECT_NE(missing.console.find("option --scale needs a value"), std::string::npos)
      << missing.console;
  // Both factors are valid alone; only the repetition can be the cause of the refusal.
  options.extra_args = {"--scale", "2", "--scale", "3"};
  const test::RunResult twice = test::RunHeadless(options);
  EXPECT_EQ(twice.status, kUsageStatus);
  EXPECT_NE(twice.console.find("option --scale is given twice"), std::string::npos)
      << twice.console;
}

TEST(HeadlessScale, HelpNamesScaleAndFlights) {
  test::RunOptions options;
  options.screenshot = false;
  options.extra_args = {"--help"};
  const test::RunResult run = test::RunHeadless(options);
  EXPECT_EQ(run.status, 0);
  // Help is expected in run.out, whereas the refusals above appear in run.console.
  EXPECT_NE(run.out.find("--scale N"), std::string::npos);
  EXPECT_NE(run.out.find("--flights FILE"), std::string::npos);
}

}  // namespace
}  // namespace loftan
