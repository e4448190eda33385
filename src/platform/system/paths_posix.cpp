// File names on POSIX systems: bytes, as the user gave them; any name but an empty one can be
// tried, and the system says at creation what it refuses.
#include <cerrno>
#include <system_error>

#include "platform/system/paths.h"

namespace loftan::file {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::string(utf8); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenForReading(const std::string& utf8_name) {
  return std::fopen(utf8_name.c_str(), "rb");
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;  // hard links to one file
}

std::string UnusableName(const std::filesystem::path& /*path*/, std::size_t /*sibling_room*/) {
  return {};
}

}  // namespace loftan::file
