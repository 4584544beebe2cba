#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

#include "tests/faults/fault_site.h"

extern char** environ;

namespace faults {

bool SetInodeFlag(const std::string& path, int flag, bool on) {
  const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return false;
  int flags = 0;
  bool done = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | flag : flags & ~flag;
    done = ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(handle);
  return done;
}

std::string CountLine(const std::string& lead, int count, const std::string& trail) {
  return lead + " " + std::to_string(count) + " " + trail;
}

std::optional<FatalReport> FatalShown(const std::string& out) {
  static const std::regex line(
      "\r?\n([A-Za-z/ -]+) in line ([0-9]+) of module TALLYUP  at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r?\n");
  std::smatch match;
  if (!std::regex_search(out, match, line)) return std::nullopt;
  return FatalReport{match[1].str(), std::stoi(match[2].str())};
}

test_tools::RunResult RunTallyup(const std::string& dir, const std::vector<std::string>& args,
                                 test_tools::RunOptions options) {
  // The error screen's pause in a fiftieth of a second: these tests show it
  // many times.
  options.env.push_back("FAST_CLOCK_SPEED=1000");
  // Nothing here may hang: a run that does is a fault of its own.
  if (options.timeoutSeconds == 120) options.timeoutSeconds = 60;
  return test_tools::RunTallyup(dir, args, options);
}

PageState StateOf(const std::string& path, const std::string& oldBytes,
                  const std::string& newBytes) {
  if (!test_tools::Exists(path)) return PageState::kMissing;
  const std::string bytes = test_tools::ReadFile(path);
  if (bytes == oldBytes) return PageState::kOld;
  if (bytes == newBytes) return PageState::kNew;
  return PageState::kOther;
}

const char* Describe(PageState state) {
  switch (state) {
    case PageState::kOld:
      return "the old page";
    case PageState::kNew:
      return "the complete new page";
    case PageState::kMissing:
      return "no page at all";
    case PageState::kOther:
      return "a page that is neither the old nor the new one";
  }
  return "?";
}

BackgroundRun::BackgroundRun(const std::string& dir, const std::vector<std::string>& args)
    : BackgroundRun(dir, args, Handles{}) {}

BackgroundRun::BackgroundRun(const std::string& dir, const std::vector<std::string>& args,
                             const Handles& handles) {
  std::vector<std::string> argv = {test_tools::TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The fast clock, in case the run ends on the error screen.
  std::vector<std::string> env;
  const std::vector<std::string> clock = test_tools::FastClockEnvironment();
  auto replaced = [&](const std::string& entry) {
    if (entry.rfind("FAST_CLOCK_SPEED=", 0) == 0) return true;
    for (const auto& c : clock) {
      if (entry.rfind(c.substr(0, c.find('=') + 1), 0) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!replaced(*e)) env.emplace_back(*e);
  }
  env.insert(env.end(), clock.begin(), clock.end());
  env.push_back("FAST_CLOCK_SPEED=1000");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    setpgid(0, 0);
    auto place = [](int fd, const std::string& path, int flags, bool closed) {
      if (closed) {
        close(fd);
        return;
      }
      const int opened = open(path.c_str(), flags);
      if (opened < 0) _exit(125);
      if (opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    };
    if (handles.outputDescriptor >= 0) {
      dup2(handles.outputDescriptor, 1);
      close(handles.outputDescriptor);
    } else {
      place(1, handles.output, O_WRONLY, handles.closeOutput);
    }
    place(0, handles.input, O_RDONLY, handles.closeInput);
    place(2, handles.error, O_WRONLY, handles.closeError);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    std::vector<char*> rawEnv;
    for (auto& e : env) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    execve(raw[0], raw.data(), rawEnv.data());
    _exit(127);
  }
  // Both sides set the group, so that a signal sent at once finds it.
  setpgid(pid_, pid_);
}

BackgroundRun::~BackgroundRun() {
  if (!reaped_) {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

void BackgroundRun::SignalGroup(int signalNumber) { kill(-pid_, signalNumber); }

int BackgroundRun::Wait(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  reaped_ = true;
  // A command the program was running when it died belongs to the group.
  kill(-pid_, SIGKILL);
  return status;
}

}  // namespace faults
