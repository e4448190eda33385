// The window and its presents. SDL's software renderer writes straight into the window's
// framebuffer: converting the indexed picture into a locked streaming texture costs well under
// a millisecond a frame, where the accelerated path costs several and starts a pool of threads.
#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/graph.h"
#include "platform/sdl/quiet.h"

namespace loftan::sdl {
namespace {

// A display that reports no refresh rate is taken to refresh at this rate.
constexpr int kDefaultRefreshHz = 60;
constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr int kPaletteEntries = 256;
// Video drivers that SDL falls back to when there is no display; they show nothing.
constexpr std::array<const char*, 2> kHeadlessDrivers = {"offscreen", "dummy"};

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool full_screen = true;
  bool redraw = true;  // the window must be drawn again even if the picture did not change
  std::uint32_t presented_generation = 0;
  Clock::time_point last_present{};
  Clock::duration frame_interval{};
  std::array<std::uint32_t, kPaletteEntries> argb{};  // palette index -> texture pixel
};
WindowState state;

bool HeadlessDriver(const char* name) {
  if (name == nullptr) return true;
  return std::any_of(kHeadlessDrivers.begin(), kHeadlessDrivers.end(),
                     [name](const char* headless) { return std::strcmp(name, headless) == 0; });
}

// The windowed size: the largest integer multiple of the picture that fits the usable desktop.
SDL_Point WindowedSize(int display) {
  SDL_Rect usable{0, 0, graph::kWidth, graph::kHeight};
  SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable);
  const int scale = std::max(1, std::min(usable.w / graph::kWidth, usable.h / graph::kHeight));
  return {graph::kWidth * scale, graph::kHeight * scale};
}

// The whole display the window is on. The full-screen window is also given this size and place
// itself, so it covers the display even where no window manager acts on the full-screen request.
SDL_Rect DisplayBounds(int display) {
  SDL_Rect bounds{0, 0, graph::kWidth, graph::kHeight};
  SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
  return bounds;
}

void ReadRefreshRate() {
  SDL_DisplayMode mode{};
  int hz = kDefaultRefreshHz;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(state.window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  state.frame_interval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
}

bool PresentDue() {
  return state.window != nullptr &&
         (state.redraw || graph::Generation() != state.presented_generation);
}

void Present() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(state.texture, nullptr, &pixels, &pitch) == 0) {
    const std::uint8_t* source = graph::Pixels();
    auto* row = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < graph::kHeight; ++y, row += pitch, source += graph::kWidth) {
      auto* out = reinterpret_cast<std::uint32_t*>(row);
      for (int x = 0; x < graph::kWidth; ++x) out[x] = state.argb[source[x]];
    }
    SDL_UnlockTexture(state.texture);
  }
  SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(state.renderer);  // the borders
  SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
  SDL_RenderPresent(state.renderer);
  state.presented_generation = graph::Generation();
  state.redraw = false;
  state.last_present = Clock::now();
}

void ShowPointer() { SDL_ShowCursor(state.full_screen ? SDL_DISABLE : SDL_ENABLE); }

}  // namespace

void PrepareSdl() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // Leaving full screen when the window loses focus would surprise; the program keeps running.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
}

bool OpenWindow() {
  if (state.window != nullptr) return true;
  PrepareSdl();
  {
    // Probing video drivers prints (the Wayland library's XDG_RUNTIME_DIR line, for one).
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  if (HeadlessDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  const SDL_Rect display = DisplayBounds(0);
  state.window = SDL_CreateWindow(kWindowTitle, display.x, display.y, display.w, display.h,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
  if (state.window != nullptr) {
    state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (state.renderer != nullptr) {
    SDL_RenderSetLogicalSize(state.renderer, graph::kWidth, graph::kHeight);
    state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, graph::kWidth, graph::kHeight);
  }
  if (state.texture == nullptr) {
    CloseWindow();
    return false;
  }
  for (int i = 0; i < kPaletteEntries; ++i) state.argb[i] = kOpaque | graph::PaletteRgb(i);
  state.full_screen = true;
  ShowPointer();
  ReadRefreshRate();
  SDL_StartTextInput();
  // Black at once, so the window never shows whatever was under it.
  Present();
  return true;
}

void CloseWindow() {
  if (state.texture != nullptr) SDL_DestroyTexture(state.texture);
  if (state.renderer != nullptr) SDL_DestroyRenderer(state.renderer);
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  const bool was_open = state.window != nullptr;
  state = WindowState{};
  if (was_open || SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowOpen() { return state.window != nullptr; }

void PresentIfDue() {
  if (!PresentDue()) return;
  if (Clock::now() < state.last_present + state.frame_interval) return;
  Present();
}

Clock::time_point NextPresentTime() {
  if (!PresentDue()) return Clock::time_point::max();
  return state.last_present + state.frame_interval;
}

void NeedsRedraw() { state.redraw = true; }

void ToggleFullScreen() {
  if (state.window == nullptr) return;
  if (state.full_screen) {
    SDL_SetWindowFullscreen(state.window, 0);
    const SDL_Point size = WindowedSize(SDL_GetWindowDisplayIndex(state.window));
    SDL_SetWindowSize(state.window, size.x, size.y);
    SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  } else {
    const SDL_Rect display = DisplayBounds(SDL_GetWindowDisplayIndex(state.window));
    SDL_SetWindowPosition(state.window, display.x, display.y);
    SDL_SetWindowSize(state.window, display.w, display.h);
    SDL_SetWindowFullscreen(state.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  state.full_screen = !state.full_screen;
  ShowPointer();
  ReadRefreshRate();
  NeedsRedraw();
}

}  // namespace loftan::sdl
