// Decoded pictures for tests: PNG files read back into palette indices, compared exactly with
// golden files; a mismatch or a missing golden writes -ACTUAL.png and -DIFF.png for a person.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel_index.h"

namespace loftan::test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> index;  // palette indices, row-major
  // A pixel outside the picture (or one that failed to load) fails the test and reads as 0.
  std::uint8_t at(int x, int y) const {
    const bool inside =
        x >= 0 && y >= 0 && x < width && y < height && PixelIndex(x, y, width) < index.size();
    if (!inside) {
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") is outside a " << width << "x" << height
                    << " picture of " << index.size() << " pixels";
      return 0;
    }
    return index[PixelIndex(x, y, width)];
  }
};

// A region left out of a comparison: x, y of its top left, w x h pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// Reads a PNG (indexed or RGB) whose colours are all from the 16-colour palette; false with the
// reason otherwise.
bool ReadPng(const std::string& path, Picture* out, std::string* error);
// Writes a picture as a 16-colour indexed PNG (4 bits a pixel), as loftan-headless does.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);
// Picture of the current framebuffer.
Picture CurrentFrame();
// Compares with tests/golden/NAME.png pixel for pixel. Cells listed in ignore (x, y, w, h) are
// left out. A missing golden writes the candidate to the output folder and fails.
::testing::AssertionResult MatchesGolden(const Picture& actual, const std::string& name,
                                         const std::vector<Rect>& ignore = {});
// The same with the reference at reference_path; NAME-ACTUAL.png and NAME-DIFF.png go to the
// output folder.
::testing::AssertionResult MatchesReference(const Picture& actual,
                                            const std::string& reference_path,
                                            const std::string& name,
                                            const std::vector<Rect>& ignore = {});

}  // namespace loftan::test
