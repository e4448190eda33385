// The web backend: the picture in the page's canvas, key-downs from the page through the shared
// key table, delays and key waits as Asyncify sleeps (never a poll), the shared tone generator
// pulled by the page's audio output, and the shared GIF recorder on the page's clock.
#include "platform/backend.h"

#include <emscripten/em_macros.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/pixel_index.h"
#include "base/translation.h"
#include "platform/backends/web/keyboard.h"
#include "platform/backends/web/page_calls.h"
#include "platform/common/gif_recorder.h"
#include "platform/common/pacing.h"
#include "platform/common/shot_watch.h"
#include "platform/common/tone.h"
#include "platform/console/crt.h"
#include "platform/console/runtime.h"
#include "platform/kernel/changed_rect.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"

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

// The animation "Save animation" takes: what the canvas showed since its first picture or the
// last save, on the page's clock. It is bounded (the page's animationCap, in bytes): once it
// holds half the bound, a second recording starts with the next shot, and once it holds the
// whole bound, that one replaces it, so the oldest shots are dropped a few at a time.
struct Animation {
  std::unique_ptr<gif::GifRecorder> recorder;  // none before the first picture and after the end
  std::unique_ptr<gif::GifRecorder> next;      // from a later shot on, to replace it
  gif::WrittenRects written;
  double start_ms = 0;
  double next_start_ms = 0;
  int next_first_shot = 0;
};

Screen screen;
Input input;
shot::ShotWatch shots;
Speaker speaker;
Animation animation;
// The end of the last delay, from which the next one counts when it follows closely (none yet:
// far in the past).
double last_deadline = -1.0e300;

std::uint64_t WholeMs(double ms) { return ms > 0 ? static_cast<std::uint64_t>(ms) : 0; }

void StartAnimation(double now_ms) {
  animation.next = nullptr;
  animation.recorder = nullptr;  // one recorder's pictures in memory at a time
  animation.recorder =
      std::make_unique<gif::GifRecorder>(WholeMs(now_ms), graph::Pixels(), /*loop=*/true);
  animation.written.Restart();
  animation.start_ms = now_ms;
}

// Hands the page the animation up to end_ms; no more pictures go into it.
void EndAnimation(double end_ms) {
  std::vector<std::uint8_t> unused;  // the page keeps the bytes (gif_encoder_web.cpp)
  std::string error;
  if (animation.recorder->Finish(WholeMs(end_ms), &unused, &error)) {
    loftan_web_animation(animation.start_ms, end_ms, nullptr);
  } else {
    loftan_web_animation(animation.start_ms, end_ms, error.c_str());
  }
  animation.recorder = nullptr;
}

// The canvas shows what the program drew: the recorder's picture at now_ms. The first picture
// starts the animation, as the canvas shows nothing of the program before it.
void RecordPicture(double now_ms) {
  if (!animation.recorder) {
    StartAnimation(now_ms);
    return;
  }
  animation.written.Note();
  for (gif::GifRecorder* recorder : {animation.recorder.get(), animation.next.get()}) {
    if (recorder) recorder->Observe(WholeMs(now_ms), graph::Pixels(), animation.written.Pieces());
  }
  animation.written.Clear();
}

// Between two shots (shots_ended of them so far): keeps the animation within its bound.
void BoundAnimation(int shots_ended) {
  if (!animation.recorder) return;
  const double bytes = loftan_web_gif_bytes_oldest();  // the recorder's, the older file
  const double cap = loftan_web_animation_cap();
  if (animation.next && bytes > cap) {
    animation.recorder = std::move(animation.next);
    animation.start_ms = animation.next_start_ms;
    loftan_web_animation_from(animation.next_first_shot);
  } else if (!animation.next && bytes > cap / 2) {
    const double now_ms = loftan_web_now();
    animation.next =
        std::make_unique<gif::GifRecorder>(WholeMs(now_ms), graph::Pixels(), /*loop=*/true);
    animation.next_start_ms = now_ms;
    animation.next_first_shot = shots_ended + 1;
  }
}

// A flight is over: the page announces what it did and shows the textbook's figures, as the
// shot watch sums them up for every backend.
void TellShot() {
  const shot::Flight& f = shots.Current();
  const shot::Summary s = shots.Summarized();
  const std::string ending(shot::EndingName(s.ending));
  // Each figure the summary does not know goes as NaN, which the page shows as none.
  const auto known = [](bool is, double value) { return is ? value : std::nan(""); };
  loftan_web_shot(static_cast<int>(shots.Flights()), f.velocity.c_str(), f.angle.c_str(),
                  ending.c_str(), s.circles, known(s.lands_known, s.lands_from),
                  known(s.lands_known, s.lands_to), s.peak_y,
                  known(s.chart_lands_known, s.chart_lands_m),
                  known(s.chart_peak_known, s.chart_peak_m),
                  known(s.textbook_known, s.textbook_range_cm),
                  known(s.textbook_known, s.textbook_peak_cm),
                  known(s.textbook_known, s.textbook_time_cs));
  BoundAnimation(static_cast<int>(shots.Flights()));
}

// Copies what the kernel changed since the last present into the canvas's pixels and shows it.
void Present() {
  if (!screen.open) return;
  RecordPicture(loftan_web_now());
  const graph::Rect changed = graph::TakeChanged(graph::ChangeConsumer::kDisplay);
  if (changed.Empty()) return;
  const std::uint8_t* pixels = graph::Pixels();
  for (int y = changed.y0; y < changed.y1; ++y) {
    const std::size_t end = PixelIndex(changed.x1, y, graph::kWidth);
    for (std::size_t i = PixelIndex(changed.x0, y, graph::kWidth); i < end; ++i) {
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
                      graph::kHeight) == 0) {
    return false;
  }
  screen.open = true;
  return true;
}

void CloseGraphics() {
  // The canvas shows the last picture before it goes black: keys typed ahead may have kept it
  // from being presented, and the page keeps it in view after the end.
  Present();
  screen.open = false;
  loftan_web_close();
}

void PollInput() {
  if (web::shots.NoteKeyWait()) web::TellShot();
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

// Only drawn text reaches the page, which shows its English beside the picture; every drawing
// is noted for the recorder, and the shot watch sees every event.
void Record(const TraceEvent& event) {
  if (web::animation.recorder) web::animation.written.Note();
  web::shots.Observe(event);
  if (event.kind == TraceKind::kText && screen.open) {
    loftan_web_text(event.text.data(), static_cast<int>(event.text.size()));
  } else if (event.kind == TraceKind::kKey) {
    loftan_web_key_read(event.a);
  }
}

void BeforeConsoleLine(std::string_view) {}

void Finish(int status) {
  // What was drawn last stays in view after the end: a key waiting (and Ctrl-Break) may have
  // kept the last picture from being presented yet.
  Present();
  if (speaker.tone) speaker.tone->SetDivisor(0);
  // Nothing of the module runs after the end: the run's animation is ended now, and so is the
  // still last picture that a save after the first one gives.
  if (web::animation.recorder) {
    const double end_ms = loftan_web_now();
    web::EndAnimation(end_ms);
    web::StartAnimation(end_ms);
    web::EndAnimation(end_ms);
  }
  // The diagnosis in every language, so the end line follows the page's language menu after
  // the end too.
  for (int i = 0; i < LanguageCount(); ++i) {
    const std::string_view code = LanguageCode(LanguageAt(i));
    const std::string_view text = DiagnosisIn(LanguageAt(i));
    loftan_web_diagnosis_in(code.data(), static_cast<int>(code.size()), text.data(),
                            static_cast<int>(text.size()));
  }
  const std::string_view diagnosis = LastStopCause().diagnosis;
  loftan_web_finish(status & 0xFF, diagnosis.data(), static_cast<int>(diagnosis.size()));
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

EMSCRIPTEN_KEEPALIVE void loftan_web_type(int byte) {
  using loftan::web::input;
  loftan::crt::PushKey(static_cast<std::uint8_t>(byte & 0xFF));
  ++input.keys_given;
  input.asked_since_key = false;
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

EMSCRIPTEN_KEEPALIVE void loftan_web_save_animation() {
  using loftan::web::animation;
  if (!animation.recorder) return;  // no picture yet: nothing to save
  const double now_ms = loftan_web_now();
  loftan::web::EndAnimation(now_ms);
  loftan::web::StartAnimation(now_ms);
}

}  // extern "C"
