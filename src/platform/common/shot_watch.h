// What each flight did, found from the platform events every backend sees (keys read, the
// status line's text, the circles, the landing tone, the next wait for a key), so the program
// knows nothing of it: how many circles, where the ball ended, its peak, and the textbook's figures for the
// same shot. The runner's --flights table and the page's shot announcements both take their
// numbers from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace loftan::shot {

enum class Ending { kInFlight, kLanding, kRightEdge };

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
  bool landing_tone = false;
  Ending ending = Ending::kInFlight;
};

// A landing lies between the last circle's x and this much further: the step the ball left
// the plot area at was not drawn.
inline constexpr int kStepX = 3;

Textbook TextbookFigures(std::string_view velocity, std::string_view angle);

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

 private:
  Flight flight_;
  std::size_t flights_ = 0;
  bool flying_ = false;
  std::string status_velocity_;
  std::string entry_;       // the keys read since the last Enter, as the entry keeps them
  std::string last_entry_;  // the text of the last entry ended by Enter
};

}  // namespace loftan::shot
