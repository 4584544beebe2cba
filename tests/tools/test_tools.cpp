#include "tests/tools/test_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_tools {

std::string TallyupExe() { return TALLYUP_EXE; }
std::string TallycmdExe() { return TALLYCMD_EXE; }
std::string FastClockLibrary() { return FAST_CLOCK_LIBRARY; }
std::string FaultShimLibrary() { return FAULT_SHIM_LIBRARY; }
std::string SourceDir() { return TALLYUP_SOURCE_DIR; }

TempDir::TempDir(const std::string& under, const std::string& prefix) {
  std::string base = under;
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only; give the owner write access back first.
  // Never through a link: chmod follows one, and a test's link to "/"
  // would take the root's permissions away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) chmod(it->path().c_str(), 0700);
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void MakeDirectory(const std::string& path) { std::filesystem::create_directories(path); }

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

int CountOf(const std::string& text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

std::string Lf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\n";
  return bytes;
}

std::vector<std::string> FastClockEnvironment() { return PreloadEnvironment({FastClockLibrary()}); }

std::vector<std::string> PreloadEnvironment(const std::vector<std::string>& libraries) {
  std::string preload = "LD_PRELOAD=";
  for (const auto& library : libraries) {
    if (&library != &libraries.front()) preload += ':';
    preload += library;
  }
  if (const char* other = std::getenv("LD_PRELOAD"); other && *other) {
    preload += std::string(":") + other;
  }
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* other = std::getenv("ASAN_OPTIONS"); other && *other) {
    asan += std::string(":") + other;
  }
  return {preload, asan};
}

namespace {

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

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0)
    throw std::runtime_error("pipe");
  const std::vector<std::string> env = ChildEnvironment(options);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.cwdHandle >= 0 && fchdir(options.cwdHandle) != 0) _exit(126);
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
    // Set last: what the child still makes before exec must fit.
    std::optional<rlimit> addressSpace;
    if (options.addressSpaceLimit) {
      addressSpace = rlimit{static_cast<rlim_t>(*options.addressSpaceLimit),
                            static_cast<rlim_t>(*options.addressSpaceLimit)};
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (addressSpace) setrlimit(RLIMIT_AS, &*addressSpace);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  std::size_t written = 0;
  if (options.input.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    if (!outOpen) fds[0].fd = -1;
    if (!errOpen) fds[1].fd = -1;
    poll(fds, 3, 200);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          (i == 0 ? outOpen : errOpen) = false;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    if (inPipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n =
          write(inPipe[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == options.input.size()) {
        close(inPipe[1]);
        inPipe[1] = -1;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  if (inPipe[1] >= 0) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace test_tools
