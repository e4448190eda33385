// Everything a backend provides. Exactly one backend is linked into each executable:
// platform/sdl (the real window) or platform/headless (scripted keys, virtual clock, trace).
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

// A platform event, for backends that record a trace; coordinates as the program passed them.
enum class TraceKind {
  kGraph,    // text: "open", "failed" or "close"
  kLine,     // a..f: x1 y1 x2 y2 colour width
  kRect,     // a..f: x1 y1 x2 y2 colour width
  kBar,      // a..e: x1 y1 x2 y2 colour (0 for the empty fill)
  kCircle,   // a..d: x y r colour
  kText,     // a b: x y; c: colour; vertical: direction; text: the bytes
  kSound,    // a: hz
  kNoSound,  //
  kDelay,    // a: ms
  kKey,      // a: the code ReadKey returns
  kConsole,  // text: the line without its line end
  kExit,     // a: the status the program asked for
};
struct TraceEvent {
  TraceKind kind;
  int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  bool vertical = false;
  std::string_view text = {};
};
void Trace(const TraceEvent& event);

// Called once just before the process exits with status. A backend may end the process here
// itself with a status of its own (the headless runner does when an output failed).
void Finish(int status);

}  // namespace loftan::backend
