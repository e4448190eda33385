// The window and its presents, straight into the window's framebuffer (SDL's own, XShm on X11):
// only the rectangle of the picture that the kernel marked changed since the last present is
// scaled into it and sent to the display, so nothing compares frames. SDL's renderer would scale
// and send the whole window every frame, which on a 1080p desktop costs several times the CPU of
// the flight itself.
#include "platform/backends/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "platform/common/picture_fit.h"
#include "platform/common/window.h"
#include "platform/backends/sdl/quiet.h"

namespace loftan::sdl {
namespace {

constexpr int kPaletteEntries = 256;
constexpr int kDirectBytesPerPixel = 4;
// Framebuffers of another depth get rows in this format, which SDL converts.
constexpr std::uint32_t kRowFormat = SDL_PIXELFORMAT_ARGB8888;
constexpr std::uint32_t kOpaque = 0xFF000000;
// Widest picture shown; wider windows (beyond any display made) get wider black borders.
constexpr int kMaxShownWidth = 16384;
constexpr graph::ChangeConsumer kConsumer = graph::ChangeConsumer::kDisplay;
// Video drivers that SDL falls back to when there is no display; they show nothing.
constexpr std::array<const char*, 2> kHeadlessDrivers = {"offscreen", "dummy"};

struct WindowState {
  SDL_Window* window = nullptr;
  bool full_screen = true;
  bool redraw = true;  // the whole window must be drawn again
  window::PresentPacer pacer;
  // The framebuffer the layout below was made for.
  int surface_width = -1;
  int surface_height = -1;
  std::uint32_t surface_format = SDL_PIXELFORMAT_UNKNOWN;
  fit::PictureRect shown_rect;
  std::array<std::uint32_t, kPaletteEntries> pixel{};  // palette index -> framebuffer pixel
  // Sized by the layout: the window's width is known only then (and the tables then stay out
  // of the executable's data).
  std::vector<int> column;                // shown column -> picture column
  std::vector<std::uint32_t> row_buffer;  // one shown row, for framebuffers of another depth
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
  const int scale = fit::WindowedScale(usable.w, usable.h);
  return {graph::kWidth * scale, graph::kHeight * scale};
}

// The whole display the window is on. The full-screen window is also given this size and place
// itself, so it covers the display even where no window manager acts on the full-screen request.
SDL_Rect DisplayBounds(int display) {
  SDL_Rect bounds{0, 0, graph::kWidth, graph::kHeight};
  SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
  return bounds;
}

// Where the picture goes in this framebuffer, and its palette in the framebuffer's format.
void Layout(const SDL_Surface& surface) {
  state.surface_width = surface.w;
  state.surface_height = surface.h;
  state.surface_format = surface.format->format;
  state.shown_rect = fit::FitPicture(surface.w, surface.h);
  fit::PictureRect& rect = state.shown_rect;
  if (rect.w > kMaxShownWidth) {
    rect.x += (rect.w - kMaxShownWidth) / 2;
    rect.w = kMaxShownWidth;
  }
  state.column.resize(static_cast<std::size_t>(rect.w));
  state.row_buffer.resize(static_cast<std::size_t>(rect.w));
  for (int dx = 0; dx < rect.w; ++dx) {
    state.column[static_cast<std::size_t>(dx)] = fit::PicturePixel(dx, rect.w, graph::kWidth);
  }
  const bool direct = surface.format->BytesPerPixel == kDirectBytesPerPixel;
  for (int i = 0; i < kPaletteEntries; ++i) {
    const std::uint32_t rgb = palette::Rgb(i);
    state.pixel[static_cast<std::size_t>(i)] =
        direct
            ? SDL_MapRGB(surface.format, palette::Red(rgb), palette::Green(rgb), palette::Blue(rgb))
            : kOpaque | rgb;
  }
}

// Scales the picture's rectangle into the framebuffer; returns the window rectangle written.
SDL_Rect DrawRect(SDL_Surface& surface, const graph::Rect& changed) {
  const fit::PictureRect& rect = state.shown_rect;
  const std::uint8_t* picture = graph::Pixels();
  const int top = fit::FirstShownPixel(changed.y0, rect.h, graph::kHeight);
  const int bottom = fit::FirstShownPixel(changed.y1, rect.h, graph::kHeight);  // exclusive
  const int left = fit::FirstShownPixel(changed.x0, rect.w, graph::kWidth);
  const int right = fit::FirstShownPixel(changed.x1, rect.w, graph::kWidth);  // exclusive
  const int width = right - left;
  const bool direct = surface.format->BytesPerPixel == kDirectBytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface.pixels);
  const int* column = state.column.data() + left;
  const auto row_bytes = static_cast<std::size_t>(width) * surface.format->BytesPerPixel;
  const auto out_row = [&](int dy) {
    return base + static_cast<std::size_t>(rect.y + dy) * static_cast<std::size_t>(surface.pitch) +
           static_cast<std::size_t>(rect.x + left) * surface.format->BytesPerPixel;
  };
  for (int dy = top; dy < bottom;) {
    // Window rows dy..next-1 all show picture row y: scaled once, then copied.
    const int y = fit::PicturePixel(dy, rect.h, graph::kHeight);
    const int next = std::min(bottom, fit::FirstShownPixel(y + 1, rect.h, graph::kHeight));
    const std::uint8_t* source = picture + static_cast<std::size_t>(y) * graph::kWidth;
    std::uint8_t* out = out_row(dy);
    std::uint32_t* row = direct ? reinterpret_cast<std::uint32_t*>(out) : state.row_buffer.data();
    for (int dx = 0; dx < width; ++dx) row[dx] = state.pixel[source[column[dx]]];
    if (!direct) {
      SDL_ConvertPixels(width, 1, kRowFormat, row, width * kDirectBytesPerPixel,
                        surface.format->format, out, surface.pitch);
    }
    for (int copy = dy + 1; copy < next; ++copy) std::memcpy(out_row(copy), out, row_bytes);
    dy = next;
  }
  return {rect.x + left, rect.y + top, width, bottom - top};
}

// The black bars around the picture (the picture itself is drawn over in full).
void FillBorders(SDL_Surface& surface) {
  const fit::Borders borders = fit::BordersAround(state.shown_rect, surface.w, surface.h);
  const Uint32 black = SDL_MapRGB(surface.format, 0, 0, 0);
  for (int i = 0; i < borders.count; ++i) {
    const fit::PictureRect& r = borders.rects[i];
    const SDL_Rect bar{r.x, r.y, r.w, r.h};
    SDL_FillRect(&surface, &bar, black);
  }
}

void ReadRefreshRate() {
  SDL_DisplayMode mode{};
  const bool known = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(state.window), &mode) == 0;
  state.pacer.SetRefreshRate(known ? mode.refresh_rate : 0);
}

bool PresentDue() { return state.window != nullptr && (state.redraw || window::PictureChanged()); }

void Present() {
  state.pacer.Presented(Clock::now());
  SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (surface == nullptr) {
    state.redraw = true;  // all of it, once there is a framebuffer again
    return;
  }
  if (surface->w != state.surface_width || surface->h != state.surface_height ||
      surface->format->format != state.surface_format) {
    Layout(*surface);
    state.redraw = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // Taken only once the framebuffer can be written, so a failed lock loses no change.
  graph::Rect changed = graph::TakeChanged(kConsumer);
  if (state.redraw) {
    changed = {0, 0, graph::kWidth, graph::kHeight};
    FillBorders(*surface);
  }
  const SDL_Rect written = changed.Empty() ? SDL_Rect{} : DrawRect(*surface, changed);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (state.redraw) {
    SDL_UpdateWindowSurface(state.window);
    state.redraw = false;
  } else if (written.w > 0 && written.h > 0) {
    SDL_UpdateWindowSurfaceRects(state.window, &written, 1);
  }
}

void ShowPointer() { SDL_ShowCursor(state.full_screen ? SDL_DISABLE : SDL_ENABLE); }

// The desktop icon at one size (SDL 2 gives the window system one picture, which it scales):
// palette indices, row by row, drawn at build time by the packaging's icon program.
constexpr int kIconSize = 64;
constexpr std::uint8_t kIcon[] = {
#include "window_icon.inc"
};
static_assert(sizeof kIcon == kIconSize * kIconSize);

void SetIcon(SDL_Window* window) {
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormat(0, kIconSize, kIconSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // no icon is no reason to fail
  for (int y = 0; y < kIconSize; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * icon->pitch);
    for (int x = 0; x < kIconSize; ++x) {
      row[x] = 0xFF000000u | graph::PaletteRgb(kIcon[y * kIconSize + x]);
    }
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

void PrepareSdl() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's framebuffer is the system's own (XShm on X11), not a renderer's texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  state.window = SDL_CreateWindow(window::kTitle, display.x, display.y, display.w, display.h,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
  if (state.window == nullptr) {
    CloseWindow();
    return false;
  }
  SetIcon(state.window);
  state.full_screen = true;
  ShowPointer();
  ReadRefreshRate();
  SDL_StartTextInput();
  // No present here: the program draws its first picture at once, and the first wait presents
  // all of it (redraw is set), with no frame interval to wait for.
  state.redraw = true;
  state.pacer.Restart();
  return true;
}

void CloseWindow() {
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  state.window = nullptr;
  state.redraw = true;
  state.surface_width = state.surface_height = -1;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowOpen() { return state.window != nullptr; }

void PresentIfDue() {
  if (PresentDue() && state.pacer.Allows(Clock::now())) Present();
}

Clock::time_point NextPresentTime() { return state.pacer.DueTime(PresentDue()); }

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
