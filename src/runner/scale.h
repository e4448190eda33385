// The runner's --scale option: pictures at projector and slide size, each pixel of the screen an
// N x N block in the PNG and GIF files (the enlarging itself is platform/common/scale_block.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loftan::headless {

// --scale takes a whole factor in this range: 8 makes a 5120 x 3840 picture, as large as
// slide programs and projectors need, and keeps one picture under 20 MB in memory.
inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 8;

// The factor written in text ("1" to "8", nothing else); none, with one line on what to write
// in *error, for any other text.
std::optional<int> ParseScale(std::string_view text, std::string* error);

}  // namespace loftan::headless
