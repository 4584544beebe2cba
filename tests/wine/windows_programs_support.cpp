#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/wine/windows_programs.h"

namespace wine {
namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

std::string NameOf(Interpreter interpreter) {
  return interpreter == Interpreter::kTallycmd ? "tallycmd" : "cmd";
}

std::string WindowsProgram(const std::string& name) {
  return FromEnvironment("TALLYUP_WINDOWS_PROGRAMS", TALLYUP_WINDOWS_PROGRAMS) + "/" + name;
}

std::string WindowsPath(const std::string& hostPath) {
  std::string path = std::string("Z:") + hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string WinePrefix() { return FromEnvironment("WINEPREFIX", TALLYUP_WINE_PREFIX); }

std::vector<std::string> WineEnvironment() {
  return {std::string("WINEPREFIX=") + WinePrefix(), "WINEDEBUG=-all"};
}

std::vector<std::string> TallyupWords(Interpreter interpreter,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words = {TALLYUP_WINE};
  if (interpreter == Interpreter::kCmd) {
    words.push_back(WindowsProgram("tallyup.exe"));
    words.insert(words.end(), args.begin(), args.end());
    return words;
  }
  return TallyupWordsWithComspec(WindowsProgram("tallycmd.exe"), args);
}

std::vector<std::string> TallyupWordsWithComspec(const std::string& comspec,
                                                 const std::vector<std::string>& args) {
  // COMSPEC comes from wine's registry, not from the host's environment:
  // cmd sets it for the one program it starts, whose exit status it passes on.
  std::string line = std::string("set COMSPEC=") + WindowsPath(comspec) + "&& " +
                     WindowsPath(WindowsProgram("tallyup.exe"));
  for (const auto& arg : args) line += " " + arg;
  return {TALLYUP_WINE, "cmd", "/c", line};
}

std::string ShellLine(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += test_tools::ShellQuote(word);
  }
  return line;
}

test_tools::RunResult RunWindowsTallyup(const std::string& dir,
                                        const std::vector<std::string>& args,
                                        Interpreter interpreter, test_tools::RunOptions options) {
  options.cwd = dir;
  const auto environment = WineEnvironment();
  options.env.insert(options.env.end(), environment.begin(), environment.end());
  return test_tools::Run(TallyupWords(interpreter, args), options);
}

test_tools::RunResult RunWineProgram(const std::string& dir, const std::vector<std::string>& words,
                                     test_tools::RunOptions options) {
  options.cwd = dir;
  const auto environment = WineEnvironment();
  options.env.insert(options.env.end(), environment.begin(), environment.end());
  std::vector<std::string> all = {TALLYUP_WINE};
  all.insert(all.end(), words.begin(), words.end());
  return test_tools::Run(all, options);
}

HeldFile::HeldFile(const std::string& hostPath, const std::string& sharing) {
  // No other child of the test may hold an end: the helper's input must
  // end when this object lets go.
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const std::vector<std::string> words = {TALLYUP_WINE, WindowsProgram("hold_file.exe"),
                                          WindowsPath(hostPath), sharing};
  const auto environment = WineEnvironment();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  input_ = toChild[1];
  // The helper says "held" once it has the file, or ends without a word.
  std::string said;
  char buffer[64];
  ssize_t n;
  while (said.find('\n') == std::string::npos &&
         (n = read(fromChild[0], buffer, sizeof buffer)) > 0) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  close(fromChild[0]);
  held_ = said == "held\n";
}

HeldFile::~HeldFile() { LetGo(); }

void HeldFile::LetGo() {
  // Its standard input's end lets the helper go.
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ > 0) {
    int status;
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

SmallDisk::SmallDisk(long bytes) {
  // Wine lists only the drives that were there when its services started,
  // so drive T: is linked to an empty directory beforehand and the disk is
  // mounted there.
  std::error_code error;
  const std::string drive = WinePrefix() + "/dosdevices/t:";
  path_ = std::filesystem::read_symlink(drive, error).string();
  if (error || !std::filesystem::is_directory(path_)) {
    reason_ =
        "drive T: of the wine prefix is not linked to a directory before wine starts "
        "(scripts/windows-test.sh links it)";
    return;
  }
  const std::string options = std::string("size=") + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    reason_ = std::string("no tmpfs can be mounted here (") + std::strerror(errno) +
              "): mounting one needs root";
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // Detached, so that a process of wine's still holding a file there
  // cannot keep the mount.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::FillLeaving(long left) {
  struct statvfs disk;
  if (statvfs(path_.c_str(), &disk) != 0) throw std::runtime_error("statvfs");
  const long free = static_cast<long>(disk.f_bavail * disk.f_frsize);
  if (free <= left) return;
  test_tools::WriteFile(path_ + "/filler", std::string(static_cast<std::size_t>(free - left), 'x'));
}

bool WineCouldNotStartTheInterpreter(const test_tools::RunResult& result) {
  if (result.exitCode != 5) return false;
  for (const char* step : {"54", "56", "57"}) {
    const std::string line = std::string("tallyup: error 5 at step ") + step + ": ";
    const std::size_t at = result.err.find(line);
    if (at == std::string::npos) continue;
    const std::size_t end = result.err.find('\n', at);
    std::string rest = result.err.substr(at, end == std::string::npos ? end : end - at);
    if (rest.ends_with('\r')) rest.pop_back();
    if (rest.ends_with(": cannot start the interpreter: Internal error")) return true;
  }
  return false;
}

test_tools::RunResult RunOnceMoreWhereWineFailed(
    const std::function<test_tools::RunResult()>& run) {
  test_tools::RunResult result = run();
  if (WineCouldNotStartTheInterpreter(result)) result = run();
  return result;
}

}  // namespace wine
