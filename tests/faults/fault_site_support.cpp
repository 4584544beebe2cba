#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "tests/faults/fault_site.h"
#include "tests/tools/child_process.h"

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

std::string OneRecordOldPage() {
  return test_tools::CrLf(PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
}

std::string OneRecordPage(int files) {
  return test_tools::CrLf(
      PageLines({"<HTML>"}, {CountLine("A:", files, "files"), CountLine("Total:", files, "files")},
                {"</HTML>"}));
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
                             const Handles& handles, const std::vector<std::string>& env) {
  std::vector<std::string> argv = {test_tools::TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The fast clock, in case the run ends on the error screen.
  test_tools::RunOptions options{.cwd = dir, .env = {"FAST_CLOCK_SPEED=1000"}, .fastClock = true};
  options.env.insert(options.env.end(), env.begin(), env.end());
  std::vector<int> opened;
  auto openHandle = [&](const std::string& path, int flags, bool closed) {
    if (closed) return -1;
    const int handle = open(path.c_str(), flags | O_CLOEXEC);
    if (handle < 0) throw std::runtime_error("open " + path);
    opened.push_back(handle);
    return handle;
  };
  test_tools::ChildHandles child;
  child.input = openHandle(handles.input, O_RDONLY, handles.closeInput);
  child.output = handles.outputDescriptor >= 0
                     ? handles.outputDescriptor
                     : openHandle(handles.output, O_WRONLY, handles.closeOutput);
  child.error = openHandle(handles.error, O_WRONLY, handles.closeError);
  pid_ = test_tools::StartChild(argv, options, child, true);
  for (const int handle : opened) close(handle);
}

BackgroundRun::~BackgroundRun() {
  if (!reaped_) {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

void BackgroundRun::SignalGroup(int signalNumber) { kill(-pid_, signalNumber); }

void BackgroundRun::SignalProgram(int signalNumber) { kill(pid_, signalNumber); }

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

namespace {

// In a child of the test: never returns to the test's own code as root.
void Become(const HostUser& user, const std::string& dir) {
  if (chdir(dir.c_str()) != 0 || setgroups(user.groups.size(), user.groups.data()) != 0 ||
      setgid(user.uid) != 0 || setuid(user.uid) != 0) {
    _exit(100);
  }
}

}  // namespace

bool AsUser(const HostUser& user, const std::string& dir, const std::function<bool()>& action) {
  const pid_t pid = fork();
  if (pid == 0) {
    Become(user, dir);
    _exit(action() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

UserAtWork::UserAtWork(const HostUser& user, const std::string& dir,
                       const std::function<void()>& move) {
  pid_ = fork();
  if (pid_ == 0) {
    Become(user, dir);
    for (;;) move();
  }
}

UserAtWork::~UserAtWork() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace faults
