// Where a window program's console lines go, decided once at the first line; in a message box,
// the line is followed by what the user needs to act on it.
#include "platform/backends/win32/console.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "base/translation.h"
#include "platform/backends/win32/user_settings.h"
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

// One of our texts (UTF-8) with its one placeholder, if it has one, filled.
std::wstring Filled(std::string_view text, std::wstring_view placeholder = {},
                    std::wstring_view value = {}) {
  std::wstring wide = Wide(text, CP_UTF8);
  const std::size_t at = placeholder.empty() ? std::wstring::npos : wide.find(placeholder);
  if (at != std::wstring::npos) wide.replace(at, placeholder.size(), value);
  return wide;
}

std::wstring FullPath(const wchar_t* name) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(name, MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(full, length) : std::wstring(name);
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

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What follows the console line in the box: the file, what is wrong with it, how to get the
// sample back when it is missing, and the manual, each named as it exists on the way Loftan
// came (installed, an extracted zip, or still inside a zip).
std::wstring Explanation() {
  std::wstring text;
  const StopCause& cause = LastStopCause();
  const std::wstring folder = ProgramFolder();
  const bool installed = Installed();
  wchar_t current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  const bool inside_zip =
      RunsFromInsideZip(folder) ||
      (length > 0 && length < MAX_PATH && RunsFromInsideZip(std::wstring(current, length)));
  // In the user's UI language (UTF-8, as every text of the catalogues), the Start-menu entries
  // by the names the installer gives them in it.
  if (cause.kind != StopKind::kNone) {
    text += L"\n\n" + Filled(Tr("box.settingsFile", "Settings file: {path}"), L"{path}",
                             FullPath(Wide(cause.file, CP_ACP).c_str()));
    if (!cause.diagnosis.empty()) text += L"\n" + Wide(cause.diagnosis, CP_UTF8);
    if (cause.kind == StopKind::kConfigNotOpened &&
        file::LastOpenFailure() == file::OpenFailure::kNotFound && !inside_zip) {
      text += L"\n";
      const std::string_view from_start_menu =
          // The entry's name as the installer gives it (shortcut.SettingsShortcut).
          Tr("box.sampleFromStartMenu",
             "To get the sample settings back, choose \"Loftan settings\" in the Start menu: it "
             "makes the file again from the sample, and opens it.");
      const std::string_view from_zip = Tr("box.sampleFromZip",
                                           "The zip file holds the sample settings as loftan.ini: "
                                           "extract it into that folder again.");
      text += Filled(installed ? from_start_menu : from_zip);
    }
  }
  if (inside_zip) {
    text += L"\n\n" + Filled(Tr("box.insideZip",
                                "Loftan was started from inside a zip file. Extract the whole "
                                "zip first (right-click it, \"Extract All...\"), then start "
                                "loftan.exe in the extracted folder."));
  }
  // The manual of the user's language where it is there.
  std::wstring manual = folder + L"\\" +
                        // The manual's file in this language (manual.sr.html is the Serbian one).
                        Wide(Tr("box.manualFile", "manual.html"), CP_UTF8);
  if (!Exists(manual)) manual = folder + L"\\manual.html";
  text += L"\n\n";
  if (installed) {
    // The entry's name as the installer gives it (shortcut.ManualShortcut).
    text += Filled(Tr("box.manualInStartMenu", "The manual: \"Loftan manual\" in the Start menu."));
  } else if (!inside_zip && Exists(manual)) {
    text += Filled(Tr("box.manualBeside", "The manual: {path}."), L"{path}", manual);
  } else {
    text += Filled(Tr("box.manualInZip", "The manual: manual.html in the zip file."));
  }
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
