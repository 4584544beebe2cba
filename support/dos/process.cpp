#include "support/dos/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/dos/child_start.h"
#include "support/dos/common/host_handles.h"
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
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) ThrowErrno(errno);
    // A path that filled the buffer may have been cut short.
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto slash = path.rfind('/');
  // The host names its programs by absolute paths; anything else is no
  // place to look for the interpreter.
  if (slash == std::string::npos) ThrowErrno(ENOENT);
  return slash == 0 ? "/" : path.substr(0, slash);
}

void RunChild(const std::string& program, const std::vector<std::string>& arguments,
              int workingDirectory, ChildScreen screen,
              const std::function<void(std::string_view)>& onOutput) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ChildStart start;
  start.program = program.c_str();
  start.arguments = argv.data();
  start.environment = environ;
  if (workingDirectory != kWorkingDirectory) start.workingDirectory = workingDirectory;
  Pipe pipe;
  if (screen == ChildScreen::kCaptured) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno(errno);
    pipe.read = ends[0];
    pipe.write = ends[1];
    start.output = ChildOutput::kToHandle;
    start.handle = pipe.write;
  } else if (fcntl(kStandardError, F_GETFD) >= 0) {
    start.output = ChildOutput::kJoinedToStandardError;
  } else {
    // The program has no standard error: what the command shows goes
    // nowhere, and no file the command opens can take the screen's place.
    start.output = ChildOutput::kNowhere;
  }

  const StartedChild child = StartChild(start);
  if (child.pid < 0) {
    if (child.error == ENOMEM || child.error == EAGAIN) ThrowCode(kInsufficientMemory);
    ThrowErrno(child.error);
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
  WaitFor(child.pid);
}

}  // namespace dos
