// File access on Windows through the C runtime's low-level I/O: binary mode, so CR LF reaches
// the reader as two bytes, and no inheritance, so a started program never holds the file.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/system/file.h"

namespace loftan::file {
namespace {

OpenFailure last_failure = OpenFailure::kNone;

// The C runtime says EACCES for a folder, a read-only file and a denied one alike: the
// attributes tell them apart.
OpenFailure FailureOf(const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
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

OpenFailure LastOpenFailure() { return last_failure; }

int OpenExisting(const char* name, std::int64_t* size) {
  last_failure = OpenFailure::kNone;
  // A read-only file (the read-only attribute) already fails to open for writing here.
  const int fd = ::_open(name, _O_RDWR | _O_BINARY | _O_NOINHERIT);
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

std::FILE* CreateNew(const std::filesystem::path& path) {
  // The C runtime's fopen has no "x", and its files cannot be renamed while open, which the
  // runner does with a file it is still writing: the file is shared for deleting (renaming).
  const HANDLE handle = CreateFileW(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      /*not inherited*/ nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_EXISTS: errno = EEXIST; break;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_FILE_NOT_FOUND: errno = ENOENT; break;
      case ERROR_DISK_FULL: errno = ENOSPC; break;
      default: errno = EACCES; break;
    }
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) ::_close(fd);
  return file;
}

int WriteAccess(const std::filesystem::path& path) {
  constexpr int kWrite = 2;  // _waccess mode: write permission
  return ::_waccess(path.c_str(), kWrite) == 0 ? 0 : errno;
}

void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace loftan::file
