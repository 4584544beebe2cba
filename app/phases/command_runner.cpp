#include "app/phases/command_runner.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dos/failures.h"
#include "dos/lookup.h"
#include "dos/names.h"
#include "host/child_programs.h"
#include "host/processes.h"
#include "host/terminal.h"
#include "support/console/console.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace app {
namespace {

constexpr const char* kCompanionInterpreter = "tallycmd";

// Enough of what the interpreter says for a reason to quote.
constexpr std::size_t kSaidLimit = 512;

// The host path of the program a person names by an absolute name (as
// COMSPEC names the command interpreter): in DOS or host form, each
// component found whatever its case, and a name on a drive the host does not
// have, or above the root, as it stands; a host that finds program names
// itself takes it as written.
std::string ProgramPath(std::string_view written) {
  if (host::FindsProgramNames()) return std::string(written);
  const dos::LongPath path = dos::ParseLongPath(written, {});
  // No other drive exists: its programs cannot be found.
  if (path.otherDrive || path.aboveRoot) return std::string(written);
  return dos::LookUp(host::kWorkingDirectory, host::RootPath(path.drive), path.components).path;
}

}  // namespace

std::string CommandRunner::Said() const {
  std::string said;
  std::vector<std::string_view> lines;
  std::string_view rest = said_;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
    lines.push_back(line);
    if (!said.empty()) said += "; ";
    said += line;
  }
  return said;
}

// Where the program is installed is asked once: a run starts its
// interpreter three times for every directory.
host::HostError CommandRunner::FindInstalledInterpreter() {
  if (!installedInterpreter_.empty()) return {};
  lean::Text path;
  if (const host::HostError error = host::ProgramBeside(kCompanionInterpreter, path);
      error.failed()) {
    return error;
  }
  installedInterpreter_ = path;
  return {};
}

void CommandRunner::RunCommand(std::string_view command) {
  if (command.size() > kCommandLimit) {
    errors::RaiseError(errors::kIllegalFunctionCall, errors::Cause::kCommandTooLong);
  }
  // The environment is the program's own: nothing else changes it.
  if (!comspecRead_) {
    if (lean::Text value; host::EnvironmentValue("COMSPEC=", value)) comspec_ = std::string(value);
    comspecRead_ = true;
  }
  const std::optional<std::string>& comspec = comspec_;
  // A relative name would be looked up from the working directory, where
  // anyone who may write it could put an interpreter of their own.
  if (comspec && dos::IsRelativeLongPath(*comspec)) {
    errors::RaisedError error(errors::kIllegalFunctionCall);
    errors::NameFile(error, *comspec, "");
    error.detail.cause = errors::Cause::kRelativeInterpreter;
    throw error;
  }
  std::string interpreter;
  std::optional<dos::Failure> notStarted;
  if (comspec) {
    interpreter = ProgramPath(*comspec);
  } else if (const host::HostError error = FindInstalledInterpreter(); error.failed()) {
    // Where the program is installed is not known: the companion
    // interpreter is not found, and never looked for in the working
    // directory, where anyone who may write it could put one.
    notStarted = dos::FailureOf(error);
  } else {
    interpreter = installedInterpreter_;
  }

  console_.BeforeCommand();
  std::string screenText;
  std::optional<host::ChildKilled> killed;
  if (!notStarted) {
    // Read by the program in every run, so that a failure can quote what
    // the interpreter said.
    const host::ChildScreen screen =
        apart_ ? host::ChildScreen::kCapturedApart : host::ChildScreen::kCaptured;
    host::CommandTextToLog log;
    const host::ChildEnd end = host::RunChild(
        interpreter, {"/C", std::string(command)}, workingDirectory_, screen,
        [&](std::string_view bytes) {
          said_.append(bytes.substr(0, kSaidLimit - std::min(kSaidLimit, said_.size())));
          // Without a screen, what the command shows goes where it
          // would have gone by itself, as it comes, with the line ends of
          // the program's log.
          if (console_.StreamMode()) {
            log.Write(bytes);
          } else {
            screenText.append(bytes);
          }
        });
    if (end.error.failed()) {
      notStarted = dos::FailureOf(
          end.error, end.starting ? dos::HostService::kChildStart : dos::HostService::kFiles);
    }
    killed = end.killed;
    log.Finish();
  }
  // What the command wrote stands among the progress dots, and they go on
  // behind it on the same row rather than below it.
  while (!screenText.empty() && (screenText.back() == '\n' || screenText.back() == '\r')) {
    screenText.pop_back();
  }
  console_.ShowCommandOutput(screenText);
  console_.AfterCommand();

  // The interpreter is named as COMSPEC names it, or as installed.
  const std::string_view named = comspec ? std::string_view(*comspec) : kCompanionInterpreter;
  if (notStarted) {
    errors::RaisedError error(errors::ChildStartErrorNumber(*notStarted));
    error.detail.hostError = notStarted->hostError;
    error.detail.cause = errors::Cause::kInterpreterNotStarted;
    errors::NameFile(error, named, interpreter);
    throw error;
  }
  // Whatever a killed command wrote stops anywhere: a listing cut short
  // would be counted as the directory's.
  if (killed) {
    errors::RaisedError error(errors::kDeviceFault);
    errors::NameFile(error, named, interpreter);
    error.detail.cause = errors::Cause::kInterpreterKilled;
    error.detail.why = killed->signalName;
    throw error;
  }
}

}  // namespace app
