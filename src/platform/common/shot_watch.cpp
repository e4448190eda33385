// A flight is the circles between two waits for a key; its velocity is the one of the status
// line drawn before its first circle, its angle the text of the entry ended last before it (the
// status line may cut it), and its ending is told by the landing tone or by where its last
// circle stood.
#include "platform/common/shot_watch.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/kernel/graph.h"

namespace loftan::shot {
namespace {

using backend::TraceKind;

// The program's screen transform, stated here once and inverted: a step at (x, y) in its own
// units is the circle centred at (x + 40, 400 - y). The centres of drawn circles never wrap
// (x stays below 630, y between 0 and 469), so the inverse is exact.
constexpr int kOriginX = 40;
constexpr int kOriginY = 400;
// The flight goes on while x < maximum x - 10; one that left the plot area at the ground or
// the top sounds 500 Hz when sound is on.
constexpr int kRightMargin = 10;
constexpr int kLandingHz = 500;
constexpr int kRightBound = graph::kWidth - 1 - kRightMargin;

// The status line: "Pocetna brzina = " velocity " m/s,   ugao = " angle and the degree sign,
// cut at 255 characters like any short string; the velocity, at most 11 characters, is never cut.
constexpr std::string_view kStatusHead = "Pocetna brzina = ";
constexpr std::string_view kStatusMiddle = " m/s,   ugao = ";
// The line entry keeps every key read but Enter (Escape ends the program), up to the 255
// characters of a short string, and the program converts that text.
constexpr int kEnter = 13;
constexpr std::size_t kEntryLimit = 255;

// The textbook's g, in m/s².
constexpr double kGravity = 9.81;

// A number as the program's texts write them (digits, a point, an exponent, a sign), or NaN.
double Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return std::nan("");
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' ||
                         c == '+' || c == '-';
    if (!allowed) return std::nan("");  // strtod would also read hex, inf and nan
  }
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() ? value : std::nan("");
}

}  // namespace

Textbook TextbookFigures(std::string_view velocity, std::string_view angle) {
  const double v = Number(velocity);
  const double a = Number(angle);
  if (!std::isfinite(v) || !std::isfinite(a)) return {};
  const double theta = a * std::numbers::pi / 180;
  const double sine = std::sin(theta);
  Textbook t{.known = true,
             .range_m = v * v * std::sin(2 * theta) / kGravity,
             .peak_m = v * v * sine * sine / (2 * kGravity),
             .time_s = 2 * v * sine / kGravity};
  t.known = std::isfinite(t.range_m) && std::isfinite(t.peak_m) && std::isfinite(t.time_s);
  return t;
}

bool ShotWatch::Observe(const backend::TraceEvent& event) {
  switch (event.kind) {
    case TraceKind::kText: {
      const std::string_view text = event.text;
      if (!text.starts_with(kStatusHead)) return false;
      const std::string_view rest = text.substr(kStatusHead.size());
      const std::size_t middle = rest.find(kStatusMiddle);
      if (middle == std::string_view::npos) return false;
      status_velocity_ = rest.substr(0, middle);
      return false;
    }
    case TraceKind::kKey:
      if (event.a == kEnter) {
        last_entry_ = entry_;
        entry_.clear();
      } else if (entry_.size() < kEntryLimit) {
        entry_ += static_cast<char>(event.a);
      }
      return false;
    case TraceKind::kCircle: {
      if (!flying_) {
        flight_ = Flight{};
        flight_.velocity = status_velocity_;
        flight_.angle = last_entry_;
        ++flights_;
        flying_ = true;
      }
      const Step step{event.a - kOriginX, kOriginY - event.b, event.a, event.b};
      if (flight_.circles == 0 || step.y > flight_.peak) flight_.peak = step.y;
      flight_.last = step;
      ++flight_.circles;
      return true;
    }
    case TraceKind::kSound:
      if (flying_ && event.a == kLandingHz) flight_.landing_tone = true;
      return false;
    default: return false;
  }
}

bool ShotWatch::NoteKeyWait() {
  if (!flying_) return false;
  flying_ = false;
  // Without sound a landing is silent: the flight then ended at the right bound only when its
  // next step would have reached it.
  const bool at_right = flight_.last.x + kStepX >= kRightBound;
  flight_.ending = !flight_.landing_tone && at_right ? Ending::kRightEdge : Ending::kLanding;
  return true;
}

}  // namespace loftan::shot
