// Whole screens compared with reviewed golden pictures, pixel for pixel: the start-up picture
// with the velocity prompt, the angle prompt, and the picture after the worked example's flight.
#include <gtest/gtest.h>

#include <string>

#include "image.h"
#include "run_headless.h"

namespace loftan::test {
namespace {

struct GoldenCase {
  std::string name;
  std::string type;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenScreen : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenScreen, MatchesTheReviewedPicture) {
  RunOptions options;
  options.type = GetParam().type;
  const RunResult run = RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  Picture picture;
  std::string error;
  ASSERT_TRUE(ReadPng(run.screenshot_path, &picture, &error)) << error;
  EXPECT_TRUE(MatchesGolden(picture, GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GoldenScreen,
    ::testing::Values(GoldenCase{"startup", ""},            // frame, empty chart, velocity prompt
                      GoldenCase{"angle_prompt", "50\\r"},  // the angle prompt over it
                      GoldenCase{"worked_example",
                                 "50\\r45\\r"}),  // the trail, then the next prompt
    [](const auto& test_info) { return test_info.param.name; });

}  // namespace
}  // namespace loftan::test
