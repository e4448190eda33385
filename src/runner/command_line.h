// The runner's command line: options, the files they name, and the one-line usage errors
// that stop a run before the program starts.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace loftan::headless {

// The status of a run stopped by bad usage, before the program starts.
inline constexpr int kUsageStatus = 2;

// The help text (--help), in the current language.
std::string UsageText();

// Reads the options (args without the program name) and configures the backend. Returns
// nothing when the program should run; otherwise the status to exit with, after writing the
// help text to out or one error line to err.
std::optional<int> PrepareRun(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace loftan::headless
