// The test support's guarded element access: a run that came out short fails the one test that
// looks at it, instead of reading past the end and taking the whole suite down.
#include "guard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image.h"

namespace loftan::test {
namespace {

// EXPECT_NONFATAL_FAILURE cannot see local variables.
const std::vector<std::string> kNoLines;
const std::vector<std::string> kTwoLines = {"0 graph open", "0 idle"};
const Picture kNoPicture;

TEST(Guard, PresentElementsAreGivenAsTheyAre) {
  EXPECT_EQ(Front(kTwoLines), "0 graph open");
  EXPECT_EQ(Last(kTwoLines), "0 idle");
  EXPECT_EQ(At(kTwoLines, 1), "0 idle");
  Picture picture;
  picture.width = 2;
  picture.height = 1;
  picture.index = {3, 14};
  EXPECT_EQ(picture.at(1, 0), 14);
}

TEST(Guard, MissingElementsFailTheTestAndReadAsEmpty) {
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Last(kNoLines), ""), "there is no last element");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Front(kNoLines), ""), "there is no element 0: only 0");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(At(kTwoLines, 2), ""), "there is no element 2: only 2");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(kNoPicture.at(0, 0), 0), "is outside a 0x0 picture");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(kNoPicture.at(-1, 5), 0), "pixel (-1, 5)");
}

TEST(Guard, APictureWhosePixelsDoNotFillItsSizeFailsTheComparison) {
  Picture picture;
  picture.width = 640;
  picture.height = 480;  // a failed load left no pixels
  const auto result = MatchesReference(picture, "/nonexistent/golden.png", "guard-short");
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("holds 0 pixels"), std::string::npos)
      << result.message();
}

}  // namespace
}  // namespace loftan::test
