// Outputs on POSIX systems: fopen's exclusive mode, access(2), links followed one by one under
// the kernel's rule for links in shared folders, descriptor paths, attributes kept, and the
// temporary files removed by a signal's handler (so only async-signal-safe calls there).
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/system/output_system.h"

namespace loftan::file {
namespace {

namespace fs = std::filesystem;

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

bool NamesDescriptor(const fs::path& absolute) {
  const std::string path = absolute.lexically_normal().string();
  const std::string_view text(path);
  if (text == "/dev/stdin" || text == "/dev/stdout" || text == "/dev/stderr") return true;
  if (text.starts_with("/dev/fd/")) return true;
  return text.starts_with("/proc/") && text.find("/fd/") != std::string_view::npos;
}

// A link in a sticky folder that anyone may write, owned by neither the caller nor the folder's
// owner: as the kernel's protected_symlinks rule, which a path resolved here would bypass.
bool Planted(const struct stat& link, const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
         link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
// The trace's file, a picture being written and a probe: a few at a time.
Slot slots[8];
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // delivered once this handler returns: the default end, 128 + signal
}

}  // namespace

PathFacts ExaminePath(const std::string& path) {
  PathFacts facts;
  std::error_code error;
  fs::path current = fs::absolute(path, error);
  if (error) return facts;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (NamesDescriptor(current)) facts.names_descriptor = true;
    fs::path prefix = current.root_path();
    const fs::path rest = current.relative_path();
    bool followed = false;
    for (auto part = rest.begin(); part != rest.end() && !followed; ++part) {
      const fs::path folder = prefix;
      prefix /= *part;
      struct stat link {};
      if (::lstat(prefix.c_str(), &link) != 0) return facts;  // not there (yet): no link
      if (!S_ISLNK(link.st_mode)) continue;
      struct stat folder_status {};
      if (::stat(folder.c_str(), &folder_status) == 0 && Planted(link, folder_status)) {
        facts.planted_link = prefix.string();
        facts.planted_in = folder.string();
        return facts;
      }
      char target[PATH_MAX];
      const ssize_t length = ::readlink(prefix.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return facts;
      fs::path next(std::string(target, static_cast<std::size_t>(length)));
      if (next.is_relative()) next = folder / next;
      for (++part; part != rest.end(); ++part) next /= *part;
      current = next;
      followed = true;
    }
    if (!followed) return facts;
  }
  return facts;
}

bool SameFileAsStandardOutput(const std::string& path) {
  struct stat file {};
  struct stat out {};
  return ::stat(path.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

void KeepAttributes(std::FILE* file, const fs::path& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  const int fd = ::fileno(file);
  // Owner and group where allowed (root; or a group the caller is in), before the mode, since
  // a change of owner may clear mode bits. Failing that, the file is the caller's, as a new one.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  // The permissions only: a set-user-ID bit on a picture would be a surprise.
  ::fchmod(fd, old.st_mode & 0777);
}

void RememberTemporary(const fs::path& path) {
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return;
  for (Slot& slot : slots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, text.c_str(), text.size() + 1);
    slot.used.store(true);
    return;
  }
}

void ForgetTemporary(const fs::path& path) {
  for (Slot& slot : slots) {
    if (slot.used.load() && path.native() == slot.path) slot.used.store(false);
  }
}

void StopOnSignals() {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigfillset(&action.sa_mask);  // one stopping signal at a time
    ::sigaction(signal_number, &action, nullptr);
  }
}

std::FILE* CreateNew(const std::filesystem::path& path) {
  // "x": exclusive creation; "e": close on exec. The mode is the usual one, after the umask.
  return std::fopen(path.c_str(), "wbxe");
}

int WriteAccess(const std::filesystem::path& path) {
  // Without any write bit a file is read-only, even for root, who could override it.
  constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      (status.st_mode & kAnyWriteBit) == 0) {
    return EACCES;
  }
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

}  // namespace loftan::file
