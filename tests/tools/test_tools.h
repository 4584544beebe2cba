#pragma once

// Helpers for tests that run the real executables in temporary directories.

#include <optional>
#include <string>
#include <vector>

namespace test_tools {

std::string TallyupExe();
std::string TallycmdExe();
std::string FastClockLibrary();
std::string FaultShimLibrary();
// tests/tools/interpreter_probe.cpp
std::string InterpreterProbe();
std::string SourceDir();

// The line of a source file (such as "README.md") that begins with `start`
// once its indentation is left out, without the indentation; empty when
// none does. Tests run the commands the documentation gives as written.
std::string DocumentedLine(const std::string& file, const std::string& start);

// The environment entries that preload the fast clock into a program. A
// sanitizer build must be told that its runtime no longer comes first.
std::vector<std::string> FastClockEnvironment();
// The same for any preloaded libraries.
std::vector<std::string> PreloadEnvironment(const std::vector<std::string>& libraries);

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
// For root, in the build tree instead: root's runs follow no path through
// a directory that others may write.
class TempDir {
 public:
  // The directory's name is `prefix` and six random characters.
  explicit TempDir(const std::string& under = "", const std::string& prefix = "tallyup-test-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A fresh directory on another file system than TempDir's, with a short
// path: under /dev/shm, or for root, whose runs follow no path through a
// directory that others may write as /dev/shm is, on a file system that
// only root may write, mounted on /mnt in a mount namespace that the test
// process takes for itself. path() is empty where there is none.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& prefix);
  ~OtherFileSystemDir();
  OtherFileSystemDir(const OtherFileSystemDir&) = delete;
  OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;
  std::string path() const { return dir_ ? dir_->path() : ""; }
  std::string operator/(const std::string& name) const { return path() + "/" + name; }

 private:
  std::optional<TempDir> dir_;
  std::string mounted_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeDirectory(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> ListNames(const std::string& directory);

struct RunOptions {
  std::string cwd;
  std::vector<std::string> env;           // extra NAME=VALUE entries
  std::vector<std::string> unset;         // names removed from the environment
  std::string input;                      // standard input's bytes (a pipe)
  std::optional<long> fileSizeLimit;      // RLIMIT_FSIZE in bytes
  std::optional<long> addressSpaceLimit;  // RLIMIT_AS in bytes
  // RLIMIT_NOFILE: handles 0 to the limit less one, with only the standard
  // handles open at the start.
  std::optional<long> openFileLimit;
  int cwdHandle = -1;  // a directory handle to start in, in place of `cwd`
  // Run as this user (uid and gid, no other groups); a test run as root
  // can so meet what another user meets.
  std::optional<unsigned> user;
  bool fastClock = false;  // preload the fast clock
  std::string faults;      // host calls that fail (tests/tools/fault_shim.cpp)
  int timeoutSeconds = 120;
};

struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with standard output and standard error as pipes.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

// How often `c` stands in `text`.
int CountOf(const std::string& text, char c);

// The lines of a CR LF text, or of one with other line ends (a redirected
// run's output has LF).
std::vector<std::string> Lines(const std::string& text, const std::string& lineEnd = "\r\n");

// `text` as one word of a shell command line, whatever it holds.
std::string ShellQuote(const std::string& text);

// Bytes written as CR LF lines.
std::string CrLf(const std::vector<std::string>& lines);
// Bytes written as LF lines: the stream form of the screens.
std::string Lf(const std::vector<std::string>& lines);

}  // namespace test_tools
