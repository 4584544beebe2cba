#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors.h"
#include "host/files.h"

namespace host {

// What a command shows, carried to the program's standard error where
// there is no screen, as a log takes it: on Windows each CR LF becomes the LF
// that ends the program's own lines; every other control byte is escaped as
// standard error's lines escape them (lean::EscapeControlBytes).
class CommandTextToLog {
 public:
  void Write(std::string_view bytes);
  // Once the command has ended: what still waits.
  void Finish();

 private:
  // Windows alone: the last piece ended with a CR.
  [[maybe_unused]] bool carriageReturn_ = false;
};

// Where the child's screen output goes.
enum class ChildScreen {
  kCaptured,       // a pipe whose bytes are handed to the caller as they come
  kStandardError,  // the program's standard error, as CommandTextToLog takes it
  // As kCaptured, for a run that has become another user (POSIX): the child
  // holds nothing of the program's. It runs in a session of its own with no
  // terminal, with that user's login environment (HOME, USER, LOGNAME and
  // SHELL of the user's entry, a plain PATH) and of the program's own
  // environment only COMSPEC, TERM and the locale's entries.
  kCapturedApart,
};

// A child that a signal ended (POSIX hosts): whatever it was writing stops
// where it stood.
struct ChildKilled {
  int signal = 0;
  std::string signalName;  // for a person: "signal 9 (SIGKILL)"
};

// How a child program's run ended. Not started: the host's error, in the
// start itself (`starting`: a child program's start runs out of other
// things than a file service does) or in what it needed first (its pipe,
// the null device). No error: the child ran, and `killed` tells whether a
// signal ended it.
struct ChildEnd {
  host::HostError error{};
  bool starting = false;
  std::optional<ChildKilled> killed{};
};

// Starts `program` with `arguments` (argv[1] on) in the directory of the
// handle `workingDirectory` (the current one for kWorkingDirectory) with the
// current environment, and waits until it has ended. The child gets its
// three standard handles and no other handle of the program's, and ends with
// the program (on Windows, through a job of the run's that kills it on
// close). On POSIX its standard input is never the program's: it is the
// run's lock while one is held (directories.h), so that the child holds
// the directory until it has ended, else the null device. On Windows
// cmd.exe is told /D before the arguments. An exit status is not looked at.
ChildEnd RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  host::Handle workingDirectory, ChildScreen screen,
                  const std::function<void(std::string_view)>& onOutput);

// Ends the child that RunChild waits for, if any, at once, and returns when
// it has ended: for the path of a signal (on Windows a console event) that
// ends the run, before the run's files are removed, so that no command
// makes one again behind it. Safe in a POSIX signal handler.
void EndChildNow() noexcept;

}  // namespace host
