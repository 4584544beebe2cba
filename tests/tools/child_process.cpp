#include "tests/tools/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

extern char** environ;

namespace test_tools {
namespace {

// In the child: each handle is first moved above the standard ones, so
// that placing one cannot overwrite another that is still to be placed.
void PlaceHandles(const ChildHandles& handles) {
  const int given[3] = {handles.input, handles.output, handles.error};
  int moved[3];
  for (int k = 0; k < 3; ++k) {
    moved[k] = given[k] < 0 ? -1 : fcntl(given[k], F_DUPFD_CLOEXEC, 3);
    if (given[k] >= 0 && moved[k] < 0) _exit(125);
  }
  for (int k = 0; k < 3; ++k) {
    if (given[k] > 2) close(given[k]);
  }
  for (int k = 0; k < 3; ++k) {
    if (moved[k] < 0) {
      close(k);
    } else {
      dup2(moved[k], k);
      close(moved[k]);
    }
  }
}

void SetLimits(const RunOptions& options) {
  if (options.fileSizeLimit) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit),
                 static_cast<rlim_t>(*options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.openFileLimit) {
    // Only the standard handles count against it: none of the test's own.
    close_range(3, ~0U, 0);
    const rlimit limit{static_cast<rlim_t>(*options.openFileLimit),
                       static_cast<rlim_t>(*options.openFileLimit)};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  std::vector<std::string> env;
  auto removed = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    for (const auto& u : options.unset)
      if (u == name) return true;
    for (const auto& e : options.env)
      if (e.substr(0, e.find('=')) == name) return true;
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!removed(*e)) env.emplace_back(*e);
  }
  for (const auto& e : options.env) env.push_back(e);
  std::vector<std::string> preloaded;
  if (options.fastClock) preloaded.push_back(FastClockLibrary());
  if (!options.faults.empty()) {
    preloaded.push_back(FaultShimLibrary());
    env.push_back("TALLYUP_TEST_FAULTS=" + options.faults);
  }
  if (!preloaded.empty()) {
    for (const auto& entry : PreloadEnvironment(preloaded)) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      env.push_back(entry);
    }
  }
  return env;
}

pid_t StartChild(const std::vector<std::string>& argv, const RunOptions& options,
                 const ChildHandles& handles, bool ownGroup) {
  const std::vector<std::string> env = ChildEnvironment(options);
  // Made before the fork: the child only sets and calls.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::optional<rlimit> addressSpace;
  if (options.addressSpaceLimit) {
    addressSpace = rlimit{static_cast<rlim_t>(*options.addressSpaceLimit),
                          static_cast<rlim_t>(*options.addressSpaceLimit)};
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (ownGroup) setpgid(0, 0);
    PlaceHandles(handles);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.cwdHandle >= 0 && fchdir(options.cwdHandle) != 0) _exit(126);
    SetLimits(options);
    if (options.user &&
        (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0)) {
      _exit(125);
    }
    // Set last: what the child still does before exec must fit.
    if (addressSpace) setrlimit(RLIMIT_AS, &*addressSpace);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // Both sides set the group, so that a signal sent at once finds it.
  if (ownGroup) setpgid(pid, pid);
  return pid;
}

}  // namespace test_tools
