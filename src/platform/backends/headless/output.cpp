// The runner's outputs: checks before the run, temporary files renamed into place, and the one
// rule for a failed write. Paths are compared after resolving links and "..", so two spellings
// of one file are one output; a link another user planted in a shared folder is not followed.
#include "platform/backends/headless/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/backends/headless/escape.h"
#include "platform/backends/headless/say.h"
#include "platform/system/file.h"
#include "platform/system/output_system.h"
#include "platform/system/paths.h"
#include "platform/system/streams.h"

namespace loftan::headless {
namespace {

// The context the outputs' and inputs' names are marked with (recording.cpp).
constexpr std::string_view kOutputContext = "headless.output";

namespace fs = std::filesystem;

// Hidden, and named so that no glob for the real files (*.png, *.txt) picks one up.
constexpr std::string_view kTemporaryPrefix = ".loftan-headless-";
constexpr std::string_view kTemporarySuffix = ".tmp";
// The longest temporary name: the prefix, a process id and a count of up to ten digits each.
constexpr std::size_t kTemporaryNameRoom =
    kTemporaryPrefix.size() + 10 + 1 + 10 + kTemporarySuffix.size();

bool any_output_failed = false;
unsigned temporary_count = 0;

// The file a path names: its folder absolute and free of links and "..", and a link at the
// name itself followed to the file it names, since that is the file the user means.
fs::path Resolve(const std::string& path, std::error_code& error) {
  const fs::path absolute = fs::absolute(file::PathFromUtf8(path), error);
  if (error) return {};
  return fs::weakly_canonical(absolute, error);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  return file::SameFile(a, b);  // hard links, and on Windows names that differ in case
}

// Creates a new, empty temporary file in folder, never one that exists already.
std::FILE* CreateTemporary(const fs::path& folder, fs::path* temporary, std::string* reason) {
  for (;;) {
    std::string name(kTemporaryPrefix);
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(++temporary_count);
    name += kTemporarySuffix;
    *temporary = folder / name;
    if (std::FILE* file = file::CreateNew(*temporary)) {
      file::RememberTemporary(*temporary);
      return file;
    }
    if (errno != EEXIST) {
      *reason = std::strerror(errno);
      temporary->clear();
      return nullptr;
    }
  }
}

void RemoveTemporary(fs::path* temporary) {
  std::error_code ignored;
  fs::remove(*temporary, ignored);
  file::ForgetTemporary(*temporary);
  temporary->clear();
}

std::string PlantedReason(const file::PathFacts& facts) {
  return Say("headless.plantedLink",
             // xgettext:python-brace-format
             "it goes through the link '{link}', which another user owns in the shared folder "
             "'{folder}' (such links are not followed)",
             {{"link", facts.planted_link}, {"folder", facts.planted_in}});
}

// "-", or a descriptor path that leads to the standard output (/dev/stdout, /dev/fd/1...): the
// stream itself, written in place, never a file replaced under it.
bool IsStandardOutput(const std::string& path, const file::PathFacts& facts) {
  return path == kStandardStream ||
         (facts.names_descriptor && file::SameFileAsStandardOutput(path));
}

}  // namespace

void OutputChecks::AddInput(std::string_view what, const std::string& path) {
  if (path.empty() || path == kStandardStream) return;
  std::error_code error;
  const fs::path file = Resolve(path, error);
  if (!error) entries_.push_back({std::string(what), path, file, /*is_input=*/true});
}

bool OutputChecks::TakeStandardOutput(std::string_view what, const std::string& path,
                                      std::string* error) {
  const auto fail = [&](std::string_view reason) {
    *error = OutputMessage(what, path, reason);
    return false;
  };
  if (StandardStreamWasClosed(STDOUT_FILENO))
    return fail(Say("headless.standardOutputClosed", "the standard output is closed"));
  // Two outputs in one stream would be mixed beyond use (a PNG and then trace lines).
  if (!standard_output_what_.empty()) {
    return fail(Say("headless.standardOutputTaken",
                    // xgettext:python-brace-format
                    "the standard output takes the {other} '{other_file}' already",
                    {{"other", Say(kOutputContext, standard_output_what_)},
                     {"other_file", standard_output_path_}}));
  }
  standard_output_what_ = what;
  standard_output_path_ = path;
  return true;
}

bool OutputChecks::AddOutput(std::string_view what, const std::string& path, std::string* error) {
  const auto fail = [&](std::string_view reason) {
    *error = OutputMessage(what, path, reason);
    return false;
  };
  if (path.empty()) return fail(Say("headless.noFileName", "no file name"));
  if (path == kStandardStream) return TakeStandardOutput(what, path, error);
  const file::PathFacts facts = file::ExaminePath(path);
  if (!facts.planted_link.empty()) return fail(PlantedReason(facts));
  if (facts.names_descriptor) {
    if (!file::SameFileAsStandardOutput(path)) {
      return fail(Say("headless.descriptor", "it names an open file descriptor, not a file"));
    }
    return TakeStandardOutput(what, path, error);  // written in place, as "-"
  }

  // Names the system cannot create (on Windows: CON, q?.png...) would fail only after the run.
  if (const std::string unusable = file::UnusableName(file::PathFromUtf8(path), kTemporaryNameRoom);
      !unusable.empty()) {
    return fail(unusable);
  }
  std::error_code code;
  const fs::path file = Resolve(path, code);
  if (code) return fail(code.message());
  if (file.filename().empty()) return fail(Say("headless.isFolder", "it is a folder"));
  const fs::path folder = file.parent_path();
  // The folder as the user named it ("." for none). Built whole, not assigned after: GCC 12's
  // -Wrestrict misreads a short literal assigned to a string here at -O3.
  const std::string named_folder = file::Utf8FromPath(file::PathFromUtf8(path).parent_path());
  const std::string shown_folder = named_folder.empty() ? std::string(1, '.') : named_folder;
  const fs::file_status folder_status = fs::status(folder, code);
  if (!fs::exists(folder_status)) {
    // xgettext:python-brace-format
    return fail(Say("headless.noFolder", "the folder '{folder}' does not exist",
                    {{"folder", shown_folder}}));
  }
  if (!fs::is_directory(folder_status)) {
    return fail(
        // xgettext:python-brace-format
        Say("headless.notFolder", "'{folder}' is not a folder", {{"folder", shown_folder}}));
  }

  const fs::file_status status = fs::status(file, code);
  if (fs::is_directory(status)) return fail(Say("headless.isFolder", "it is a folder"));
  if (fs::exists(status)) {
    // The rename would replace a device or FIFO with a plain file: never do that.
    if (!fs::is_regular_file(status)) {
      return fail(
          Say("headless.notRegular", "it is not a regular file (- writes to the standard output)"));
    }
    // A rename could replace a file the user may not write; opening it would have failed.
    if (const int denied = file::WriteAccess(file); denied != 0) return fail(std::strerror(denied));
  }

  for (const Entry& entry : entries_) {
    if (!SameFile(entry.file, file)) continue;
    if (entry.is_input) {
      // xgettext:python-brace-format
      return fail(Say("headless.isInput", "it is the {input} this run reads",
                      {{"input", Say(kOutputContext, entry.what)}}));
    }
    // xgettext:python-brace-format
    return fail(Say("headless.writtenTwice", "the {other} '{other_file}' is written there too",
                    {{"other", Say(kOutputContext, entry.what)}, {"other_file", entry.path}}));
  }

  // Only a file actually created proves a folder writable (root, read-only mounts, ACLs).
  if (std::find(writable_folders_.begin(), writable_folders_.end(), folder) ==
      writable_folders_.end()) {
    fs::path probe;
    std::string reason;
    std::FILE* created = CreateTemporary(folder, &probe, &reason);
    if (created == nullptr) {
      return fail(Say("headless.folderNotWritable",
                      // xgettext:python-brace-format
                      "cannot create a file in the folder '{folder}': {reason}",
                      {{"folder", shown_folder}, {"reason", reason}}));
    }
    std::fclose(created);
    RemoveTemporary(&probe);
    writable_folders_.push_back(folder);
  }
  entries_.push_back({std::string(what), path, file, /*is_input=*/false});
  return true;
}

std::string OutputMessage(std::string_view what, std::string_view path, std::string_view reason) {
  // xgettext:python-brace-format
  return Say("headless.cannotWrite", "cannot write the {output} '{file}': {reason}",
             {{"output", Say(kOutputContext, what)}, {"file", path}, {"reason", reason}});
}

void Complain(std::string_view message, std::FILE* stream) {
  // A path may hold a newline or a terminal's control bytes: the message stays one plain line.
  std::string line(kRunnerName);
  line += ": ";
  line += EscapeControls(message);
  line += '\n';
  if (!WriteToConsole(stream, line)) std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

void ReportOutputFailure(std::string_view what, const std::string& path, std::string_view reason) {
  any_output_failed = true;
  Complain(OutputMessage(what, path, reason));
}

bool AnyOutputFailed() { return any_output_failed; }

int RunEndStatus(int program_status) {
  if (!any_output_failed) return program_status;
  Complain(Say("headless.outputFailedStatus",
               // xgettext:python-brace-format
               "an output was not written, so the status is {status} (the program's own was "
               "{program_status})",
               {{"status", std::to_string(kOutputFailedStatus)},
                {"program_status", std::to_string(program_status)}}));
  return kOutputFailedStatus;
}

void ResetOutputsForTest() { any_output_failed = false; }

bool OutputFile::Open(std::string_view what, const std::string& path, std::string* reason) {
  Discard();
  what_ = what;
  path_ = path;
  failed_ = false;
  // Checked again here, since a link may have been planted during the run.
  const file::PathFacts facts = file::ExaminePath(path);
  if (IsStandardOutput(path, facts)) {
    file_ = stdout;
    return true;
  }
  if (!facts.planted_link.empty()) {
    *reason = PlantedReason(facts);
    return false;
  }
  std::error_code error;
  file_path_ = Resolve(path, error);
  if (error) {
    *reason = error.message();
    return false;
  }
  file_ = CreateTemporary(file_path_.parent_path(), &temporary_, reason);
  return file_ != nullptr;
}

void OutputFile::Fail(std::string_view reason) {
  if (failed_) return;
  failed_ = true;
  ReportOutputFailure(what_, path_, reason);
  // At once: on a full disk the unfinished file holds the space the other outputs need.
  if (!temporary_.empty()) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    RemoveTemporary(&temporary_);
  }
}

void OutputFile::Append(std::string_view bytes) {
  if (file_ == nullptr || failed_ || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail(std::strerror(errno));
  }
}

void OutputFile::Flush() {
  if (file_ != nullptr && !failed_ && std::fflush(file_) != 0) Fail(std::strerror(errno));
}

bool OutputFile::Commit() {
  if (file_ == nullptr) return !failed_;
  Flush();
  if (file_ != stdout) {
    if (!failed_ && !temporary_.empty()) file::KeepAttributes(file_, file_path_);
    // Closed before Fail can see it, which would close it again.
    std::FILE* const closing = file_;
    file_ = nullptr;
    if (std::fclose(closing) != 0) Fail(std::strerror(errno));
  }
  file_ = nullptr;
  if (!temporary_.empty()) {
    std::error_code error;
    if (!failed_) {
      fs::rename(temporary_, file_path_, error);
      if (error) Fail(error.message());
    }
    if (failed_) {
      RemoveTemporary(&temporary_);
    } else {
      file::ForgetTemporary(temporary_);
      temporary_.clear();
    }
  }
  return !failed_;
}

void OutputFile::CommitEarly() {
  Flush();
  if (file_ == nullptr || failed_ || temporary_.empty()) return;
  file::KeepAttributes(file_, file_path_);
  std::error_code error;
  fs::rename(temporary_, file_path_, error);
  if (error) {
    Fail(error.message());
    return;
  }
  file::ForgetTemporary(temporary_);
  temporary_.clear();
}

void OutputFile::Discard() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) RemoveTemporary(&temporary_);
}

bool WriteOutput(std::string_view what, const std::string& path,
                 std::span<const std::uint8_t> bytes) {
  OutputFile file;
  std::string reason;
  if (!file.Open(what, path, &reason)) {
    ReportOutputFailure(what, path, reason);
    return false;
  }
  file.Append({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  return file.Commit();
}

}  // namespace loftan::headless
