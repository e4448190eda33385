// Rows of the flights table from the events of a run: the shot watch tells where each flight
// starts and how it ended; each of its circles is a row.
#include "platform/backends/headless/flights.h"

#include <cstdio>
#include <string_view>

namespace loftan::headless {
namespace {

// Every number a plain integer, which spreadsheets read alike whatever their decimal mark; the
// texts as the program took them stay quoted text. The shot's summary fills the last columns of
// its last row only.
constexpr std::string_view kHeader =
    "shot,velocity,angle,step,x,y,centre_x,centre_y,end,circles,lands_from,lands_to,peak_y,"
    "chart_lands_m,chart_peak_m,textbook_range_cm,textbook_peak_cm,textbook_time_cs\r\n";
constexpr int kSummaryColumns = 9;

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

// A whole number held in a double (the summary's), without exponent or a sign on zero.
void AppendWhole(double value, std::string* out) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
  *out += text;
}

void AppendSummary(const shot::Summary& s, std::string* out) {
  const auto cell = [out](bool known, double value) {
    *out += ',';
    if (known) AppendWhole(value, out);
  };
  cell(true, s.circles);
  cell(s.lands_known, s.lands_from);
  cell(s.lands_known, s.lands_to);
  cell(s.circles > 0, s.peak_y);
  cell(s.chart_lands_known, s.chart_lands_m);
  cell(s.chart_peak_known, s.chart_peak_m);
  cell(s.textbook_known, s.textbook_range_cm);
  cell(s.textbook_known, s.textbook_peak_cm);
  cell(s.textbook_known, s.textbook_time_cs);
}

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
    out += shot::EndingName(f.shot.ending);
    const bool last_row = i + 1 == rows_.size() || (flight + 1 < flights_.size() &&
                                                     flights_[flight + 1].first_row == i + 1);
    if (last_row) {
      // A flight still drawn when the run ended is summed up as far as it went.
      const bool unfinished = flight + 1 == flights_.size() && watch_.Flying();
      AppendSummary(shot::Summarize(unfinished ? watch_.Current() : f.shot, watch_.ChartLabels()),
                    &out);
    } else {
      out.append(kSummaryColumns, ',');
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace loftan::headless
