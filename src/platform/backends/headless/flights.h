// The table of every flight (--flights FILE.csv): one row per circle the program drew, found
// from the platform events the runner sees anyway (keys read, circles, the status line's text,
// tones, waits for a key), so the program itself knows nothing of it.
#pragma once

#include <string>
#include <vector>

#include "platform/backend.h"

namespace loftan::headless {

class FlightTable {
 public:
  // Every platform event, in order.
  void Observe(const backend::TraceEvent& event);
  // The program asks for a key: a flight never does, so the one drawn since is over.
  void NoteKeyWait();
  // The whole table with its header row; a flight not over yet ends "in flight".
  std::string Csv() const;

 private:
  enum class Ending { kInFlight, kLanding, kRightEdge };
  struct Flight {
    std::string velocity;  // as the status line shows it: the number the program converted
    std::string angle;     // the text the program converted, as typed
    std::size_t first_row = 0;
    bool landing_tone = false;
    Ending ending = Ending::kInFlight;
  };
  struct Row {
    int step = 0;
    int x = 0;  // the program's units, from the centre
    int y = 0;
    int centre_x = 0;
    int centre_y = 0;
  };

  std::vector<Flight> flights_;
  std::vector<Row> rows_;
  bool flying_ = false;
  std::string status_velocity_;
  std::string entry_;       // the keys read since the last Enter, as the entry keeps them
  std::string last_entry_;  // the text of the last entry ended by Enter
};

}  // namespace loftan::headless
