// File names on Windows: UTF-8 inside the program, UTF-16 (the wide API) at every call, and the
// names Win32 cannot create (devices, forbidden characters, a trailing dot or space, too long)
// told apart before a run rather than failing after it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <system_error>

#include "base/translation.h"
#include "platform/system/paths.h"
#include "platform/system/wide.h"

namespace loftan::file {
namespace {

namespace fs = std::filesystem;

// MAX_PATH with its terminating null: the longest path Win32 calls take without the \\?\ form
// (and which most programs that would open the file take at all).
constexpr std::size_t kLongestPath = MAX_PATH - 1;
// The longest name one folder entry may have (NTFS, FAT's long names).
constexpr std::size_t kLongestName = 255;
constexpr std::wstring_view kForbiddenCharacters = L"<>:\"/\\|?*";
constexpr wchar_t kFirstPrintable = L' ';
// Names that open a device in every folder, with any extension.
constexpr std::array<std::wstring_view, 6> kDeviceNames = {L"CON", L"PRN",    L"AUX",
                                                           L"NUL", L"CONIN$", L"CONOUT$"};
// COM and LPT followed by a digit, or by a superscript 1, 2 or 3 (which Windows reads as one).
constexpr std::array<std::wstring_view, 2> kNumberedDevices = {L"COM", L"LPT"};
constexpr std::wstring_view kSuperscriptDigits = L"\u00B9\u00B2\u00B3";

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

struct Identity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const Identity&) const = default;
};

// The identity of an existing file or folder; false when there is none at path.
bool IdentityOf(const fs::path& path, Identity* identity) {
  // No access asked: only the file's information, so a file open elsewhere is no obstacle.
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), /*bIgnoreCase=*/TRUE) == CSTR_EQUAL;
}

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool EqualsAsciiIgnoringCase(std::wstring_view name, std::wstring_view device) {
  return name.size() == device.size() &&
         std::equal(name.begin(), name.end(), device.begin(),
                    [](wchar_t a, wchar_t b) { return Upper(a) == b; });
}

// "NUL", "nul.png", "Com1 .txt": what comes before the first dot, without trailing spaces, is
// what Windows matches against its device names.
bool IsDeviceName(std::wstring_view name) {
  std::wstring_view base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  for (std::wstring_view device : kDeviceNames) {
    if (EqualsAsciiIgnoringCase(base, device)) return true;
  }
  for (std::wstring_view prefix : kNumberedDevices) {
    if (base.size() != prefix.size() + 1 ||
        !EqualsAsciiIgnoringCase(base.substr(0, prefix.size()), prefix)) {
      continue;
    }
    const wchar_t last = base.back();
    if ((last >= L'0' && last <= L'9') ||
        kSuperscriptDigits.find(last) != std::wstring_view::npos) {
      return true;
    }
  }
  return false;
}

// A reason in the user's language (base/translation.h); its values are short: a device's name,
// numbers.
std::string Said(std::string_view text, std::initializer_list<Placeholder> values) {
  char filled[512];
  return std::string(Fill(filled, text, values));
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
  }
  // The C runtime's own reading, should the wide one ever disagree on the count.
  if (count != argc) {
    arguments.clear();
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  }
  return arguments;
}

fs::path PathFromUtf8(std::string_view utf8) { return fs::path(WideFromUtf8(utf8)); }

std::string Utf8FromPath(const fs::path& path) { return Utf8(path.native()); }

std::FILE* OpenForReading(const std::string& utf8_name) {
  return ::_wfopen(WideFromUtf8(utf8_name).c_str(), L"rb");
}

bool SameFile(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  Identity first, second;
  const bool first_exists = IdentityOf(a, &first);
  const bool second_exists = IdentityOf(b, &second);
  if (first_exists || second_exists) return first_exists && second_exists && first == second;
  // Neither exists yet: one file once created when they are one name in one folder.
  Identity first_folder, second_folder;
  return IdentityOf(a.parent_path(), &first_folder) &&
         IdentityOf(b.parent_path(), &second_folder) && first_folder == second_folder &&
         SameNameIgnoringCase(a.filename().native(), b.filename().native());
}

std::string UnusableName(const fs::path& path, std::size_t sibling_room) {
  const std::wstring name = path.filename().native();
  if (name.empty()) return {};  // a folder: said by the checks that follow
  if (IsDeviceName(name)) {
    std::wstring base = name.substr(0, name.find(L'.'));
    while (base.back() == L' ') base.pop_back();
    return Said(Tr("headless.windowsDevice",
                   // xgettext:python-brace-format
                   "'{name}' names a device on Windows, with any extension"),
                {{"name", Utf8(base)}});
  }
  for (const wchar_t c : name) {
    if (c < kFirstPrintable) {
      return std::string(
          Tr("headless.windowsControl", "Windows allows no control character in a file name"));
    }
    if (kForbiddenCharacters.find(c) != std::wstring_view::npos) {
      return std::string(Tr("headless.windowsForbidden",
                            "Windows allows none of < > : \" / \\ | ? * in a file name"));
    }
  }
  if (name.back() == L'.' || name.back() == L' ') {
    return std::string(
        Tr("headless.windowsNameEnd", "the name ends with a dot or a space, which Windows drops"));
  }
  if (name.size() > kLongestName) {
    return Said(Tr("headless.windowsLongName",
                   // xgettext:python-brace-format
                   "the name is {length} characters long; Windows allows {most}"),
                {{"length", NumberText(static_cast<long long>(name.size()))},
                 {"most", NumberText(static_cast<long long>(kLongestName))}});
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return {};
  const std::size_t length = absolute.native().size();
  if (length > kLongestPath) {
    return Said(Tr("headless.windowsLongPath",
                   // xgettext:python-brace-format
                   "the path is {length} characters long; Windows allows {most}"),
                {{"length", NumberText(static_cast<long long>(length))},
                 {"most", NumberText(static_cast<long long>(kLongestPath))}});
  }
  const std::size_t folder_length = absolute.parent_path().native().size();
  if (folder_length + 1 + sibling_room > kLongestPath) {
    return Said(Tr("headless.windowsLongFolder",
                   // xgettext:python-brace-format
                   "its folder's path is {length} characters long, too long for the temporary "
                   "file written beside it (Windows allows {most} in all)"),
                {{"length", NumberText(static_cast<long long>(folder_length))},
                 {"most", NumberText(static_cast<long long>(kLongestPath))}});
  }
  return {};
}

}  // namespace loftan::file
