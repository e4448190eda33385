// The standard streams on Windows. The C runtime keeps numbers 0 to 2 for them even when the
// program was started without them, so no file can take their place; a closed one is noted and
// given the null device, so that writes to it succeed harmlessly, as on POSIX systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/system/streams.h"
#include "platform/system/wide.h"

namespace loftan {
namespace {

constexpr int kStandardCount = 3;  // standard input, output and error
std::array<bool, kStandardCount> was_closed{};

// No system handle behind the number (-1, or -2 for "no console"); or, for an output, a file
// handle that takes no write: Wine hands a program started with its standard output closed
// such a handle. A write of no bytes tests it without changing the file's contents.
bool IsClosed(int fd) {
  const intptr_t number = ::_get_osfhandle(fd);
  if (number < 0) return true;
  const auto handle = reinterpret_cast<HANDLE>(number);
  if (fd == 0 || GetFileType(handle) != FILE_TYPE_DISK) return false;
  DWORD written = 0;
  return WriteFile(handle, "", 0, &written, nullptr) == 0;
}

}  // namespace

void OpenStandardStreams() {
  for (int fd = 0; fd < kStandardCount; ++fd) {
    if (!IsClosed(fd)) continue;
    was_closed[static_cast<std::size_t>(fd)] = true;
    const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::_dup2(opened, fd);
      ::_close(opened);
    }
  }
}

bool StandardStreamWasClosed(int fd) {
  return fd >= 0 && fd < kStandardCount && was_closed[static_cast<std::size_t>(fd)];
}

void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool WriteToConsole(std::FILE* stream, std::string_view utf8) {
  const intptr_t number = ::_get_osfhandle(::_fileno(stream));
  if (number < 0) return false;
  const auto handle = reinterpret_cast<HANDLE>(number);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  std::fflush(stream);  // what went before through the C runtime comes first
  const std::wstring wide = file::WideFromUtf8(utf8);
  // In pieces: older consoles refuse one write of more than 64 KiB.
  constexpr std::size_t kPiece = 8192;
  std::size_t start = 0;
  while (start < wide.size()) {
    const std::size_t count = ConsolePiece(wide, start, kPiece);
    DWORD written = 0;
    if (WriteConsoleW(handle, wide.data() + start, static_cast<DWORD>(count), &written,
                      nullptr) == 0) {
      // Only a console that took nothing yet is written the usual way: what it showed stays
      // shown once.
      return start > 0;
    }
    start += count;
  }
  return true;
}

}  // namespace loftan
