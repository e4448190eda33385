// Child processes through CreateProcess, with the standard handles given explicitly, waited
// for with a time limit; folders through std::filesystem (Windows has no mkdtemp).
#include <windows.h>

#include <filesystem>
#include <random>

#include "child_process.h"

namespace loftan::test {
namespace {

// Callers don't see this code, since a run past its limit returns nothing.
constexpr UINT kKilledExitCode = 1;
constexpr int kUniqueTries = 100;
// Wine's CreateProcess has been seen to fail once with "Internal error" on a loaded machine;
// a start is tried this many times before the test fails.
constexpr int kStartTries = 3;
constexpr DWORD kStartRetryPauseMs = 200;

// The tests' strings are UTF-8, as the runner's arguments are inside it.
std::wstring Wide(const std::string& text) {
  // MultiByteToWideChar reports a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures. With an explicit length no terminator is counted, so size is
  // exactly the string's length.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string LastError() {
  // Read first, because later system calls may overwrite it.
  const DWORD code = GetLastError();
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast and
  // the LocalFree below. IGNORE_INSERTS is needed because no values are given for placeholders in
  // the message.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// One argument as the C runtime's command-line parser reads it back: quoted, with the
// backslashes before a quote (and before the closing quote) doubled.
void AppendQuoted(const std::wstring& arg, std::wstring* line) {
  // An empty argument still gets quotes; without them it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  // Length of the current run of backslashes, held back until the next character shows whether
  // they need doubling. In a\"b the run of 1 becomes 1 * 2 + 1 = 3, the last one escaping the
  // quote; before an ordinary character the run is written unchanged.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line->append(backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, L'\\');
  *line += L'"';
}

// Owns one handle and closes it on every way out of a function. Copying is deleted because two
// owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Both values mean no handle: CreateFileW fails with INVALID_HANDLE_VALUE, other calls use null.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE OpenInherited(const std::wstring& path, bool for_writing, DWORD creation = 0) {
  // TRUE makes the handle inheritable, without which the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // 0 is no valid creation mode, so it can stand for the default: a fresh file for writing, an
  // existing one for reading.
  if (creation == 0) creation = for_writing ? CREATE_ALWAYS : OPEN_EXISTING;
  return CreateFileW(path.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring InFolder(const std::string& folder, const std::string& path) {
  return (std::filesystem::path(Wide(folder)) / std::filesystem::path(Wide(path))).wstring();
}

}  // namespace

std::optional<int> RunProcess(const ProcessRequest& request, std::chrono::milliseconds limit,
                              std::string* error) {
  const Handle input(OpenInherited(L"NUL", false));
  const std::wstring output_path = InFolder(request.folder, request.stdout_path);
  // OPEN_ALWAYS creates a missing file but, unlike CREATE_ALWAYS, keeps existing content. The
  // handle is read-only, so the child's writes fail.
  const Handle output(request.standard_output == StandardOutput::kUnwritable
                          ? OpenInherited(output_path, false, OPEN_ALWAYS)
                          : OpenInherited(output_path, true));
  const Handle errors(OpenInherited(InFolder(request.folder, request.stderr_path), true));
  if (!input.valid() || !output.valid() || !errors.valid()) {
    *error = "cannot open the standard streams of " + request.args[0] + ": " + LastError();
    return std::nullopt;
  }

  std::wstring line;
  for (const std::string& arg : request.args) {
    if (!line.empty()) line += L' ';
    AppendQuoted(Wide(arg), &line);
  }
  const std::wstring program = Wide(request.args[0]);
  const std::wstring folder = Wide(request.folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput =
      request.standard_output == StandardOutput::kClosed ? nullptr : output.get();
  startup.hStdError = errors.get();
  PROCESS_INFORMATION process{};
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may modify the command line, so it gets the writable buffer. Naming the
    // program separately avoids guessing where its path ends at a space. TRUE passes on the
    // inheritable handles, and the null environment means the parent's.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.c_str(), &startup, &process)) {
      break;
    }
    // Other errors fail at once; three tries mean at most two pauses, 400 ms in all.
    if (attempt == kStartTries || GetLastError() != ERROR_INTERNAL_ERROR) {
      *error = "cannot start " + request.args[0] + ": " + LastError();
      return std::nullopt;
    }
    Sleep(kStartRetryPauseMs);
  }
  const Handle child(process.hProcess);
  // Not used further, but the thread handle has to be closed as well.
  const Handle thread(process.hThread);

  const DWORD waited = WaitForSingleObject(child.get(), static_cast<DWORD>(limit.count()));
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(child.get(), kKilledExitCode);
    // TerminateProcess only starts the ending; this wait makes sure the child is gone before the
    // caller goes on.
    WaitForSingleObject(child.get(), INFINITE);
    *error = request.args[0] + " ran longer than " + std::to_string(limit.count()) +
             " ms and was killed";
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(child.get(), &code)) {
    *error = "no exit status from " + request.args[0] + ": " + LastError();
    return std::nullopt;
  }
  // Codes above the int range come out negative: 0xC0000005, an access violation, becomes
  // -1073741819.
  return static_cast<int>(code);
}

std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix,
                             std::string* error) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 generator(seed());
  // sizeof counts the terminating zero: 37 - 2 = 35 is the index of the last character, as the
  // bounds are inclusive.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  for (int attempt = 0; attempt < kUniqueTries; ++attempt) {
    std::string folder = parent + "/" + prefix + "-";
    for (int i = 0; i < 6; ++i) folder += kLetters[pick(generator)];
    std::error_code failure;
    // False without an error means the folder already exists, so another name is drawn; a real
    // error ends the search at once.
    if (std::filesystem::create_directory(folder, failure)) return folder;
    if (failure) {
      *error = "cannot make the folder " + folder + ": " + failure.message();
      return {};
    }
  }
  *error = "no unused folder name under " + parent;
  return {};
}

}  // namespace loftan::test
