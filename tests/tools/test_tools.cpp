#include "tests/tools/test_tools.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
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

#include "tests/tools/child_process.h"

namespace test_tools {

std::string TallyupExe() { return TALLYUP_EXE; }
std::string TallycmdExe() { return TALLYCMD_EXE; }
std::string FastClockLibrary() { return FAST_CLOCK_LIBRARY; }
std::string FaultShimLibrary() { return FAULT_SHIM_LIBRARY; }
std::string InterpreterProbe() { return INTERPRETER_PROBE; }
std::string SourceDir() { return TALLYUP_SOURCE_DIR; }

std::string DocumentedLine(const std::string& file, const std::string& start) {
  std::istringstream text(ReadFile(SourceDir() + "/" + file));
  for (std::string line; std::getline(text, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with(start)) return line;
  }
  return "";
}

namespace {

// Whether every directory from the root down to `path` is root's and
// writable by root alone, as a run of root's requires of each directory it
// passes through.
bool OnRootsGroundAlone(const std::string& path) {
  for (std::filesystem::path at(path); !at.empty(); at = at.parent_path()) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return false;
    }
    if (at == at.root_path()) break;
  }
  return true;
}

// Where root's tests make their directories: in the build tree, unless the
// build tree lies below a directory that others may write (a clone in
// /tmp) or another user's, which root's runs refuse to pass through.
std::string RootsTestDirectory() {
  const std::string inBuildTree = TALLYUP_ROOTS_TEST_DIRECTORY;
  const std::string buildTree = std::filesystem::path(inBuildTree).parent_path();
  return OnRootsGroundAlone(buildTree) ? inBuildTree : "/run/tallyup-tests";
}

}  // namespace

TempDir::TempDir(const std::string& under, const std::string& prefix) {
  std::string base = under;
  if (base.empty() && geteuid() == 0) {
    // A run of root's follows no path through a directory that others may
    // write, as /tmp is: root's tests work where only root may.
    static const std::string roots = RootsTestDirectory();
    base = roots;
    if (mkdir(base.c_str(), 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error("mkdir " + base);
    }
  } else if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + (base.ends_with("/") ? "" : "/") + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

namespace {

// Root's own file system for OtherFileSystemDir, in a mount namespace that
// the test process takes for itself once: mounts made there are seen by
// the test and the programs it starts alone, and go with it.
bool MountOwnFileSystem(const std::string& at) {
  static const bool apart =
      unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return apart && mount("tallyup-other", at.c_str(), "tmpfs", 0, "mode=0755,size=64m") == 0;
}

}  // namespace

OtherFileSystemDir::OtherFileSystemDir(const std::string& prefix) {
  if (geteuid() != 0) {
    if (access("/dev/shm", W_OK) == 0) dir_.emplace("/dev/shm", prefix);
    return;
  }
  struct stat mnt {};
  if (stat("/mnt", &mnt) != 0 || !S_ISDIR(mnt.st_mode) || !MountOwnFileSystem("/mnt")) return;
  mounted_ = "/mnt";
  dir_.emplace("/mnt", prefix);
}

OtherFileSystemDir::~OtherFileSystemDir() {
  dir_.reset();
  if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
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

std::vector<std::string> Lines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(lineEnd, start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  return lines;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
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

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  // The test's ends close in the child as it starts the program.
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
      pipe2(inPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  const pid_t pid = StartChild(argv, options, {inPipe[0], outPipe[1], errPipe[1]});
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
