// The runner's file names at the system boundary: inside the program a name is UTF-8 bytes (the command line's
// and the key script's), and here it becomes the system's own form. On Windows that is UTF-16
// through the wide API, so names outside the ANSI code page survive, and names the file system
// cannot hold, or that name a device, are found before anything is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace loftan::file {

// The program's arguments (argv[0] included) as UTF-8: on Windows read again from the UTF-16
// command line, since argv holds them in the ANSI code page with '?' for what it lacks.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A UTF-8 name as a path, and a path back as UTF-8 (for messages). Malformed UTF-8 becomes
// U+FFFD on Windows; elsewhere the bytes are the name.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// Opens the file named by a UTF-8 name for reading bytes; null with errno set when that fails.
std::FILE* OpenForReading(const std::string& utf8_name);

// Whether two absolute paths name one file: on Windows by file identity (volume and file
// index) when both exist, and when neither does, by the identity of their folders and the file
// system's case-blind comparison of the names; elsewhere by the path or the device and inode.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Why a file cannot be created at path (as the user gave it), on this system, with a sibling
// whose name is up to sibling_room characters long beside it: a device name Windows reserves
// (CON, NUL, COM1.txt...), a character it does not allow, a name ending with a dot or a space,
// or a name or path too long. Empty when nothing is wrong with the name itself.
std::string UnusableName(const std::filesystem::path& path, std::size_t sibling_room);

}  // namespace loftan::file
