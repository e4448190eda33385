#include "platform/backends/headless/say.h"

namespace loftan::headless {

std::string Fill(std::string_view text, std::initializer_list<Blank> blanks) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text, i, open - i);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const Blank* found = nullptr;
    for (const Blank& blank : blanks) {
      if (blank.name == name) found = &blank;
    }
    if (found != nullptr) {
      out += found->value;
    } else {
      out.append(text, open, close - open + 1);
    }
    i = close + 1;
  }
  out.append(text, i);
  return out;
}

std::string Say(std::string_view /*context*/, std::string_view english,
                std::initializer_list<Blank> blanks) {
  return Fill(english, blanks);
}

}  // namespace loftan::headless
