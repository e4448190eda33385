// Each user's settings folder for an installed Loftan (see user_settings.h).
#include "platform/backends/win32/user_settings.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace loftan::win32 {
namespace {

constexpr const wchar_t* kSettingsFolder = L"\\Loftan";
constexpr const wchar_t* kSettingsName = L"\\loftan.ini";

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first start's loftan.ini: copied, never over a file that is there (another start may have
// made it meanwhile), and writable, as the program opens it for writing.
void MakeSettings(const std::wstring& settings) {
  if (Exists(settings)) return;
  const std::wstring folder = ProgramFolder();
  const std::wstring earlier = folder + kSettingsName;
  const std::wstring& source = Exists(earlier) ? earlier : folder + L"\\" + kSampleName;
  if (!CopyFileW(source.c_str(), settings.c_str(), /*bFailIfExists=*/TRUE)) return;
  const DWORD attributes = GetFileAttributesW(settings.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(settings.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
}

// %LOCALAPPDATA%\Loftan, entered; false when there is no such folder and it cannot be made.
// Then the program runs where it was started, and its message names the file it looked for.
bool EnterSettingsFolder(std::wstring* settings) {
  const std::wstring local = Environment(L"LOCALAPPDATA");
  if (local.empty()) return false;
  const std::wstring folder = local + kSettingsFolder;
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  *settings = folder + kSettingsName;
  MakeSettings(*settings);
  return SetCurrentDirectoryW(folder.c_str()) != 0;
}

[[noreturn]] void OpenInNotepad(const std::wstring& settings) {
  std::wstring command = L"notepad.exe \"" + settings + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  if (started) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  std::exit(started ? 0 : 1);
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length > 0 && length < MAX_PATH ? length : 0);
  const std::size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

bool Installed() { return Exists(ProgramFolder() + L"\\" + kSampleName); }

void PrepareStart() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return;
  const std::wstring first = count > 1 ? arguments[1] : L"";
  LocalFree(arguments);
  const bool edit = first == kEditSettingsArgument;
  if (!edit && first != kUserSettingsArgument) return;
  std::wstring settings;
  const bool entered = EnterSettingsFolder(&settings);
  if (edit) OpenInNotepad(entered ? settings : ProgramFolder() + kSettingsName);
}

}  // namespace loftan::win32
