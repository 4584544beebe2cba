#include "app/phases/command_runner.h"

#include <optional>

#include "support/console/console.h"
#include "support/dos/process.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace app {
namespace {

constexpr const char* kCompanionInterpreter = "tallycmd";

}  // namespace

// Where the program is installed is asked once: a run starts its
// interpreter three times for every directory.
const std::string& CommandRunner::InstalledInterpreter() {
  if (installedInterpreter_.empty()) {
    installedInterpreter_ = dos::ProgramBeside(kCompanionInterpreter);
  }
  return installedInterpreter_;
}

void CommandRunner::RunCommand(std::string_view command) {
  if (command.size() > kCommandLimit) errors::RaiseError(errors::kIllegalFunctionCall);
  // The environment is the program's own: nothing else changes it.
  if (!comspecRead_) {
    comspec_ = dos::EnvironmentValue("COMSPEC=");
    comspecRead_ = true;
  }
  const std::optional<std::string>& comspec = comspec_;
  std::string interpreter;
  std::optional<host::Failure> notStarted;
  try {
    interpreter = comspec ? dos::ProgramPath(*comspec) : InstalledInterpreter();
  } catch (const host::DosError& error) {
    if (comspec) {
      // The working directory cannot be had: the name is tried as it stands.
      interpreter = *comspec;
    } else {
      // Where the program is installed is not known: the companion
      // interpreter is not found, and never looked for in the working
      // directory, where anyone who may write it could put one.
      notStarted = error.failure;
    }
  }

  console_.BeforeCommand();
  std::string screenText;
  if (!notStarted) {
    try {
      dos::RunChild(
          interpreter, {"/C", std::string(command)}, workingDirectory_,
          console_.StreamMode() ? dos::ChildScreen::kStandardError : dos::ChildScreen::kCaptured,
          [&](std::string_view bytes) { screenText.append(bytes); });
    } catch (const host::DosError& error) {
      notStarted = error.failure;
    }
  }
  // What the command wrote stands among the progress dots, and they go on
  // behind it on the same row rather than below it.
  while (!screenText.empty() && (screenText.back() == '\n' || screenText.back() == '\r')) {
    screenText.pop_back();
  }
  console_.ShowCommandOutput(screenText);
  console_.AfterCommand();

  if (notStarted) {
    // The interpreter is named as COMSPEC names it, or as installed.
    errors::RaisedError error(errors::ChildStartErrorNumber(*notStarted));
    error.detail.hostError = notStarted->hostError;
    errors::NameFile(error, comspec ? std::string_view(*comspec) : kCompanionInterpreter,
                     interpreter);
    throw error;
  }
}

}  // namespace app
