#include "support/dos/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/dos/dos_error.h"
#include "support/dos/terminal.h"

extern char** environ;

namespace dos {
namespace {

// Closes a pipe's ends however the start goes.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

void WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<std::string> EnvironmentValue(std::string_view prefix) {
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    if (text.substr(0, prefix.size()) == prefix) return std::string(text.substr(prefix.size()));
  }
  return std::nullopt;
}

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return ".";
  path.resize(static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

void RunChild(const std::string& program, const std::vector<std::string>& arguments,
              ChildScreen screen, const std::function<void(std::string_view)>& onOutput) {
  Pipe pipe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (screen == ChildScreen::kCaptured) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno(errno);
    pipe.read = ends[0];
    pipe.write = ends[1];
    posix_spawn_file_actions_adddup2(&actions, pipe.write, kStandardOutput);
    posix_spawn_file_actions_adddup2(&actions, pipe.write, kStandardError);
  } else if (fcntl(kStandardError, F_GETFD) >= 0) {
    posix_spawn_file_actions_adddup2(&actions, kStandardError, kStandardOutput);
  } else {
    // The program has no standard error: what the command shows goes
    // nowhere, and no file the command opens can take the screen's place.
    posix_spawn_file_actions_addopen(&actions, kStandardOutput, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, kStandardOutput, kStandardError);
  }

  // The child gets the signals as the system gives them, not as the program
  // set them for its own running.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&defaults, s);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  const int failed =
      posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    if (failed == ENOMEM || failed == EAGAIN) ThrowCode(kInsufficientMemory);
    ThrowErrno(failed);
  }

  if (pipe.read >= 0) {
    close(pipe.write);
    pipe.write = -1;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipe.read, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      onOutput(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
  WaitFor(child);
}

}  // namespace dos
