// File access on Windows through the C runtime's low-level I/O: binary mode, so CR LF reaches
// the reader as two bytes, and no inheritance, so a started program never holds the file.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/system/file.h"
#include "platform/system/wide.h"

namespace loftan::file {
namespace {

OpenFailure last_failure = OpenFailure::kNone;

// The C runtime says EACCES for a folder, a read-only file and a denied one alike: the
// attributes tell them apart.
OpenFailure FailureOf(const char* name) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? OpenFailure::kNotFound
               : OpenFailure::kUnreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OpenFailure::kFolder;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return OpenFailure::kReadOnly;
  return OpenFailure::kUnreadable;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

OpenFailure LastOpenFailure() { return last_failure; }

int OpenExisting(const char* name, std::int64_t* size) {
  last_failure = OpenFailure::kNone;
  // A read-only file (the read-only attribute) already fails to open for writing here.
  // The wide call: a UTF-8 name outside the ANSI code page still opens.
  const int fd = ::_wopen(WideFromUtf8(name).c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    last_failure = FailureOf(name);
    return kNoFile;
  }
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG ||
      (info.st_mode & _S_IWRITE) == 0) {
    last_failure =
        (info.st_mode & _S_IFMT) != _S_IFREG ? OpenFailure::kFolder : OpenFailure::kReadOnly;
    ::_close(fd);
    return kNoFile;
  }
  *size = static_cast<std::int64_t>(info.st_size);
  return fd;
}

int Read(int handle, char* buffer, int count) {
  return ::_read(handle, buffer, static_cast<unsigned>(count));
}

void Close(int handle) { ::_close(handle); }

void ReportDiagnosis(std::string_view text) {
  wchar_t name[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"LOFTAN_DIAGNOSIS_FILE", name, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const HANDLE handle = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    TRUNCATE_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    DWORD wrote = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  }
  CloseHandle(handle);
}

}  // namespace loftan::file
