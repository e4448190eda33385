// Reads loftan.ini as the program does at start, from a given folder, then ends with status 4
// (3 when the folder cannot be entered): the body of the death tests that expect it to end
// the program, run in the child so the test's own working folder is untouched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/config.h"

namespace loftan::test {

[[noreturn]] inline void InitConfigIn(const std::string& folder) {
  std::error_code failed;
  std::filesystem::current_path(folder, failed);
  if (failed) std::_Exit(3);
  InitConfig();
  std::_Exit(4);
}

}  // namespace loftan::test
