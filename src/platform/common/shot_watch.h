// What each flight did, found from the platform events every backend sees (keys read, the
// status line's text, the circles, the landing tone, the next wait for a key), so the program
// knows nothing of it: how many circles, where the ball ended, its peak, and the textbook's figures for the
// same shot. The runner's --flights table and the page's shot announcements both take their
// numbers from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace loftan::shot {

// kTop: it left the plot area still rising; kLanding: at the ground (or where its arithmetic
// had no result).
enum class Ending { kInFlight, kLanding, kRightEdge, kTop };

// One circle: the program's units (from the centre) and the centre on the screen.
struct Step {
  int x = 0;
  int y = 0;
  int centre_x = 0;
  int centre_y = 0;
};

// Range, peak height and time of flight without air for the shot's velocity and angle.
struct Textbook {
  bool known = false;  // false when the texts are not numbers this reads
  double range_m = 0;
  double peak_m = 0;
  double time_s = 0;
};

struct Flight {
  std::string velocity;  // as the status line shows it: the number the program converted
  std::string angle;     // the text the program converted, as typed
  int circles = 0;
  Step last;              // the last circle drawn
  int peak = 0;           // the highest y of its circles, in the program's units
  Step peak_step;         // the circle at the peak (the first of equals)
  bool rising = false;    // its last circle stood higher than the one before
  bool landing_tone = false;
  Ending ending = Ending::kInFlight;
};

// A landing lies between the last circle's x and this much further: the step the ball left
// the plot area at was not drawn.
inline constexpr int kStepX = 3;

Textbook TextbookFigures(std::string_view velocity, std::string_view angle);

// The chart's scale labels as a reader uses them: each number at its text's centre along its
// axis (screen pixels), in the order of those centres.
struct Labels {
  struct Mark {
    int centre = 0;
    int value = 0;
  };
  std::vector<Mark> across;  // under the horizontal axis, by x
  std::vector<Mark> up;      // beside the vertical axis, by y
};

// What a reader takes a screen position for: straight between the two nearest label centres,
// and beyond the outer ones along the outer pair. NaN with fewer than two labels.
double ReadOff(const std::vector<Labels::Mark>& marks, int at);

// One flight in the figures a teacher compares, each a whole number: the CSV's summary row, the
// page's result line and announcement and its worksheet all show these.
struct Summary {
  int circles = 0;
  Ending ending = Ending::kInFlight;
  // Landing (or leaving at the top) between lands_from and lands_to in the program's units;
  // none for a flight off to the right or not over.
  bool lands_known = false;
  int lands_from = 0;
  int lands_to = 0;
  int peak_y = 0;
  // The chart labels' reading of the landing and the peak, in whole metres, when known.
  bool chart_lands_known = false;
  double chart_lands_m = 0;
  bool chart_peak_known = false;
  double chart_peak_m = 0;
  // The textbook's figures rounded to centimetres and hundredths of a second (whole numbers,
  // doubles so a huge shot's figures stay exact without an integer's limits).
  bool textbook_known = false;
  double textbook_range_cm = 0;
  double textbook_peak_cm = 0;
  double textbook_time_cs = 0;
};

Summary Summarize(const Flight& flight, const Labels& labels);
// The ending as the CSV and the page name it.
std::string_view EndingName(Ending ending);

class ShotWatch {
 public:
  // Every platform event, in order. True when it was a circle of a flight (Current() then
  // holds it as its last step).
  bool Observe(const backend::TraceEvent& event);
  // The program asks for a key: a flight never does, so the one drawn since is over. True when
  // a flight ended here (Current() holds it, with its ending).
  bool NoteKeyWait();
  bool Flying() const { return flying_; }
  // The flight being drawn, or the last one that ended.
  const Flight& Current() const { return flight_; }
  std::size_t Flights() const { return flights_; }
  // The chart's labels, from the first chart drawn with its status line (they never change).
  const Labels& ChartLabels() const { return labels_; }
  Summary Summarized() const { return Summarize(flight_, labels_); }

 private:
  Flight flight_;
  std::size_t flights_ = 0;
  bool flying_ = false;
  std::string status_velocity_;
  std::string entry_;       // the keys read since the last Enter, as the entry keeps them
  std::string last_entry_;  // the text of the last entry ended by Enter
  Labels labels_;
  bool reading_labels_ = false;  // between a first status line and the next event not a text
  bool labels_read_ = false;
};

}  // namespace loftan::shot
