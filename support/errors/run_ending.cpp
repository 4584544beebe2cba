#include "support/errors/run_ending.h"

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
// of retries empties the table.
void CloseEverythingQuietly(RunEnding& ending) {
  for (int tries = 0; tries < 512 && ending.AnyChannelOpen(); ++tries) {
    try {
      ending.CloseAll();
    } catch (const RaisedError&) {
    }
  }
}

}  // namespace

void EndRun(ErrorTrap& trap, RunEnding& ending) {
  trap.ClearErrorNumber();
  trap.SetInHandler();
  ending.CloseAll();
  ending.FinishConsole();
  throw RunEnded{};
}

std::string FatalReportLine(int errorNumber, unsigned step, unsigned failurePoint) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", kCodeSegment & 0xFFFF, failurePoint & 0xFFFF);
  std::string line(ErrorMessage(errorNumber));
  line += " in line " + std::to_string(step) + " of module TALLYUP  at address ";
  line += address;
  return line;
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
  throw RunEnded{};
}

}  // namespace errors
