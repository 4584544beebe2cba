#pragma once

// Sites in temporary directories for running the real program into real
// faults, and the checks of what each fault leaves on disk and on screen.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/site_tools.h"
#include "tests/tools/test_tools.h"

namespace faults {

using test_tools::ErrorShown;
using test_tools::kEndMarker;
using test_tools::kStartMarker;
using test_tools::Lines;
using test_tools::ListFile;
using test_tools::PageLines;
using test_tools::Record;

// The line a record or the total gets on the page: "lead count trail".
std::string CountLine(const std::string& lead, int count, const std::string& trail);

// A page of one record "A:" and a "Total:", both counting "files": as it
// is before a run (its list "old"), and as a run over `files` files makes
// it.
std::string OneRecordOldPage();
std::string OneRecordPage(int files);

// The fatal report's message and step, when its line is in the output and
// has the report's exact form.
struct FatalReport {
  std::string message;
  int step = 0;
};
std::optional<FatalReport> FatalShown(const std::string& out);

// A run removes its temporary page when it ends; kept from doing so (its
// removal made to fail), it leaves it to be looked at. For RunOptions'
// faults.
inline constexpr const char* kTemporaryPageKept = "unlinkat:tallyup.aaa=EPERM";

// Runs the program in `dir` with standard output redirected and the fast
// clock preloaded.
test_tools::RunResult RunTallyup(const std::string& dir, const std::vector<std::string>& args,
                                 test_tools::RunOptions options = {});

// What a page on disk is after a run, judged against its bytes before the
// run and the complete new page.
enum class PageState { kOld, kNew, kMissing, kOther };
PageState StateOf(const std::string& path, const std::string& oldBytes,
                  const std::string& newBytes);
const char* Describe(PageState state);

// A run of the program in a process group of its own, with its output
// thrown away, for tests that signal it from outside.
class BackgroundRun {
 public:
  // What each standard handle of the program is: /dev/null unless told.
  struct Handles {
    std::string input = "/dev/null";
    std::string output = "/dev/null";
    std::string error = "/dev/null";
    bool closeInput = false;
    bool closeOutput = false;
    bool closeError = false;
    int outputDescriptor = -1;  // a descriptor of the test's own to use as standard output
  };
  BackgroundRun(const std::string& dir, const std::vector<std::string>& args);
  // `env`: NAME=VALUE entries besides the program's own environment.
  BackgroundRun(const std::string& dir, const std::vector<std::string>& args,
                const Handles& handles, const std::vector<std::string>& env = {});
  // Kills the whole group (the program and any command it runs) if it is
  // still there.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void SignalGroup(int signalNumber);
  // The program alone, not the command it runs.
  void SignalProgram(int signalNumber);
  // The wait status; the group is killed first if it has not ended after
  // `seconds`.
  int Wait(int seconds = 60);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Another user of the host, in a child of the test (which runs as root):
// `uid`, with the group of that number and `groups` besides, in `dir`.
struct HostUser {
  uid_t uid;
  std::vector<gid_t> groups;
};

// What `action` answers, done once as `user` in `dir`.
bool AsUser(const HostUser& user, const std::string& dir, const std::function<bool()>& action);

// `user` at work in `dir` until the test ends it: `move`, again and again.
class UserAtWork {
 public:
  UserAtWork(const HostUser& user, const std::string& dir, const std::function<void()>& move);
  ~UserAtWork();
  UserAtWork(const UserAtWork&) = delete;
  UserAtWork& operator=(const UserAtWork&) = delete;

 private:
  pid_t pid_ = -1;
};

// The host's own file flags (chattr +a, +i): set or cleared on a file;
// false where the file system or the user cannot.
inline constexpr int kAppendOnlyFlag = 0x00000020;  // FS_APPEND_FL
inline constexpr int kImmutableFlag = 0x00000010;   // FS_IMMUTABLE_FL
bool SetInodeFlag(const std::string& path, int flag, bool on);

}  // namespace faults
