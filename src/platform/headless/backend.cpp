// Placeholder until the headless runner lands.
#include "platform/backend.h"
#include <cstdlib>
namespace loftan::backend {
bool OpenGraphics() { return true; }
void CloseGraphics() {}
void PollInput() {}
void WaitInput() { std::exit(0); }
void Delay(std::uint16_t) {}
void ToneOn(std::uint32_t) {}
void ToneOff() {}
void Trace(const TraceEvent&) {}
void Finish(int) {}
}  // namespace loftan::backend
