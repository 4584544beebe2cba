#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/errors.h"
#include "host/files.h"

namespace console {
class Console;
}

namespace app {

// Runs commands through the command interpreter: the one named by the
// environment's COMSPEC entry, or the companion interpreter installed
// beside the program.
class CommandRunner {
 public:
  // The interpreter starts in the directory of the handle `workingDirectory`;
  // `apart` for a run that has become another user: the interpreter then
  // holds nothing of the program's (host::ChildScreen::kCapturedApart).
  CommandRunner(console::Console& console, host::Handle workingDirectory, bool apart)
      : console_(console), workingDirectory_(workingDirectory), apart_(apart) {}

  // Returns when the command has ended; what the command itself achieved
  // is not looked at. A command of more than 124 characters is error 5 and
  // nothing runs; a relative COMSPEC is error 5, and nothing runs; an
  // interpreter that cannot be started is error 7 (no memory) or 5; one
  // that a signal ended is error 25.
  void RunCommand(std::string_view command);

  // The longest command the interpreter takes: DOS's 127-character command
  // tail less the "/C " in front of it.
  static constexpr std::size_t kCommandLimit = 124;

  // What the interpreter wrote for the screen since the last ForgetSaid,
  // each line once, in the order said: "Access denied; File not found". A
  // failure's reason quotes it.
  std::string Said() const;
  void ForgetSaid() { said_.clear(); }

 private:
  // The companion interpreter beside the program, into
  // installedInterpreter_; the host's error when it cannot tell where that is.
  host::HostError FindInstalledInterpreter();

  console::Console& console_;
  host::Handle workingDirectory_;
  bool apart_;
  std::string installedInterpreter_;
  bool comspecRead_ = false;
  std::optional<std::string> comspec_;
  std::string said_;
};

}  // namespace app
