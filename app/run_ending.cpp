#include "app/run_ending.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/failure_line.h"
#include "app/notices.h"
#include "app/run.h"
#include "host/directories.h"
#include "host/files.h"
#include "host/terminal.h"
#include "support/console/console.h"
#include "support/errors/error_numbers.h"
#include "support/errors/error_trap.h"
#include "support/errors/step_table.h"
#include "support/files/channels.h"

namespace app {
namespace {

// The code segment shown in the fatal report's address; the offset is the
// failure point itself, so each statement has its own fixed address.
constexpr unsigned kCodeSegment = 0x1F00;

// Closes every channel, then gives the working directory up: the run has
// nothing more to write, whatever the closing raised. The run's own files
// go before its lock: while it is held no other run of the directory can
// have made files of those names.
void CloseAll(Run& run) {
  try {
    run.channels.CloseAll();
  } catch (...) {
    host::RemoveRunFiles();
    run.lock.Release();
    throw;
  }
  host::RemoveRunFiles();
  run.lock.Release();
}

// Every channel is released even when closing one fails, so a bounded number
// of retries empties the table. It runs once also with nothing open: the
// run's end gives up what it holds besides its channels.
void CloseEverythingQuietly(Run& run) {
  int tries = 0;
  do {
    try {
      CloseAll(run);
    } catch (const errors::RaisedError&) {
    }
  } while (run.channels.AnyOpen() && ++tries < 512);
}

// Standard input and standard output are both the console. A silent
// console (-q) shows nobody the prompt, so no key is awaited.
bool BothHandlesAreConsole(const Run& run) {
  return run.console.Watched() && host::IsTerminal(host::kStandardInput) &&
         host::IsTerminal(host::kStandardOutput);
}

// A short fixed pause, the keys typed so far discarded, one key awaited.
void WaitForKey(Run& run) {
  run.console.Flush();
  host::FlushKeysAndWaitForOne();
}

// With no memory to spare, the numbers alone.
void TellFailure(const errors::ErrorTrap::Recorded& failure) {
  try {
    WriteStandardErrorLine(Severity::kError,
                           FailureLine(failure.number, failure.step, failure.detail));
  } catch (const std::bad_alloc&) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s: error %d at step %u", kProgramName,
                                     failure.number, static_cast<unsigned>(failure.step));
    if (length > 0) {
      host::WriteIgnoringFailures(host::kStandardError, JournalPrefix(Severity::kError));
      host::WriteIgnoringFailures(
          host::kStandardError,
          std::string_view(line, std::min(sizeof line - 1, static_cast<std::size_t>(length))));
      host::WriteIgnoringFailures(host::kStandardError, "\n");
    }
  }
}

// Once the screen is given back: the lines the run has for standard error,
// its notices and then one line for each failure the trap recorded.
void TellStandardError(const Run& run) {
  for (const Notices::Notice& notice : run.notices.Lines()) {
    WriteStandardErrorLine(notice.severity, notice.line);
  }
  if (run.trap.Trapped()) TellFailure(*run.trap.Trapped());
  if (run.trap.Fatal()) TellFailure(*run.trap.Fatal());
  // Told once: a signal from here on adds nothing.
  host::SetSignalReport({}, {});
}

}  // namespace

int ExitStatusOf(int errorNumber) {
  return errors::IsNumbered(errorNumber) ? errorNumber : kInternalErrorStatus;
}

int EndRun(Run& run, Outcome outcome) {
  // Decided before ErrorNumber is cleared: after the error screen the
  // status is the number that screen showed.
  int status = 0;
  if (run.trap.Trapped()) {
    status = ExitStatusOf(run.trap.Trapped()->number);
  } else if (outcome == Outcome::kUsage) {
    status = kUsageStatus;
  } else if (outcome == Outcome::kWouldChange) {
    status = kWouldChangeStatus;
  } else if (outcome == Outcome::kWarned) {
    status = kWarnedStatus;
  }
  run.trap.ClearErrorNumber();
  run.trap.SetInHandler();
  CloseAll(run);
  run.console.FinishConsole();
  TellStandardError(run);
  return status;
}

std::size_t FormatFatalReportLine(int errorNumber, unsigned step, unsigned failurePoint,
                                  char (&line)[kFatalReportLineLimit]) {
  const std::string_view message = errors::ErrorMessage(errorNumber);
  const int length =
      std::snprintf(line, sizeof line, "%.*s in line %u of module TALLYUP  at address %04X:%04X",
                    static_cast<int>(message.size()), message.data(), step, kCodeSegment & 0xFFFF,
                    failurePoint & 0xFFFF);
  return length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1);
}

std::string FatalReportLine(int errorNumber, unsigned step, unsigned failurePoint) {
  char line[kFatalReportLineLimit];
  return std::string(line, FormatFatalReportLine(errorNumber, step, failurePoint, line));
}

int FatalReport(Run& run) {
  errors::ErrorTrap& trap = run.trap;
  const unsigned step = errors::FindStep(trap.FailurePoint());
  run.console.WriteDirect("\r\n");
  run.console.WriteDirect(FatalReportLine(trap.ErrorNumber(), step, trap.FailurePoint()));
  run.console.WriteDirect("\r\n");
  trap.SetInHandler();
  CloseEverythingQuietly(run);
  if (trap.ErrorNumber() != 0 && BothHandlesAreConsole(run)) {
    run.console.WriteDirect("\r\nHit any key to return to system");
    WaitForKey(run);
    run.console.WriteDirect("\r\n");
  }
  run.console.FinishConsole();
  TellStandardError(run);
  return ExitStatusOf(trap.ErrorNumber());
}

void PrepareSignalReport(const Run& run) {
  try {
    const bool journal = host::StandardErrorIsJournal();
    std::string text;
    for (const Notices::Notice& notice : run.notices.Lines()) {
      text += StandardErrorText(notice.severity, notice.line, journal);
    }
    for (const auto* failure : {&run.trap.Trapped(), &run.trap.Fatal()}) {
      if (*failure) {
        text += StandardErrorText(
            Severity::kError, FailureLine((*failure)->number, (*failure)->step, (*failure)->detail),
            journal);
      }
    }
    host::SetSignalReport(text, {});
  } catch (const std::bad_alloc&) {
    // The report stays as it was: the lines so far, and that the run was
    // interrupted.
  }
}

}  // namespace app
