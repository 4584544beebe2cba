// TALLYUP: brings the file counts on a web page up to date.

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "app/error_screen.h"
#include "app/failure_line.h"
#include "app/memory_reserve.h"
#include "app/notices.h"
#include "app/phases/command_runner.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/run_driver.h"
#include "app/run_ending_services.h"
#include "app/screens.h"
#include "app/settings_loading.h"
#include "support/console/console.h"
#include "support/dos/command_tail.h"
#include "support/dos/directory_lock.h"
#include "support/dos/terminal.h"
#include "support/errors/error_numbers.h"
#include "support/errors/raise.h"
#include "support/errors/run_ending.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace {

constexpr int kInternalError = 51;

// The exception being handled, as a raised error. Failures that no
// operation turned into a number of its own are internal errors.
errors::RaisedError RaisedFailure() {
  try {
    throw;
  } catch (errors::RaisedError& error) {
    return std::move(error);
  } catch (const std::bad_alloc&) {
    return errors::RaisedError(errors::kOutOfStringSpace);
  } catch (...) {
    return errors::RaisedError(kInternalError);
  }
}

// The one trap of the run: a numbered error goes to the error screen once;
// anything after that, or anything unnumbered, ends in the fatal report.
[[noreturn]] void Fail(app::Run& run, app::RunEndingServices& ending, errors::RaisedError failure) {
  if (!run.trap.Raise(failure.number, std::move(failure.detail))) {
    errors::FatalReport(run.trap, ending);
  }
  try {
    app::ShowErrorScreen(run, ending);
  } catch (const errors::RunEnded&) {
    throw;
  } catch (...) {
    errors::RaisedError fatal = RaisedFailure();
    run.trap.Raise(fatal.number, std::move(fatal.detail));
  }
  errors::FatalReport(run.trap, ending);
}

// Everything a run needs is made inside the run, so that a failure while
// making it ends in the fatal report like any other. Gives the run's exit
// status.
int RunTallyup(int argc, char** argv, const app::InstallationSettings& settings,
               const app::RunDirectory& directory) {
  auto console = console::Console::StartConsole(app::ScreensNeed(settings));
  errors::ErrorTrap trap;
  files::Channels channels(directory.held.handle());
  app::CommandRunner commands(*console, directory.held.handle());
  app::RunState state;
  dos::WorkingDirectoryLock lock(host::Handle{directory.held.handle()});
  files::PageReplacement replacement;
  app::Notices notices;
  app::Run run{*console, trap,        channels, commands, state,
               lock,     replacement, settings, notices,  directory};
  app::RunEndingServices ending(*console, channels, lock, notices);
  try {
    try {
      app::RunProgram(run, ending, dos::CommandTail(argc, argv));
    } catch (const errors::RunEnded&) {
      throw;
    } catch (...) {
      Fail(run, ending, RaisedFailure());
    }
  } catch (const errors::RunEnded& ended) {
    return ended.status;
  }
  return errors::kInternalErrorStatus;
}

// The fatal report of a run that could not even make its console or its
// trap, or whose fatal report itself failed: memory ran out. It takes no
// memory: the line goes straight to standard output (with LF line ends
// unless that is a terminal), the terminal is given back, the key prompt
// comes as always, and standard error gets its line. Gives the exit status.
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
      failure, sizeof failure, "%s: error %d at step 0: %.*s\n", app::kProgramName, number,
      static_cast<int>(errors::ErrorMessage(number).size()), errors::ErrorMessage(number).data());
  if (failureLength > 0) {
    dos::WriteIgnoringFailures(
        dos::kStandardError,
        std::string_view(failure,
                         std::min(sizeof failure - 1, static_cast<std::size_t>(failureLength))));
  }
  return errors::ExitStatusOf(number);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output is a failed write that goes unnoticed, and a
  // file size limit is a full disk: neither is a reason to die.
  dos::IgnoreFailureSignals();
  if (!app::KeepMemoryReserve()) return ReportWithoutConsole(errors::kOutOfMemory);
  try {
    const app::InstallationSettings settings = app::LoadSettings(app::SettingsFiles());
    // Before anything of the run is opened: the directory it works in, and
    // for root, the directory owner's rights in place of its own.
    const app::RunDirectory directory = app::TakeRunDirectory();
    return RunTallyup(argc, argv, settings, directory);
  } catch (const app::SettingsError& error) {
    dos::WriteIgnoringFailures(dos::kStandardError, app::SettingsErrorLine(error));
    return errors::kUsageStatus;
  } catch (const std::bad_alloc&) {
    return ReportWithoutConsole(errors::kOutOfMemory);
  } catch (...) {
    return ReportWithoutConsole(kInternalError);
  }
}
