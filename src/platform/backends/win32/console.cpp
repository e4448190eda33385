// Where a window program's console lines go, decided once at the first line; in a message box,
// the line is followed by what the user needs to act on it.
#include "platform/backends/win32/console.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/console/runtime.h"
#include "platform/system/file.h"
#include "platform/system/message_box.h"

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

std::wstring Wide(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::wstring FullPath(const wchar_t* name) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(name, MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(full, length) : std::wstring(name);
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length > 0 && length < MAX_PATH ? length : 0);
  const std::size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Explorer opens a zip as a folder and runs a program from it alone, in a temporary folder
// such as %TEMP%\Temp1_loftan-1.0-win64.zip\...; other tools keep ".zip\" in the path.
bool RunsFromInsideZip(const std::wstring& folder) {
  const std::wstring path = Lower(folder) + L"\\";
  if (path.find(L".zip\\") != std::wstring::npos) return true;
  const std::size_t temp = path.find(L"\\temp");
  return temp != std::wstring::npos && path.find(L".zip", temp) != std::wstring::npos &&
         path.find(L'_', temp) != std::wstring::npos;
}

// What follows the console line in the box.
std::wstring Explanation() {
  std::wstring text;
  const StopCause& cause = LastStopCause();
  const std::wstring folder = ProgramFolder();
  if (cause.kind != StopKind::kNone) {
    text += L"\n\nSettings file: " + FullPath(Wide(cause.file, CP_ACP).c_str());
    if (!cause.diagnosis.empty()) text += L"\n" + Wide(cause.diagnosis, CP_ACP);
  }
  wchar_t current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  if (RunsFromInsideZip(folder) ||
      (length > 0 && length < MAX_PATH && RunsFromInsideZip(std::wstring(current, length)))) {
    text +=
        L"\n\nLoftan was started from inside a zip file. Extract the whole zip first "
        L"(right-click it, \"Extract All...\"), then start loftan.exe in the extracted "
        L"folder.";
  }
  text += L"\n\nThe manual: \"Loftan manual\" in the Start menu, or " + folder + L"\\manual.html.";
  return text;
}

}  // namespace

void ShowConsoleLine(std::string_view line, HWND owner) {
  if (route == Route::kUndecided) {
    // The test hook reads the box even where a console is at hand.
    route = !system::MessageBoxToFile() && (HasErrorStream() || UseParentConsole())
                ? Route::kErrorStream
                : Route::kMessageBox;
  }
  if (route == Route::kErrorStream) return;
  system::ShowMessageBox(Wide(line, kCodePage437) + Explanation(), /*error=*/true, owner);
}

}  // namespace loftan::win32
