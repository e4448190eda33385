// The runner's --scale factor, read from its text; the enlarging itself is shared by every
// picture writer (platform/common/scale_block.cpp).
#include "runner/scale.h"

#include <string>

#include "platform/backends/headless/say.h"

namespace loftan::headless {

std::optional<int> ParseScale(std::string_view text, std::string* error) {
  // One digit and nothing else: "2.5", "+2", " 2" or "02" would only hide a typing slip.
  if (text.size() == 1 && text[0] >= '0' + kMinScale && text[0] <= '0' + kMaxScale) {
    return text[0] - '0';
  }
  *error = Say(
      // xgettext:python-brace-format
      "headless.badScale", "option --scale needs a whole number from {min} to {max}, not '{given}'",
      {{"min", std::to_string(kMinScale)}, {"max", std::to_string(kMaxScale)}, {"given", text}});
  return std::nullopt;
}

}  // namespace loftan::headless
