// The platform layer's file access: the one file the program reads (loftan.ini), opened the way
// each system needs. The build links the implementation for the system it targets
// (file_posix.cpp or file_windows.cpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace loftan::file {

inline constexpr int kNoFile = -1;

// Opens an existing file for reading and writing (it is never written), in binary mode (no
// line-end translation), not inherited by programs the process starts, and without blocking on
// a FIFO. kNoFile when that fails, when name is not a regular file, or when the file has no
// write permission at all (read-only even for a user who could override it); otherwise the
// handle, with the file's size in *size.
int OpenExisting(const char* name, std::int64_t* size);

// Why the last OpenExisting returned kNoFile, for a message that says what to fix.
enum class OpenFailure : unsigned char {
  kNone,
  kNotFound,    // no such file (or folder on its way)
  kFolder,      // a folder (or another kind of file that is not a regular one)
  kReadOnly,    // a regular file that may not be written (read-only)
  kUnreadable,  // there, but it cannot be opened (no permission, in use)
};
OpenFailure LastOpenFailure();
// Reads up to count bytes into buffer: the number read, 0 at the end of the file, -1 on an error.
int Read(int handle, char* buffer, int count);
void Close(int handle);

// Hands a diagnosis of a refused loftan.ini (plain words) to whoever started the program and
// asked for it: when the environment variable LOFTAN_DIAGNOSIS_FILE names an existing regular
// file (the desktop launcher makes one), its contents are replaced with text. Nothing else is
// ever written: no file is made and no link followed. A failure is not reported, since the
// program is ending anyway; the console line does not change.
void ReportDiagnosis(std::string_view text);

}  // namespace loftan::file
