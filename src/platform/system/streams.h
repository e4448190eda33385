// The standard streams: descriptors 0, 1 and 2 held open from the start, and made byte-exact.
// A program started with one of them closed would hand that number to the next file or
// connection it opens, and console text meant for the standard error would land inside it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace loftan {

// Opens /dev/null on each of the three standard descriptors that is closed. The SDL window's and
// the headless runner's mains call it first, before anything opens a file or a connection (the
// Windows window has no standard streams to guard, and the browser no descriptors).
void OpenStandardStreams();
// The three descriptors' numbers, the same on every system, for code that names no system header.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether descriptor fd (0, 1 or 2) was closed when OpenStandardStreams ran.
bool StandardStreamWasClosed(int fd);
// Standard input, output and error pass bytes unchanged (Windows' C runtime would turn LF into
// CR LF on output and CR LF into LF on input).
void UseBinaryStandardStreams();
// Writes UTF-8 text to stream as a Windows console shows it (UTF-16, whatever the console's code
// page, so a translated message keeps its letters) and says whether it did. False, with nothing
// written, when the stream is no console (a file or a pipe gets the bytes as they are) or on
// POSIX, whose terminals take UTF-8 bytes as they are.
bool WriteToConsole(std::FILE* stream, std::string_view utf8);
// How much of UTF-16 text from start goes into one console write of at most most units (most
// at least 2): never ending between the two halves of a letter beyond the first 65,536.
inline std::size_t ConsolePiece(std::wstring_view text, std::size_t start, std::size_t most) {
  std::size_t count = text.size() - start < most ? text.size() - start : most;
  const wchar_t last = count > 0 ? text[start + count - 1] : L'\0';
  if (count > 1 && start + count < text.size() && last >= 0xD800 && last <= 0xDBFF) --count;
  return count;
}

}  // namespace loftan
