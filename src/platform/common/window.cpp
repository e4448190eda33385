// The window backends' shared behaviour: the close, the present pacing, key delivery.
#include "platform/common/window.h"

#include "platform/console/crt.h"
#include "platform/console/runtime.h"
#include "platform/kernel/graph.h"

namespace loftan::window {

void CloseRequested() {
  // CloseGraph on a surface that is not open would print an error and halt there.
  if (graph::IsOpen()) CloseGraph();
  Halt(kCloseStatus);
}

void PresentPacer::SetRefreshRate(int reported_hz) {
  const int hz = reported_hz > 1 ? reported_hz : kDefaultRefreshHz;
  // Converted to clock ticks before dividing: one whole second divided by 60 would truncate to
  // zero.
  frame_interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
}

bool PictureChanged() { return !graph::PeekChanged(graph::ChangeConsumer::kDisplay).Empty(); }

keys::KeyAction DeliverKey(const keys::KeyResult& result) {
  // Three arguments select the header's template, so this does not call itself.
  return DeliverKey(
      result, [](std::uint8_t code) { crt::PushKey(code); }, [] { crt::NoteBreak(); });
}

}  // namespace loftan::window
