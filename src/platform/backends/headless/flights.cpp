// Rows of the flights table from the events of a run. A flight is the circles between two
// waits for a key; its velocity is the one of the status line drawn before its first circle, its
// angle the text of the entry ended last before it (the status line may cut it), and its ending
// is told by the landing tone or by where its last circle stood.
#include "platform/backends/headless/flights.h"

#include <string_view>

#include "platform/kernel/graph.h"

namespace loftan::headless {
namespace {

using backend::TraceKind;

// The program's screen transform, stated here once and inverted: a step at (x, y) in its own
// units is the circle centred at (x + 40, 400 - y). The centres of drawn circles never wrap
// (x stays below 630, y between 0 and 469), so the inverse is exact.
constexpr int kOriginX = 40;
constexpr int kOriginY = 400;
// The program's flight: x grows by 3 a step while x < maximum x - 10; a flight that left the
// plot area at the ground or the top sounds 500 Hz when sound is on.
constexpr int kStepX = 3;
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

constexpr std::string_view kHeader = "shot,velocity,angle,step,x,y,centre_x,centre_y,end\r\n";

// A text field of the table, always quoted so a spreadsheet keeps it whole; quotes doubled.
void AppendText(std::string_view text, std::string* out) {
  *out += '"';
  for (char c : text) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

void AppendNumber(long long value, std::string* out) { *out += std::to_string(value); }

}  // namespace

void FlightTable::Observe(const backend::TraceEvent& event) {
  switch (event.kind) {
    case TraceKind::kText: {
      const std::string_view text = event.text;
      if (!text.starts_with(kStatusHead)) return;
      const std::string_view rest = text.substr(kStatusHead.size());
      const std::size_t middle = rest.find(kStatusMiddle);
      if (middle == std::string_view::npos) return;
      status_velocity_ = rest.substr(0, middle);
      return;
    }
    case TraceKind::kKey:
      if (event.a == kEnter) {
        last_entry_ = entry_;
        entry_.clear();
      } else if (entry_.size() < kEntryLimit) {
        entry_ += static_cast<char>(event.a);
      }
      return;
    case TraceKind::kCircle: {
      if (!flying_) {
        flights_.push_back({status_velocity_, last_entry_, rows_.size()});
        flying_ = true;
      }
      const int step = static_cast<int>(rows_.size() - flights_.back().first_row);
      rows_.push_back({step, event.a - kOriginX, kOriginY - event.b, event.a, event.b});
      return;
    }
    case TraceKind::kSound:
      if (flying_ && event.a == kLandingHz) flights_.back().landing_tone = true;
      return;
    default: return;
  }
}

void FlightTable::NoteKeyWait() {
  if (!flying_) return;
  flying_ = false;
  Flight& flight = flights_.back();
  // Without sound a landing is silent: the flight then ended at the right bound only when its
  // next step would have reached it.
  const bool at_right = rows_.back().x + kStepX >= kRightBound;
  flight.ending = !flight.landing_tone && at_right ? Ending::kRightEdge : Ending::kLanding;
}

std::string FlightTable::Csv() const {
  std::string out(kHeader);
  std::size_t flight = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    while (flight + 1 < flights_.size() && flights_[flight + 1].first_row <= i) ++flight;
    const Flight& f = flights_[flight];
    const Row& row = rows_[i];
    AppendNumber(static_cast<long long>(flight) + 1, &out);
    out += ',';
    AppendText(f.velocity, &out);
    out += ',';
    AppendText(f.angle, &out);
    for (int value : {row.step, row.x, row.y, row.centre_x, row.centre_y}) {
      out += ',';
      AppendNumber(value, &out);
    }
    out += ',';
    switch (f.ending) {
      case Ending::kInFlight: out += "in flight"; break;
      case Ending::kLanding: out += "landing"; break;
      case Ending::kRightEdge: out += "right edge"; break;
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace loftan::headless
