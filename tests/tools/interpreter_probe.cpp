// Stands in for the command interpreter (named by COMSPEC through a link in
// a directory of the test's) and tells what it was given: for each start it
// appends to probe.txt in its working directory its process, session and
// terminal, its user, each handle it holds and where it leads, and each
// entry of its environment, then ends with a blank line. While a file
// "hold" stands beside the link it waits (at most a minute), so that a test
// can look at it, or attack it, from outside. It lists nothing. Test use
// only.
//
//   interpreter_probe /C COMMAND

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

std::string Beside(const char* program, const char* name) {
  std::string path = program;
  const auto slash = path.rfind('/');
  path = slash == std::string::npos ? "." : path.substr(0, slash);
  return path + "/" + name;
}

// The seventh field of /proc/self/stat: the controlling terminal's device
// number, 0 for none.
std::string TerminalNumber() {
  char text[1024] = {};
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return "?";
  const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[n] = '\0';
  const char* at = std::strrchr(text, ')');
  int field = 2;
  while (at != nullptr && *at != '\0' && field < 7) {
    if (*at++ == ' ') ++field;
  }
  std::string number;
  while (at != nullptr && *at != '\0' && *at != ' ') number += *at++;
  return number;
}

}  // namespace

int main(int, char** argv) {
  const std::string hold = Beside(argv[0], "hold");
  for (int i = 0; i < 6000 && access(hold.c_str(), F_OK) == 0; ++i) usleep(10000);

  std::string report;
  report += "pid " + std::to_string(getpid()) + "\n";
  report += "ppid " + std::to_string(getppid()) + "\n";
  report += "sid " + std::to_string(getsid(0)) + "\n";
  report += "pgid " + std::to_string(getpgid(0)) + "\n";
  report += "tty " + TerminalNumber() + "\n";
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  report += std::string("dev-tty ") + (terminal >= 0 ? "opened" : std::strerror(errno)) + "\n";
  if (terminal >= 0) close(terminal);
  report += "uid " + std::to_string(getuid()) + "\n";
  if (DIR* handles = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(handles)) {
      if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(handles)) continue;
      char target[PATH_MAX] = {};
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      report += std::string("fd ") + entry->d_name + " " + (n >= 0 ? target : "?") + "\n";
    }
    closedir(handles);
  }
  for (char** e = environ; e && *e; ++e) report += std::string("env ") + *e + "\n";
  report += "\n";
  const int out = open("probe.txt", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return 1;
  const bool written =
      write(out, report.data(), report.size()) == static_cast<ssize_t>(report.size());
  close(out);
  return written ? 0 : 1;
}
