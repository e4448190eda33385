// Rows of the flights table from the events of a run: the shot watch tells where each flight
// starts and how it ended; each of its circles is a row.
#include "platform/backends/headless/flights.h"

#include <string_view>

namespace loftan::headless {
namespace {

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
  const bool flying = watch_.Flying();
  if (!watch_.Observe(event)) return;
  if (!flying) flights_.push_back({watch_.Current(), rows_.size()});
  rows_.push_back(watch_.Current().last);
}

void FlightTable::NoteKeyWait() {
  if (watch_.NoteKeyWait()) flights_.back().shot = watch_.Current();
}

std::string FlightTable::Csv() const {
  std::string out(kHeader);
  std::size_t flight = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    while (flight + 1 < flights_.size() && flights_[flight + 1].first_row <= i) ++flight;
    const Flight& f = flights_[flight];
    const shot::Step& row = rows_[i];
    const int step = static_cast<int>(i - f.first_row);
    AppendNumber(static_cast<long long>(flight) + 1, &out);
    out += ',';
    AppendText(f.shot.velocity, &out);
    out += ',';
    AppendText(f.shot.angle, &out);
    for (int value : {step, row.x, row.y, row.centre_x, row.centre_y}) {
      out += ',';
      AppendNumber(value, &out);
    }
    out += ',';
    switch (f.shot.ending) {
      case shot::Ending::kInFlight: out += "in flight"; break;
      case shot::Ending::kLanding: out += "landing"; break;
      case shot::Ending::kRightEdge: out += "right edge"; break;
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace loftan::headless
