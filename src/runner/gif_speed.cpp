// The runner's --gif-speed, read from its text as hundredths so the stretched delays are exact
// integer arithmetic.
#include "runner/gif_speed.h"

#include "platform/backends/headless/say.h"
#include "platform/common/gif_recorder.h"

namespace loftan::headless {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1", "1.0", "1.00", or "0." and one or two digits; hundredths, or -1.
int Hundredths(std::string_view text) {
  if (text == "1" || text == "1.0" || text == "1.00") return 100;
  if (text.size() < 3 || text.size() > 4 || !text.starts_with("0.")) return -1;
  const char tenths = text[2];
  const char hundredths = text.size() == 4 ? text[3] : '0';
  if (!IsDigit(tenths) || !IsDigit(hundredths)) return -1;
  return (tenths - '0') * 10 + (hundredths - '0');
}

}  // namespace

std::optional<int> ParseGifSpeed(std::string_view text, std::string* error) {
  const int percent = Hundredths(text);
  if (percent >= gif::kSlowestSpeedPercent && percent <= gif::kFullSpeedPercent) return percent;
  *error = Say("headless.badGifSpeed",
               // xgettext:python-brace-format
               "option --gif-speed needs a speed from 0.1 to 1 with at most two decimals (0.5 "
               "is half speed), not '{given}'",
               {{"given", text}});
  return std::nullopt;
}

}  // namespace loftan::headless
