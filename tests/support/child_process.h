// Child processes and scratch folders for tests, the same on every system: posix_spawn and
// waitpid (child_process_posix.cpp), CreateProcess on Windows (child_process_windows.cpp).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace loftan::test {

// What the child's standard output is: the file stdout_path, no stream at all, or the file
// opened for reading only (a stream that takes no write, as Wine gives a program whose caller
// closed it).
enum class StandardOutput { kFile, kClosed, kUnwritable };

struct ProcessRequest {
  std::vector<std::string> args;  // args[0]: the program's path
  std::string folder;             // its working folder
  // Where its standard output and error go, relative to folder; standard input is empty.
  std::string stdout_path;
  std::string stderr_path;
  StandardOutput standard_output = StandardOutput::kFile;
};

// A status above any exit status: the child died by a signal (this base plus its number).
inline constexpr int kSignalStatusBase = 128;

// Runs the program to its end and returns its exit status. Past limit it is killed; then, and
// when it cannot be started, nothing, with the reason in *error.
std::optional<int> RunProcess(const ProcessRequest& request, std::chrono::milliseconds limit,
                              std::string* error);

// Makes a new empty folder parent/PREFIX-XXXXXX (six random letters or digits); empty with the
// reason in *error when that fails.
std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix,
                             std::string* error);

// A folder for the running test, made on the first call: LOFTAN_OUTPUT_DIR/runs/PREFIX-TEST-ID,
// where TEST names the running test and ID is random per test process. Death tests on Windows
// run the whole test again in a new process; that child gets the same folder (ID travels in the
// environment), so files the parent reads after a death test are where the child wrote them.
// Each call in a test with the same prefix gives the next folder: PREFIX-TEST-ID-2, -3, ...
std::string TestFolder(const std::string& prefix);

}  // namespace loftan::test
