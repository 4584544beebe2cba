#pragma once

// The Windows build's programs run under wine, beside this build's own on
// the same sites: how to start them, their names as wine sees them, and the
// faults that only another Windows process or a wine drive can make.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/test_tools.h"

namespace wine {

// The interpreter that COMSPEC names for tallyup.exe: the companion
// tallycmd.exe, or wine's own cmd.exe (wine's registry sets COMSPEC so).
enum class Interpreter { kTallycmd, kCmd };
std::string NameOf(Interpreter interpreter);
inline void PrintTo(Interpreter interpreter, std::ostream* out) { *out << NameOf(interpreter); }

// A program of the Windows build, such as "tallyup.exe", as a host path.
std::string WindowsProgram(const std::string& name);
// A host path as wine's programs name it: on drive Z:, which is the host's /.
std::string WindowsPath(const std::string& hostPath);
// The wine prefix the tests share with one wineserver kept running.
std::string WinePrefix();
// The environment entries that every wine process of the tests gets.
std::vector<std::string> WineEnvironment();

// The words that run tallyup.exe with `args` under wine, COMSPEC naming
// `interpreter`; and the same as one line for /bin/sh.
std::vector<std::string> TallyupWords(Interpreter interpreter,
                                      const std::vector<std::string>& args);
// The same with COMSPEC naming the program at `comspec`, a host path.
std::vector<std::string> TallyupWordsWithComspec(const std::string& comspec,
                                                 const std::vector<std::string>& args);
std::string ShellLine(const std::vector<std::string>& words);

// tallyup.exe run in `dir` with standard output and error as pipes.
test_tools::RunResult RunWindowsTallyup(const std::string& dir,
                                        const std::vector<std::string>& args,
                                        Interpreter interpreter,
                                        test_tools::RunOptions options = {});

// A wine program (such as "reg" or "cmd") run in `dir` with `args`.
test_tools::RunResult RunWineProgram(const std::string& dir, const std::vector<std::string>& words,
                                     test_tools::RunOptions options = {});

// True when a run stopped because wine failed to start the interpreter (5
// at a step that starts it, the host's reason one wine gives for no cause
// of the program's): wine does so now and then on a loaded machine, where
// the same run passes again.
bool WineCouldNotStartTheInterpreter(const test_tools::RunResult& result);
// Runs `run` once more when that is what stopped it; a run stopped before
// its first command has changed nothing.
test_tools::RunResult RunOnceMoreWhereWineFailed(const std::function<test_tools::RunResult()>& run);

// A file held open for reading by another Windows process, for as long as
// this object lives or until it lets go, shared as `sharing` says: "none",
// "read", "read-write", "read-delete" or "all".
class HeldFile {
 public:
  explicit HeldFile(const std::string& hostPath, const std::string& sharing = "none");
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Whether the other process had the file when it was asked for it.
  bool held() const { return held_; }
  // The other process closes the file and ends; this returns once it has.
  void LetGo();

 private:
  int pid_ = -1;
  int input_ = -1;
  bool held_ = false;
};

// A small tmpfs mounted for the test on the directory that wine's drive T:
// is linked to. Mounting needs root (CI runs as root): `reason` says why
// there is none otherwise.
class SmallDisk {
 public:
  explicit SmallDisk(long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }
  // Fills the disk with a file of its own until `left` bytes are free.
  void FillLeaving(long left);

 private:
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace wine
