#include <fcntl.h>
#include <unistd.h>

#include "support/dos/child_start_posix.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_handle_posix.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/common/name_lookup.h"
#include "support/dos/dos_error.h"
#include "support/dos/process.h"
#include "support/dos/working_directory.h"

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

[[noreturn]] void ThrowNotStarted(int error) {
  throw host::DosError{host::FailureOf(host::HostError{error}, host::HostService::kChildStart)};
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
    if (n < 0) ThrowHostError(host::LastHostError());
    // A path that filled the buffer may have been cut short.
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  // The host names its programs by paths; anything else is no place to look
  // for the interpreter.
  if (path.find('/') == std::string::npos) ThrowHostError(host::HostError{ENOENT});
  return host::ParentOfHostPath(path);
}

std::string ProgramBeside(std::string_view name) {
  return host::JoinHostPath(ExecutableDirectory(), name);
}

std::string ProgramPath(std::string_view written) {
  const host::LongPath path =
      host::ParseLongPath(written, host::IsRelativeLongPath(written)
                                       ? CurrentDirectoryComponents(host::WrittenDrive(written))
                                       : std::vector<std::string>{});
  // No other drive exists: its programs cannot be found.
  if (path.otherDrive || path.aboveRoot) return std::string(written);
  return host::LookUp(host::kWorkingDirectory, host::RootPath(path.drive), path.components).path;
}

void RunChild(const std::string& program, const std::vector<std::string>& arguments,
              host::Handle workingDirectory, ChildScreen screen,
              const std::function<void(std::string_view)>& onOutput) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ChildStart start;
  start.program = program.c_str();
  start.arguments = argv.data();
  start.environment = environ;
  if (workingDirectory != host::kWorkingDirectory) {
    start.workingDirectory = host::DescriptorOf(workingDirectory);
  }
  Pipe pipe;
  if (screen == ChildScreen::kCaptured) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowHostError(host::LastHostError());
    pipe.read = ends[0];
    pipe.write = ends[1];
    start.output = ChildOutput::kToHandle;
    start.handle = pipe.write;
  }

  const StartedChild child = StartChild(start);
  if (child.pid < 0) ThrowNotStarted(child.error);

  if (pipe.read >= 0) {
    close(pipe.write);
    pipe.write = -1;
    char buffer[4096];
    std::size_t got = 0;
    while (!host::ReadSome(host::HandleOf(pipe.read), buffer, sizeof buffer, got).failed() &&
           got > 0) {
      onOutput(std::string_view(buffer, got));
    }
  }
  WaitForChild(child.pid);
}

}  // namespace dos
