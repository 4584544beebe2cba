#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/failure_line.h"
#include "app/memory_reserve.h"
#include "app/notices.h"
#include "app/phases/command_runner.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/run_driver.h"
#include "app/run_ending_services.h"
#include "app/run_trap.h"
#include "app/screens.h"
#include "app/settings_loading.h"
#include "support/console/console.h"
#include "support/dos/command_tail.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/directory_lock.h"
#include "support/dos/terminal.h"
#include "support/errors/error_numbers.h"
#include "support/errors/raise.h"
#include "support/errors/run_ending.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace app {
namespace {

// Everything a run needs is made inside the run, so that a failure while
// making it ends in the fatal report like any other. Gives the run's exit
// status.
int RunTallyup(int argc, char** argv, const InstallationSettings& settings,
               const RunDirectory& directory) {
  auto console = console::Console::StartConsole(ScreensNeed(settings));
  errors::ErrorTrap trap;
  files::Channels channels(directory.held.handle());
  CommandRunner commands(*console, directory.held.handle());
  RunState state;
  dos::WorkingDirectoryLock lock(directory.held.handle());
  files::PageReplacement replacement;
  Notices notices;
  Run run{*console, trap,        channels, commands, state,
          lock,     replacement, settings, notices,  directory};
  RunEndingServices ending(*console, channels, lock, notices);
  return RunUnderTrap(run, ending, [&] { RunProgram(run, ending, dos::CommandTail(argc, argv)); });
}

}  // namespace

// The line goes straight to standard output (with LF line ends unless that
// is a terminal), the terminal is given back, the key prompt comes as
// always, and standard error gets its line.
int ReportWithoutConsole(int number) {
  char line[errors::kFatalReportLineLimit];
  const std::size_t length = errors::FormatFatalReportLine(number, 0, 0, line);
  const std::string_view lineEnd = dos::IsTerminal(dos::kStandardOutput) ? "\r\n" : "\n";
  dos::GiveTerminalBackNow();
  dos::WriteIgnoringFailures(dos::kStandardOutput, lineEnd);
  dos::WriteIgnoringFailures(dos::kStandardOutput, std::string_view(line, length));
  dos::WriteIgnoringFailures(dos::kStandardOutput, lineEnd);
  if (dos::IsTerminal(dos::kStandardInput) && dos::IsTerminal(dos::kStandardOutput)) {
    dos::WriteIgnoringFailures(dos::kStandardOutput, "\r\nHit any key to return to system");
    dos::FlushKeysAndWaitForOne();
    dos::WriteIgnoringFailures(dos::kStandardOutput, "\r\n");
  }
  char failure[96];
  const int failureLength = std::snprintf(
      failure, sizeof failure, "%s: error %d at step 0: %.*s\n", kProgramName, number,
      static_cast<int>(errors::ErrorMessage(number).size()), errors::ErrorMessage(number).data());
  if (failureLength > 0) {
    dos::WriteIgnoringFailures(dos::kStandardError, JournalPrefix(Severity::kError));
    dos::WriteIgnoringFailures(
        dos::kStandardError,
        std::string_view(failure,
                         std::min(sizeof failure - 1, static_cast<std::size_t>(failureLength))));
  }
  return errors::ExitStatusOf(number);
}

int RunTallyupProgram(int argc, char** argv) {
  // Before anything is opened: no file of the run can take a standard
  // handle's number.
  host::MakeStandardHandlesSafe();
  // A closed standard output is a failed write that goes unnoticed, and a
  // file size limit is a full disk: neither is a reason to die.
  dos::IgnoreFailureSignals();
  if (!KeepMemoryReserve()) return ReportWithoutConsole(errors::kOutOfMemory);
  try {
    const InstallationSettings settings = LoadSettings(SettingsFiles());
    // Before anything of the run is opened: the directory it works in, and
    // for root, the directory owner's rights in place of its own.
    const RunDirectory directory = TakeRunDirectory();
    return RunTallyup(argc, argv, settings, directory);
  } catch (const SettingsError& error) {
    WriteStandardErrorLine(Severity::kError, SettingsErrorLine(error));
    return errors::kUsageStatus;
  } catch (const std::bad_alloc&) {
    return ReportWithoutConsole(errors::kOutOfMemory);
  } catch (...) {
    return ReportWithoutConsole(errors::kInternalError);
  }
}

}  // namespace app
