// The table of every flight (--flights FILE.csv): one row per circle the program drew, found
// from the platform events the runner sees anyway by the shared shot watch (shot_watch.h), so
// the program itself knows nothing of it.
#pragma once

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/shot_watch.h"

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
  struct Flight {
    shot::Flight shot;  // its texts from the start, its ending once it is over
    std::size_t first_row = 0;
  };

  shot::ShotWatch watch_;
  std::vector<Flight> flights_;
  std::vector<shot::Step> rows_;
};

}  // namespace loftan::headless
