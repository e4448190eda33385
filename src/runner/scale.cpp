// The runner's --scale factor, read from its text; the enlarging itself is shared by every
// picture writer (platform/common/scale_block.cpp).
#include "runner/scale.h"

#include <string>

namespace loftan::headless {

std::optional<int> ParseScale(std::string_view text, std::string* error) {
  // One digit and nothing else: "2.5", "+2", " 2" or "02" would only hide a typing slip.
  if (text.size() == 1 && text[0] >= '0' + kMinScale && text[0] <= '0' + kMaxScale) {
    return text[0] - '0';
  }
  *error = "option --scale needs a whole number from " + std::to_string(kMinScale) + " to " +
           std::to_string(kMaxScale) + ", not '" + std::string(text) + "'";
  return std::nullopt;
}

}  // namespace loftan::headless
