// The runner's --gif-speed option: slow-motion GIFs for slides, the run itself at its own pace
// (the stretching is platform/common/gif_recorder.h's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loftan::headless {

// The speed written as a decimal from 0.1 to 1 with at most two places ("0.25", "0.5", "1"),
// as a whole percentage; none, with one line on what to write in *error, for any other text.
std::optional<int> ParseGifSpeed(std::string_view text, std::string* error);

}  // namespace loftan::headless
