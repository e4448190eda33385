// The files the runner writes (trace, pictures): each is declared and checked before the run,
// and written under a temporary name in its own folder that is renamed into place only when
// the file is complete, so a failed write never leaves a partial file behind.
//
// The one error rule for every output: a write that fails is reported on one line naming the
// output and the reason, the run goes on, and once the program's ending has been recorded the
// runner ends with kOutputFailedStatus in place of the program's status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loftan::headless {

// The runner's status when an output could not be written; apart from the program's own
// statuses (0, 1, 77, 100, 255) and bad usage (2).
inline constexpr int kOutputFailedStatus = 4;
// The path that stands for the standard output (an output) or the standard input (key script).
inline constexpr std::string_view kStandardStream = "-";

// The checks made before the run. Each output is given with what it is ("trace", "snap"...,
// marked for the catalogue), which every message names.
class OutputChecks {
 public:
  // A file the run reads (the key script): no output may replace it.
  void AddInput(std::string_view what, const std::string& path);
  // False with one message when path cannot be written: its folder is missing or not writable,
  // it is a folder or not a regular file, it is read-only, or it is an input or an output
  // declared before. "-", or a path naming it, stands for the standard output, which takes one
  // output only.
  bool AddOutput(std::string_view what, const std::string& path, std::string* error);

 private:
  struct Entry {
    std::string what;
    std::string path;  // as the user gave it
    std::filesystem::path file;
    bool is_input = false;
  };
  bool TakeStandardOutput(std::string_view what, const std::string& path, std::string* error);

  std::vector<Entry> entries_;
  std::vector<std::filesystem::path> writable_folders_;
  // The output that takes the standard output, once one does: what it is, and its path.
  std::string standard_output_what_;
  std::string standard_output_path_;
};

// The name the runner gives itself in its messages and --version.
inline constexpr std::string_view kRunnerName = "loftan-headless";

// The runner's one error reporter: one line on stream (the standard error), after the runner's
// name; control bytes escaped.
void Complain(std::string_view message, std::FILE* stream = stderr);
// "cannot write the WHAT 'PATH': REASON", the form of every output's message, said in the
// user's language (reason as given).
std::string OutputMessage(std::string_view what, std::string_view path, std::string_view reason);
// Applies the error rule: OutputMessage on one line, and the run's end status becomes
// kOutputFailedStatus.
void ReportOutputFailure(std::string_view what, const std::string& path, std::string_view reason);
bool AnyOutputFailed();
// The status to end with once the program ended with program_status (after one line saying
// what the program's own status was, when an output failed).
int RunEndStatus(int program_status);
void ResetOutputsForTest();

// An output written in pieces (the trace). Every failure is reported under the error rule once;
// after one, nothing more is written and the file is never put in place.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Starts the temporary file ("-": the standard output, written straight through). False,
  // with the reason and nothing reported yet, when it cannot be created.
  bool Open(std::string_view what, const std::string& path, std::string* reason);
  bool IsOpen() const { return file_ != nullptr; }
  void Append(std::string_view bytes);
  // Writes out what stdio holds.
  void Flush();
  // A write failed (reported under the error rule, the unfinished file removed).
  bool Failed() const { return failed_; }
  // Gives up the file for reason, under the error rule, once.
  void Fail(std::string_view reason);
  // Puts the complete file at its path and closes it. False when any write failed.
  bool Commit();
  // For tests that read the file while it is still being written: puts it at its path now;
  // later pieces are appended there, and Commit only closes it.
  void CommitEarly();
  // Closes and removes the unfinished file; a file already in place stays.
  void Discard();

 private:
  std::string what_;
  std::string path_;  // as the user gave it
  std::filesystem::path file_path_;
  std::filesystem::path temporary_;  // empty once in place, or for the standard output
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Writes bytes as the whole file at path, under the error rule. False when it failed.
bool WriteOutput(std::string_view what, const std::string& path,
                 std::span<const std::uint8_t> bytes);

}  // namespace loftan::headless
