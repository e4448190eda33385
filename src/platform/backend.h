// Everything a backend provides. Exactly one backend is linked into each executable:
// backends/sdl (the real window), backends/win32 (the real window on Windows), backends/web (the
// browser page) or backends/headless (scripted keys, virtual clock, trace).
// Only the platform layer (graph, crt, runtime) calls these.
#pragma once

#include <cstdint>
#include <string_view>

namespace loftan::backend {

// Opens the picture; false when there is no display (graphics then count as not opened).
bool OpenGraphics();
void CloseGraphics();

// Moves keys (crt::PushKey) and Ctrl-Breaks (crt::NoteBreak) that have arrived into the console
// module; a backend with a window also presents a changed picture here. Called by every
// KeyPressed and ReadKey.
void PollInput();
// ReadKey found nothing: block until input may have arrived.
void WaitInput();
// Lets ms milliseconds pass (real or virtual).
void Delay(std::uint16_t ms);

// The speaker: a square wave of crt::kTimerHz / divisor Hz, and silence.
void ToneOn(std::uint32_t divisor);
void ToneOff();

// A platform event, as the program caused it (coordinates as the program passed them). The
// fields hold the values in the order the trace writes them; events are made with the named
// constructors below.
enum class TraceKind {
  kGraph,    // "open", "failed" or "close"
  kLine,     // x1 y1 x2 y2 colour width
  kRect,     // x1 y1 x2 y2 colour width
  kBar,      // x1 y1 x2 y2 colour (0 for the empty fill)
  kCircle,   // x y r colour
  kText,     // x y colour, the direction, the bytes
  kSound,    // hz
  kNoSound,  //
  kDelay,    // ms
  kKey,      // the code ReadKey returns
  kConsole,  // the line without its line end
  kExit,     // the status the program asked for
};
struct TraceEvent {
  TraceKind kind;
  int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  bool vertical = false;
  std::string_view text = {};

  static constexpr TraceEvent Graph(std::string_view what) {
    return {.kind = TraceKind::kGraph, .text = what};
  }
  static constexpr TraceEvent Line(int x1, int y1, int x2, int y2, int colour, int width) {
    return {.kind = TraceKind::kLine, .a = x1, .b = y1, .c = x2, .d = y2, .e = colour, .f = width};
  }
  static constexpr TraceEvent Rect(int x1, int y1, int x2, int y2, int colour, int width) {
    return {.kind = TraceKind::kRect, .a = x1, .b = y1, .c = x2, .d = y2, .e = colour, .f = width};
  }
  static constexpr TraceEvent Bar(int x1, int y1, int x2, int y2, int colour) {
    return {.kind = TraceKind::kBar, .a = x1, .b = y1, .c = x2, .d = y2, .e = colour};
  }
  static constexpr TraceEvent Circle(int x, int y, int radius, int colour) {
    return {.kind = TraceKind::kCircle, .a = x, .b = y, .c = radius, .d = colour};
  }
  static constexpr TraceEvent Text(int x, int y, int colour, bool vertical, std::string_view text) {
    return {.kind = TraceKind::kText, .a = x, .b = y, .c = colour, .vertical = vertical,
            .text = text};
  }
  static constexpr TraceEvent Sound(int hz) { return {.kind = TraceKind::kSound, .a = hz}; }
  static constexpr TraceEvent NoSound() { return {.kind = TraceKind::kNoSound}; }
  static constexpr TraceEvent Delay(int ms) { return {.kind = TraceKind::kDelay, .a = ms}; }
  static constexpr TraceEvent Key(int code) { return {.kind = TraceKind::kKey, .a = code}; }
  static constexpr TraceEvent Console(std::string_view line) {
    return {.kind = TraceKind::kConsole, .text = line};
  }
  static constexpr TraceEvent Exit(int status) { return {.kind = TraceKind::kExit, .a = status}; }
};
// Every platform event, before it takes effect, for a backend that records the run (the
// headless runner: its trace, its snaps counted in keys read, its GIF frames). The window
// backends record nothing.
void Record(const TraceEvent& event);

// A console line is about to go to the standard error. The Windows window shows it in a message
// box when there is no console to see it; the SDL backend first lets its audio device finish
// opening, since the open quiets the standard error.
void BeforeConsoleLine(std::string_view line);

// Called once just before the process exits with status. A backend may end the process here
// itself with a status of its own (the headless runner does when an output failed).
void Finish(int status);

}  // namespace loftan::backend
