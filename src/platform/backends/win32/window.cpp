// The window and its presents through StretchDIBits. Only the picture rows that changed since
// the last present (the kernel's changed-rectangle record) are sent. Each present is a band of
// its own DIB: with a top-down DIB, a band chosen through StretchDIBits' source rectangle takes
// its rows from the wrong place (seen under Wine). The band's rows are repeated here as the
// shared picture fit maps them, so StretchDIBits only widens rows: a screen row then shows the
// same picture row whichever band it was presented in, at any scale.
#include "platform/backends/win32/window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/keys.h"
#include "platform/common/picture_fit.h"
#include "platform/common/window.h"
#include "platform/console/crt.h"
#include "platform/kernel/changed_rect.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "platform/backends/win32/keyboard.h"

namespace loftan::win32 {
namespace {

constexpr const wchar_t* kClassName = L"Loftan";
constexpr int kPaletteEntries = 256;
constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;
// lParam of a key message: bit 24 the extended-key flag, bit 29 Alt held, bit 30 a repeat.
constexpr LPARAM kExtendedBit = LPARAM{1} << 24;
constexpr LPARAM kAltBit = LPARAM{1} << 29;
constexpr LPARAM kRepeatBit = LPARAM{1} << 30;

struct PictureInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[kPaletteEntries];
};

struct WindowState {
  HWND window = nullptr;
  bool class_registered = false;
  bool full_screen = true;
  bool redraw = true;  // the whole client area must be drawn again
  bool close_requested = false;
  window::PresentPacer pacer;
  int client_width = -1;
  int client_height = -1;
  fit::PictureRect shown;
  PictureInfo info{};
  std::vector<std::uint8_t> band;  // picture rows repeated as the screen shows them
  TypedText typed;
};
WindowState state;

void Layout(int width, int height) {
  state.client_width = width;
  state.client_height = height;
  state.shown = fit::FitPicture(width, height);
  state.band.resize(static_cast<std::size_t>(std::max(state.shown.h, 0)) * graph::kWidth);
}

// Screen rows that show picture rows first..last: the band is built and widened in one call.
void DrawRows(HDC dc, int first, int last) {
  const fit::PictureRect& rect = state.shown;
  const int top = fit::FirstShownPixel(first, rect.h, graph::kHeight);
  const int bottom = fit::FirstShownPixel(last + 1, rect.h, graph::kHeight);  // exclusive
  if (bottom <= top || rect.w <= 0) return;
  const std::uint8_t* picture = graph::Pixels();
  for (int dy = top; dy < bottom; ++dy) {
    const int row = fit::PicturePixel(dy, rect.h, graph::kHeight);
    std::memcpy(&state.band[static_cast<std::size_t>(dy - top) * graph::kWidth],
                picture + static_cast<std::size_t>(row) * graph::kWidth, graph::kWidth);
  }
  state.info.header.biHeight = -(bottom - top);  // negative: rows from the top down
  StretchDIBits(dc, rect.x, rect.y + top, rect.w, bottom - top, 0, 0, graph::kWidth, bottom - top,
                state.band.data(), reinterpret_cast<const BITMAPINFO*>(&state.info), DIB_RGB_COLORS,
                SRCCOPY);
}

void FillBorders(HDC dc) {
  const fit::Borders borders =
      fit::BordersAround(state.shown, state.client_width, state.client_height);
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (int i = 0; i < borders.count; ++i) {
    const fit::PictureRect& r = borders.rects[i];
    const RECT border{r.x, r.y, r.x + r.w, r.y + r.h};
    FillRect(dc, &border, black);
  }
}

void UpdateLayout() {
  RECT client{};
  GetClientRect(state.window, &client);
  if (client.right != state.client_width || client.bottom != state.client_height) {
    Layout(client.right, client.bottom);
    state.redraw = true;
  }
}

void Present(HDC dc) {
  state.pacer.Presented(Clock::now());
  UpdateLayout();
  const graph::Rect changed = graph::TakeChanged(graph::ChangeConsumer::kDisplay);
  SetStretchBltMode(dc, COLORONCOLOR);  // nearest pixel: sharp, never blended
  if (state.redraw) {
    FillBorders(dc);
    DrawRows(dc, 0, graph::kHeight - 1);
    state.redraw = false;
  } else if (!changed.Empty()) {
    DrawRows(dc, changed.y0, changed.y1 - 1);
  }
  GdiFlush();
}

void ReadRefreshRate() {
  int reported = 0;
  if (const HDC dc = GetDC(state.window)) {
    reported = GetDeviceCaps(dc, VREFRESH);
    ReleaseDC(state.window, dc);
  }
  state.pacer.SetRefreshRate(reported);
}

bool PresentDue() { return state.window != nullptr && (state.redraw || window::PictureChanged()); }

MONITORINFO MonitorOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                             : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (!GetMonitorInfoW(monitor, &info)) {
    info.rcMonitor = info.rcWork = {0, 0, graph::kWidth, graph::kHeight};
  }
  return info;
}

void CoverMonitor() {
  const RECT area = MonitorOf(state.window).rcMonitor;
  SetWindowLongPtrW(state.window, GWL_STYLE, kFullScreenStyle | WS_VISIBLE);
  SetWindowPos(state.window, HWND_TOP, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The windowed size: the largest integer multiple of the picture whose window fits the monitor's
// work area, centred in it.
void ShowWindowed() {
  const RECT work = MonitorOf(state.window).rcWork;
  const int work_width = work.right - work.left;
  const int work_height = work.bottom - work.top;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kWindowedStyle, FALSE, 0);
  const int frame_width = frame.right - frame.left;
  const int frame_height = frame.bottom - frame.top;
  const int scale = fit::WindowedScale(work_width - frame_width, work_height - frame_height);
  const int width = graph::kWidth * scale + frame_width;
  const int height = graph::kHeight * scale + frame_height;
  SetWindowLongPtrW(state.window, GWL_STYLE, kWindowedStyle | WS_VISIBLE);
  SetWindowPos(state.window, HWND_TOP, work.left + (work_width - width) / 2,
               work.top + (work_height - height) / 2, width, height,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// A key-down, before TranslateMessage: true when it gave codes or was the platform's, so it
// makes no typed text.
bool HandleKeyDown(const MSG& message) {
  const auto virtual_key = static_cast<unsigned>(message.wParam);
  if (virtual_key == VK_F4 && (message.lParam & kAltBit) != 0) {
    state.close_requested = true;
    return true;
  }
  const keys::KeyResult result = keys::KeyDown(
      KeyFromVirtualKey(virtual_key, (message.lParam & kExtendedBit) != 0), CurrentModifiers());
  const keys::KeyAction action = window::DeliverKey(result);
  if (action == keys::KeyAction::kToggleWindow && (message.lParam & kRepeatBit) == 0) {
    ToggleFullScreen();
  }
  return action != keys::KeyAction::kNone;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: state.close_requested = true; return 0;
    case WM_CHAR:
      state.typed.Add(static_cast<char16_t>(wparam), [](std::uint8_t code) { crt::PushKey(code); });
      return 0;
    // Keys with Alt, and F10, are the program's: no menu mode, no beep.
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR: return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_ERASEBKGND: return 1;  // the borders are painted with the picture
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      state.redraw = true;
      Present(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
      if (message == WM_DISPLAYCHANGE && state.full_screen) CoverMonitor();
      state.redraw = true;
      InvalidateRect(window, nullptr, FALSE);
      ReadRefreshRate();
      return 0;
    case WM_DPICHANGED:
      if (!state.full_screen) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        // No pointer over the full-screen picture, as on a PC of the time.
        SetCursor(state.full_screen ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

bool OpenWindow() {
  if (state.window != nullptr) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!state.class_registered) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The executable's icon (resource 1, drawn by loftan-icon) in the title bar and task bar.
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.lpszClassName = kClassName;
    if (RegisterClassExW(&window_class) == 0) return false;
    state.class_registered = true;
  }
  state.info.header.biSize = sizeof(BITMAPINFOHEADER);
  state.info.header.biWidth = graph::kWidth;
  state.info.header.biPlanes = 1;
  state.info.header.biBitCount = 8;
  state.info.header.biCompression = BI_RGB;
  state.info.header.biClrUsed = kPaletteEntries;
  for (int i = 0; i < kPaletteEntries; ++i) {
    const std::uint32_t rgb = palette::Rgb(i);
    state.info.colours[i] = {palette::Blue(rgb), palette::Green(rgb), palette::Red(rgb), 0};
  }
  const RECT area = MonitorOf(nullptr).rcMonitor;
  const std::wstring title(std::begin(window::kTitle), std::end(window::kTitle) - 1);
  state.window = CreateWindowExW(0, kClassName, title.c_str(), kFullScreenStyle, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                                 instance, nullptr);
  if (state.window == nullptr) return false;
  state.full_screen = true;
  state.redraw = true;
  state.close_requested = false;
  ReadRefreshRate();
  ShowWindow(state.window, SW_SHOW);
  SetForegroundWindow(state.window);
  // Black at once, so the window never shows whatever was under it.
  UpdateWindow(state.window);
  return true;
}

void CloseWindow() {
  if (state.window != nullptr) DestroyWindow(state.window);
  state.window = nullptr;
  state.client_width = state.client_height = -1;
  state.redraw = true;
}

HWND Window() { return state.window; }

bool PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
      if (HandleKeyDown(message)) continue;
      // Text comes only from plain key-downs; Alt combinations never type.
      if (message.message == WM_KEYDOWN) TranslateMessage(&message);
    }
    DispatchMessageW(&message);
  }
  return state.close_requested;
}

void PresentIfDue() {
  if (!PresentDue() || !state.pacer.Allows(Clock::now())) return;
  // Counted as a present even without a DC, so a failing GetDC cannot make the waits spin.
  state.pacer.Presented(Clock::now());
  if (const HDC dc = GetDC(state.window)) {
    Present(dc);
    ReleaseDC(state.window, dc);
  }
}

Clock::time_point NextPresentTime() { return state.pacer.DueTime(PresentDue()); }

void ToggleFullScreen() {
  if (state.window == nullptr) return;
  state.full_screen = !state.full_screen;
  if (state.full_screen) {
    CoverMonitor();
  } else {
    ShowWindowed();
  }
  state.redraw = true;
  InvalidateRect(state.window, nullptr, FALSE);
}

}  // namespace loftan::win32
