// The web backend: the picture in the page's canvas, key-downs from the page through the shared
// key table, delays and key waits as Asyncify sleeps (never a poll), and the shared tone
// generator pulled by the page's audio output.
#include "platform/backend.h"

#include <emscripten/em_macros.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/kernel/changed_rect.h"
#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "platform/common/pacing.h"
#include "platform/common/tone.h"
#include "platform/backends/web/keyboard.h"
#include "platform/backends/web/page_calls.h"

namespace loftan {
namespace web {
namespace {

constexpr int kPixels = graph::kWidth * graph::kHeight;
constexpr std::uint32_t kOpaque = 0xFF000000;  // canvas pixels are R, G, B, A bytes

struct Screen {
  bool open = false;
  std::array<std::uint32_t, kPixels> rgba{};
  std::array<std::uint32_t, palette::kColours> colours{};  // R, G, B, A bytes of each index
};

struct Input {
  std::array<char, 2 * kKeyNameBytes> names{};
  std::uint32_t keys_given = 0;
  bool asked_since_key = false;
};

struct Speaker {
  std::unique_ptr<tone::SquareTone> tone;  // made at the first tone, at the page's sample rate
  bool no_audio = false;
  std::array<std::int16_t, kMaxRenderSamples> samples{};
};

Screen screen;
Input input;
Speaker speaker;
// The end of the last delay, from which the next one counts when it follows closely (none yet:
// far in the past).
double last_deadline = -1.0e300;

// Copies what the kernel changed since the last present into the canvas's pixels and shows it.
void Present() {
  if (!screen.open) return;
  const graph::Rect changed = graph::TakeChanged(graph::ChangeConsumer::kDisplay);
  if (changed.Empty()) return;
  const std::uint8_t* pixels = graph::Pixels();
  for (int y = changed.y0; y < changed.y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * graph::kWidth;
    for (std::size_t i = row + changed.x0; i < row + changed.x1; ++i) {
      screen.rgba[i] = screen.colours[pixels[i] & palette::kIndexMask];
    }
  }
  loftan_web_present(changed.x0, changed.y0, changed.Width(), changed.Height());
}

}  // namespace
}  // namespace web

namespace backend {

using web::input;
using web::kOpaque;
using web::last_deadline;
using web::Present;
using web::screen;
using web::speaker;

bool OpenGraphics() {
  for (int i = 0; i < palette::kColours; ++i) {
    const std::uint32_t rgb = palette::Rgb(i);
    screen.colours[static_cast<std::size_t>(i)] =
        kOpaque | std::uint32_t{palette::Blue(rgb)} << 16 | std::uint32_t{palette::Green(rgb)} << 8 |
        palette::Red(rgb);
  }
  // The canvas starts black, as the picture does; the first present brings all of it.
  screen.rgba.fill(screen.colours[kBlack]);
  if (loftan_web_open(reinterpret_cast<std::uint8_t*>(screen.rgba.data()), graph::kWidth,
                      graph::kHeight, screen.colours.data()) == 0) {
    return false;
  }
  screen.open = true;
  return true;
}

void CloseGraphics() {
  screen.open = false;
  loftan_web_close();
}

void PollInput() {
  if (crt::KeyWaiting() || input.asked_since_key) return;
  input.asked_since_key = true;
  Present();
  loftan_web_asking(input.keys_given);
}

void WaitInput() {
  Present();
  loftan_web_wait(-1.0, 1);
}

void Delay(std::uint16_t ms) {
  const double start = loftan_web_now();
  const double deadline = pacing::DelayDeadline(last_deadline, start, static_cast<double>(ms));
  Present();
  for (double now = loftan_web_now(); now < deadline; now = loftan_web_now()) {
    loftan_web_wait(deadline - now, 0);
  }
  last_deadline = deadline;
  loftan_web_delayed(ms, start, loftan_web_now());
}

void ToneOn(std::uint32_t divisor) {
  if (!speaker.tone && !speaker.no_audio) {
    const int rate = loftan_web_audio_rate();
    if (rate > 0) {
      speaker.tone = std::make_unique<tone::SquareTone>(rate);
    } else {
      speaker.no_audio = true;
    }
  }
  if (speaker.tone) speaker.tone->SetDivisor(divisor);
  loftan_web_tone(divisor);
}

void ToneOff() {
  if (speaker.tone) speaker.tone->SetDivisor(0);
  loftan_web_tone(0);
}

// Only drawn text reaches the page, which shows its English beside the picture.
void Record(const TraceEvent& event) {
  if (event.kind == TraceKind::kText && screen.open) {
    loftan_web_text(event.text.data(), static_cast<int>(event.text.size()));
  }
}

void BeforeConsoleLine(std::string_view) {}

void Finish(int status) {
  // What was drawn last stays in view after the end: a key waiting (and Ctrl-Break) may have
  // kept the last picture from being presented yet.
  Present();
  if (speaker.tone) speaker.tone->SetDivisor(0);
  loftan_web_finish(status & 0xFF);
}

}  // namespace backend
}  // namespace loftan

// ---- called by the page

extern "C" {

EMSCRIPTEN_KEEPALIVE char* loftan_web_key_names() { return loftan::web::input.names.data(); }

EMSCRIPTEN_KEEPALIVE int loftan_web_key(int shift, int ctrl, int alt, int alt_gr) {
  using loftan::web::input;
  using loftan::web::kKeyNameBytes;
  const char* names = input.names.data();
  const std::string_view key(names, strnlen(names, kKeyNameBytes));
  const std::string_view code(names + kKeyNameBytes, strnlen(names + kKeyNameBytes, kKeyNameBytes));
  const loftan::keys::Modifiers mods{
      .shift = shift != 0, .ctrl = ctrl != 0, .alt = alt != 0, .alt_gr = alt_gr != 0};
  const loftan::web::KeyOutcome outcome = loftan::web::KeyDownFromDom(
      key, code, mods,
      [](std::uint8_t byte) {
        loftan::crt::PushKey(byte);
        ++input.keys_given;
        input.asked_since_key = false;
      },
      [] {
        loftan::crt::NoteBreak();
        input.asked_since_key = false;
      });
  return static_cast<int>(outcome);
}

EMSCRIPTEN_KEEPALIVE std::int16_t* loftan_web_samples() {
  return loftan::web::speaker.samples.data();
}

EMSCRIPTEN_KEEPALIVE int loftan_web_render(int count) {
  using loftan::web::speaker;
  if (count < 0) count = 0;
  if (count > loftan::web::kMaxRenderSamples) count = loftan::web::kMaxRenderSamples;
  if (!speaker.tone) {
    std::memset(speaker.samples.data(), 0, sizeof(std::int16_t) * static_cast<std::size_t>(count));
    return 0;
  }
  speaker.tone->Render(speaker.samples.data(), count);
  return speaker.tone->Silent() ? 0 : 1;
}

}  // extern "C"
