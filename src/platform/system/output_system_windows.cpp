// Outputs on Windows: CreateFileW with CREATE_NEW, shared for renaming, and the C runtime's
// _waccess; no links planted in shared folders to fear (creating one takes a privilege), no
// descriptor paths, and the attributes a new file gets are its folder's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/system/output_system.h"

namespace loftan::file {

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

PathFacts ExaminePath(const std::string&) { return {}; }

bool SameFileAsStandardOutput(const std::string&) { return false; }

void KeepAttributes(std::FILE*, const std::filesystem::path&) {}

// Console control events are not handled: a stopped run may leave its temporary files.
void RememberTemporary(const std::filesystem::path&) {}
void ForgetTemporary(const std::filesystem::path&) {}
void StopOnSignals() {}

}  // namespace loftan::file
