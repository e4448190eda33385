// Message boxes, and the test hook that writes their text to a file instead.
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/system/message_box.h"
#include "platform/system/title.h"

namespace loftan::system {
namespace {

constexpr const wchar_t* kBoxFileVariable = L"LOFTAN_BOX_FILE";

// An unset variable, an empty value and one too long for the buffer all come back as an empty
// string, which callers take as no hook.
std::wstring BoxFile() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(kBoxFileVariable, path, MAX_PATH);
  // On success the count leaves out the terminating null; when the buffer is too small it is the
  // size needed, null included. A 300-character value gives 301, not below 260, so the unfilled
  // buffer is never read.
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

}  // namespace

bool MessageBoxToFile() { return !BoxFile().empty(); }

void ShowMessageBox(const std::wstring& text, bool error, void* owner_window) {
  const std::wstring box_file = BoxFile();
  if (box_file.empty()) {
    // The window's title (ASCII), as every box of the program is titled.
    const std::wstring title(std::begin(window::kTitle), std::end(window::kTitle) - 1);
    MessageBoxW(static_cast<HWND>(owner_window), text.c_str(), title.c_str(),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    return;
  }
  // This first call only measures: a lone é is one UTF-16 unit but gives 2. Empty text gives 0,
  // leaving just the line end to write.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  utf8 += "\r\n";
  // Binary mode, since text mode would turn the CR LF added above into CR CR LF.
  std::FILE* file = _wfopen(box_file.c_str(), L"ab");
  if (file == nullptr) return;
  std::fwrite(utf8.data(), 1, utf8.size(), file);
  std::fclose(file);
}

}  // namespace loftan::system
