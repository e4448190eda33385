// The GIF file writer behind the recorder (gif_recorder.h): a screen, a loop setting, then frames
// of a rectangle each with its delay. One implementation per backend and system (giflib, the
// Windows Imaging Component, the page's script), so the recorder's frames are the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace loftan::gif {

// False in a build that cannot write GIFs (-DLOFTAN_GIF=OFF on a system without giflib), whose
// headless runner refuses every GIF output before the run.
bool GifEncoderAvailable();

// One frame's pixels (palette indices): width x height of them, rows stride bytes apart, placed
// at (x, y) of the file's screen.
struct GifFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
};

// Takes the file's bytes as the encoder makes them, so a long recording is not held in memory
// (the headless runner's output file). False when they could not be taken: the encoder then
// stops, and saying why is the sink's.
class GifSink {
 public:
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

 protected:
  ~GifSink() = default;
};

class GifEncoder {
 public:
  // A width x height screen with the program's 16-colour palette; loop: the NETSCAPE2.0
  // "repeat for ever" extension, otherwise played once. The bytes go to sink as they are made;
  // without one they are kept for Finish. (The page's writer keeps them in the page either way.)
  GifEncoder(bool loop, int width, int height, GifSink* sink = nullptr);
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // One frame, left in place afterwards, shown for delay_cs (at most 65535). Nothing once a
  // step has failed.
  void PutFrame(const GifFrame& frame, std::uint64_t delay_cs);
  // Ends the file: its bytes (none when they went to a sink), or false with the reason of the
  // first failure. The page's writer keeps the bytes in the page's script (its module has a
  // fixed memory) and gives none here.
  bool Finish(std::vector<std::uint8_t>* gif, std::string* error);
  bool Failed() const { return !error_.empty(); }

 private:
  struct State;
  State* state_;
  std::string error_;
};

}  // namespace loftan::gif
