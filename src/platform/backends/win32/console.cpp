// Where a window program's console lines go, decided once at the first line.
#include "platform/backends/win32/console.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/common/window.h"

namespace loftan::win32 {
namespace {

constexpr UINT kCodePage437 = 437;  // the program's characters

enum class Route { kUndecided, kErrorStream, kMessageBox };
Route route = Route::kUndecided;

bool HasErrorStream() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A program started from a command prompt may write to that prompt's console.
bool UseParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  return std::freopen("CONOUT$", "w", stderr) != nullptr;
}

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(kCodePage437, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(kCodePage437, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      size);
  return wide;
}

}  // namespace

void ShowConsoleLine(std::string_view line, HWND owner) {
  if (route == Route::kUndecided) {
    route = HasErrorStream() || UseParentConsole() ? Route::kErrorStream : Route::kMessageBox;
  }
  if (route == Route::kErrorStream) return;
  const std::wstring title(std::begin(window::kTitle), std::end(window::kTitle) - 1);
  MessageBoxW(owner, Wide(line).c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace loftan::win32
