#include "support/errors/run_ending.h"

#include <algorithm>
#include <cstdio>

#include "support/errors/error_numbers.h"
#include "support/errors/error_trap.h"
#include "support/errors/raise.h"
#include "support/errors/step_table.h"

namespace errors {
namespace {

// The code segment shown in the fatal report's address; the offset is the
// failure point itself, so each statement has its own fixed address.
constexpr unsigned kCodeSegment = 0x1F00;

// Every channel is released even when closing one fails, so a bounded number
// of retries empties the table. It runs once also with nothing open: the
// run's end gives up what it holds besides its channels.
void CloseEverythingQuietly(RunEnding& ending) {
  int tries = 0;
  do {
    try {
      ending.CloseAll();
    } catch (const RaisedError&) {
    }
  } while (ending.AnyChannelOpen() && ++tries < 512);
}

}  // namespace

int ExitStatusOf(int errorNumber) {
  return IsNumbered(errorNumber) ? errorNumber : kInternalErrorStatus;
}

void EndRun(ErrorTrap& trap, RunEnding& ending, Outcome outcome) {
  // Decided before ErrorNumber is cleared: after the error screen the
  // status is the number that screen showed.
  int status = 0;
  if (trap.Trapped()) {
    status = ExitStatusOf(trap.Trapped()->number);
  } else if (outcome == Outcome::kUsage) {
    status = kUsageStatus;
  } else if (outcome == Outcome::kWouldChange) {
    status = kWouldChangeStatus;
  } else if (outcome == Outcome::kWarned) {
    status = kWarnedStatus;
  }
  trap.ClearErrorNumber();
  trap.SetInHandler();
  ending.CloseAll();
  ending.FinishConsole();
  ending.TellStandardError(trap);
  throw RunEnded{status};
}

std::size_t FormatFatalReportLine(int errorNumber, unsigned step, unsigned failurePoint,
                                  char (&line)[kFatalReportLineLimit]) {
  const std::string_view message = ErrorMessage(errorNumber);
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

void FatalReport(ErrorTrap& trap, RunEnding& ending) {
  const unsigned step = FindStep(trap.FailurePoint());
  ending.WriteDirect("\r\n");
  ending.WriteDirect(FatalReportLine(trap.ErrorNumber(), step, trap.FailurePoint()));
  ending.WriteDirect("\r\n");
  trap.SetInHandler();
  CloseEverythingQuietly(ending);
  if (trap.ErrorNumber() != 0 && ending.BothHandlesAreConsole()) {
    ending.WriteDirect("\r\nHit any key to return to system");
    ending.WaitForKey();
    ending.WriteDirect("\r\n");
  }
  ending.FinishConsole();
  ending.TellStandardError(trap);
  throw RunEnded{ExitStatusOf(trap.ErrorNumber())};
}

}  // namespace errors
