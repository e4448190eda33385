// The GIF file writer behind the recorder (gif.h): a screen, a loop setting, then frames of a
// rectangle each with its delay. One implementation per system (giflib, or the Windows Imaging
// Component), so the recorder's choice of frames is the same everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/changed_rect.h"

namespace loftan::headless {

// False in a build that cannot write GIFs (-DLOFTAN_GIF=OFF on a system without giflib).
bool GifEncoderAvailable();

class GifEncoder {
 public:
  // A graph::kWidth x graph::kHeight screen with the program's 16-colour palette; loop: the
  // NETSCAPE2.0 "repeat for ever" extension, otherwise played once.
  explicit GifEncoder(bool loop);
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // One frame: picture's pixels (the whole screen's palette indices) inside rect, left in
  // place afterwards, shown for delay_cs (at most 65535). Nothing once a step has failed.
  void PutFrame(const std::uint8_t* picture, const graph::Rect& rect, std::uint64_t delay_cs);
  // Ends the file: its bytes, or false with the reason of the first failure.
  bool Finish(std::vector<std::uint8_t>* gif, std::string* error);
  bool Failed() const { return !error_.empty(); }

 private:
  struct State;
  State* state_;
  std::string error_;
};

}  // namespace loftan::headless
