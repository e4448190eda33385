// A flight is the circles between two waits for a key; its velocity is the one of the status
// line drawn before its first circle, its angle the text of the entry ended last before it (the
// status line may cut it), and its ending is told by the landing tone or by where its last
// circle stood.
#include "platform/common/shot_watch.h"

#include <algorithm>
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

// A text of n characters covers 8n pixels from its point, to the right or downwards.
constexpr int kHalfGlyph = 4;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

double ReadOff(const std::vector<Labels::Mark>& marks, int at) {
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    const Labels::Mark& m0 = marks[i];
    const Labels::Mark& m1 = marks[i + 1];
    if (at <= m1.centre || i + 2 == marks.size()) {
      if (m1.centre == m0.centre) return m0.value;
      return m0.value + static_cast<double>(at - m0.centre) * (m1.value - m0.value) /
                            (m1.centre - m0.centre);
    }
  }
  return std::nan("");
}

std::string_view EndingName(Ending ending) {
  switch (ending) {
    case Ending::kLanding: return "landing";
    case Ending::kRightEdge: return "right edge";
    case Ending::kTop: return "top";
    case Ending::kInFlight: break;
  }
  return "in flight";
}

Summary Summarize(const Flight& flight, const Labels& labels) {
  Summary s{.circles = flight.circles, .ending = flight.ending, .peak_y = flight.peak};
  s.lands_known = flight.ending == Ending::kLanding || flight.ending == Ending::kTop;
  if (s.lands_known) {
    s.lands_from = flight.last.x;
    s.lands_to = flight.last.x + kStepX;
    const double read = ReadOff(labels.across, flight.last.centre_x);
    s.chart_lands_known = std::isfinite(read);
    if (s.chart_lands_known) s.chart_lands_m = std::nearbyint(read);
  }
  if (flight.circles > 0) {
    const double read = ReadOff(labels.up, flight.peak_step.centre_y);
    s.chart_peak_known = std::isfinite(read);
    if (s.chart_peak_known) s.chart_peak_m = std::nearbyint(read);
  }
  const Textbook t = TextbookFigures(flight.velocity, flight.angle);
  // Rounded half to even (the default rounding), as a decimal printout of the double would be.
  s.textbook_range_cm = std::nearbyint(t.range_m * 100);
  s.textbook_peak_cm = std::nearbyint(t.peak_m * 100);
  s.textbook_time_cs = std::nearbyint(t.time_s * 100);
  s.textbook_known = t.known && std::isfinite(s.textbook_range_cm) &&
                     std::isfinite(s.textbook_peak_cm) && std::isfinite(s.textbook_time_cs);
  return s;
}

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
  if (reading_labels_ && event.kind != TraceKind::kText &&
      !(labels_.across.empty() && labels_.up.empty())) {
    reading_labels_ = false;
    labels_read_ = true;
    const auto by_centre = [](const Labels::Mark& a, const Labels::Mark& b) {
      return a.centre != b.centre ? a.centre < b.centre : a.value < b.value;
    };
    std::sort(labels_.across.begin(), labels_.across.end(), by_centre);
    std::sort(labels_.up.begin(), labels_.up.end(), by_centre);
  }
  switch (event.kind) {
    case TraceKind::kText: {
      const std::string_view text = event.text;
      if (reading_labels_ && AllDigits(text)) {
        const int half = kHalfGlyph * static_cast<int>(text.size());
        const Labels::Mark mark{.centre = event.vertical ? event.b + half : event.a + half,
                                .value = std::stoi(std::string(text))};
        (event.vertical ? labels_.up : labels_.across).push_back(mark);
        return false;
      }
      if (!text.starts_with(kStatusHead)) return false;
      const std::string_view rest = text.substr(kStatusHead.size());
      const std::size_t middle = rest.find(kStatusMiddle);
      if (middle == std::string_view::npos) return false;
      status_velocity_ = rest.substr(0, middle);
      if (!labels_read_) reading_labels_ = true;  // the chart's labels follow it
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
      if (flight_.circles == 0 || step.y > flight_.peak) {
        flight_.peak = step.y;
        flight_.peak_step = step;
      }
      flight_.rising = flight_.circles > 0 && step.y > flight_.last.y;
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
  if (!flight_.landing_tone && at_right) {
    flight_.ending = Ending::kRightEdge;
  } else {
    flight_.ending = flight_.rising ? Ending::kTop : Ending::kLanding;
  }
  return true;
}

}  // namespace loftan::shot
