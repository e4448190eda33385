// Child processes through posix_spawn, waited for with waitpid; polled so that a runaway child
// is killed at its time limit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "child_process.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child this
// process's environment, including variables set with setenv.
extern char** environ;

namespace loftan::test {
namespace {

constexpr auto kFirstPoll = std::chrono::microseconds(200);
constexpr auto kLongestPoll = std::chrono::milliseconds(10);

}  // namespace

std::optional<int> RunProcess(const ProcessRequest& request, std::chrono::milliseconds limit,
                              std::string* error) {
  // posix_spawn wants writable char pointers, so argv points into this copy, which has to stay
  // unchanged until the spawn returns.
  std::vector<std::string> args = request.args;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The child performs these actions in the order they are added.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Relative to the folder: the chdir comes first.
  switch (request.standard_output) {
    case StandardOutput::kFile:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, request.stdout_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case StandardOutput::kClosed: posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO); break;
    case StandardOutput::kUnwritable:
      // O_CREAT lets the open succeed when the file is missing; the descriptor is valid, but the
      // child's writes to it fail.
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, request.stdout_path.c_str(),
                                       O_RDONLY | O_CREAT, 0644);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, request.stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  // The result is the error number itself, not errno. argv[0] is used as a path, with no PATH
  // search.
  const int spawn_error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    *error = "cannot start " + request.args[0] + ": " + std::strerror(spawn_error);
    return std::nullopt;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  using Micros = std::chrono::microseconds;
  // The pause doubles from 200 us through 400, 800 and so on to 6400, then stays at 10 ms, so
  // short children are noticed quickly and long ones cost little polling.
  Micros pause = kFirstPoll;
  int wait_status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &wait_status, WNOHANG);
    if (done == child) break;
    // An interrupted wait is no failure: it falls through to the deadline check and polls again.
    if (done < 0 && errno != EINTR) {
      *error = std::string("waitpid: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(child, &wait_status, 0);
      *error = request.args[0] + " ran longer than " + std::to_string(limit.count()) +
               " ms and was killed";
      return std::nullopt;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<Micros>(pause * 2, kLongestPoll);
  }
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child ended by SIGKILL from elsewhere gives 128 + 9 = 137.
  if (WIFSIGNALED(wait_status)) return kSignalStatusBase + WTERMSIG(wait_status);
  *error = request.args[0] + " ended in an unknown way";
  return std::nullopt;
}

std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix,
                             std::string* error) {
  std::string pattern = parent + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the finished name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a folder from " + pattern + ": " + std::strerror(errno);
    return {};
  }
  return pattern;
}

}  // namespace loftan::test
