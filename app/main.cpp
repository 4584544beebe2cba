// TALLYUP: brings the file counts on a web page up to date.

#include <new>

#include "app/error_screen.h"
#include "app/memory_reserve.h"
#include "app/phases/command_runner.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/run_driver.h"
#include "app/run_ending_services.h"
#include "app/screens.h"
#include "support/console/console.h"
#include "support/dos/command_tail.h"
#include "support/dos/directory_lock.h"
#include "support/dos/terminal.h"
#include "support/errors/raise.h"
#include "support/errors/run_ending.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace {

constexpr int kInternalError = 51;

// The error number of the exception being handled. Failures that no
// operation turned into a number of its own are internal errors.
int RaisedNumber() {
  try {
    throw;
  } catch (const errors::RaisedError& error) {
    return error.number;
  } catch (const std::bad_alloc&) {
    return errors::kOutOfStringSpace;
  } catch (...) {
    return kInternalError;
  }
}

// The one trap of the run: a numbered error goes to the error screen once;
// anything after that, or anything unnumbered, ends in the fatal report.
[[noreturn]] void Fail(app::Run& run, app::RunEndingServices& ending, int number) {
  if (!run.trap.Raise(number)) errors::FatalReport(run.trap, ending);
  try {
    app::ShowErrorScreen(run, ending);
  } catch (const errors::RunEnded&) {
    throw;
  } catch (...) {
    run.trap.Raise(RaisedNumber());
  }
  errors::FatalReport(run.trap, ending);
}

// Everything a run needs is made inside the run, so that a failure while
// making it ends in the fatal report like any other.
void RunTallyup(int argc, char** argv, const app::RunDirectory& directory) {
  auto console = console::Console::StartConsole(app::ScreensNeed());
  errors::ErrorTrap trap;
  files::Channels channels(directory.held.handle());
  app::CommandRunner commands(*console, directory.held.handle());
  app::RunState state;
  dos::WorkingDirectoryLock lock(directory.held.handle());
  files::PageReplacement replacement;
  app::Run run{*console, trap, channels, commands, state, lock, replacement, directory};
  app::RunEndingServices ending(*console, channels, lock);
  try {
    try {
      app::RunProgram(run, ending, dos::CommandTail(argc, argv));
    } catch (const errors::RunEnded&) {
      throw;
    } catch (...) {
      Fail(run, ending, RaisedNumber());
    }
  } catch (const errors::RunEnded&) {
  }
}

// The fatal report of a run that could not even make its console or its
// trap, or whose fatal report itself failed: memory ran out. It takes no
// memory: the line goes straight to standard output, the terminal is given
// back, and the key prompt comes as always.
void ReportWithoutConsole(int number) {
  char line[errors::kFatalReportLineLimit];
  const std::size_t length = errors::FormatFatalReportLine(number, 0, 0, line);
  dos::GiveTerminalBackNow();
  dos::WriteIgnoringFailures(dos::kStandardOutput, "\r\n");
  dos::WriteIgnoringFailures(dos::kStandardOutput, std::string_view(line, length));
  dos::WriteIgnoringFailures(dos::kStandardOutput, "\r\n");
  if (dos::IsTerminal(dos::kStandardInput) && dos::IsTerminal(dos::kStandardOutput)) {
    dos::WriteIgnoringFailures(dos::kStandardOutput, "\r\nHit any key to return to system");
    dos::FlushKeysAndWaitForOne();
    dos::WriteIgnoringFailures(dos::kStandardOutput, "\r\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output is a failed write that goes unnoticed, and a
  // file size limit is a full disk: neither is a reason to die.
  dos::IgnoreFailureSignals();
  // Before anything of the run is opened: the directory it works in, and
  // for root, the directory owner's rights in place of its own.
  const app::RunDirectory directory = app::TakeRunDirectory();
  if (!app::KeepMemoryReserve()) {
    ReportWithoutConsole(errors::kOutOfMemory);
    return 0;
  }
  try {
    RunTallyup(argc, argv, directory);
  } catch (const std::bad_alloc&) {
    ReportWithoutConsole(errors::kOutOfMemory);
  } catch (...) {
    ReportWithoutConsole(kInternalError);
  }
  return 0;
}
