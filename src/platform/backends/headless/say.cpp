#include "platform/backends/headless/say.h"

#include <algorithm>
#include <span>

namespace loftan::headless {

std::string Say(std::string_view context, std::string_view english,
                std::initializer_list<Placeholder> values) {
  const std::string_view text = Tr(context, english);
  // Room for every brace to open the longest value: paths have no length limit here.
  std::size_t longest = 0;
  for (const Placeholder& value : values) longest = std::max(longest, value.value.size());
  std::string filled(
      text.size() + static_cast<std::size_t>(std::ranges::count(text, '{')) * longest, '\0');
  filled.resize(Fill(std::span<char>(filled), text, values).size());
  return filled;
}

}  // namespace loftan::headless
