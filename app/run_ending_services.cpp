#include "app/run_ending_services.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/failure_line.h"
#include "app/notices.h"
#include "support/console/console.h"
#include "support/dos/directory_lock.h"
#include "support/dos/run_files.h"
#include "support/dos/terminal.h"
#include "support/errors/error_trap.h"
#include "support/files/channels.h"

namespace app {

// The run's own files go before its lock: while it is held no other run
// of the directory can have made files of those names.
void RunEndingServices::CloseAll() {
  try {
    channels_.CloseAll();
  } catch (...) {
    dos::RemoveRunFiles();
    lock_.Release();
    throw;
  }
  dos::RemoveRunFiles();
  lock_.Release();
}

bool RunEndingServices::AnyChannelOpen() const { return channels_.AnyOpen(); }

void RunEndingServices::FinishConsole() { console_.FinishConsole(); }

void RunEndingServices::WriteDirect(std::string_view text) { console_.WriteDirect(text); }

// A silent console (-q) shows nobody the prompt, so no key is awaited.
bool RunEndingServices::BothHandlesAreConsole() const {
  return console_.Watched() && dos::IsTerminal(dos::kStandardInput) &&
         dos::IsTerminal(dos::kStandardOutput);
}

void RunEndingServices::WaitForKey() {
  console_.Flush();
  dos::FlushKeysAndWaitForOne();
}

namespace {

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
      dos::WriteIgnoringFailures(dos::kStandardError, JournalPrefix(Severity::kError));
      dos::WriteIgnoringFailures(
          dos::kStandardError,
          std::string_view(line, std::min(sizeof line - 1, static_cast<std::size_t>(length))));
      dos::WriteIgnoringFailures(dos::kStandardError, "\n");
    }
  }
}

}  // namespace

void RunEndingServices::TellStandardError(const errors::ErrorTrap& trap) {
  for (const Notices::Notice& notice : notices_.Lines()) {
    WriteStandardErrorLine(notice.severity, notice.line);
  }
  if (trap.Trapped()) TellFailure(*trap.Trapped());
  if (trap.Fatal()) TellFailure(*trap.Fatal());
  // Told once: a signal from here on adds nothing.
  dos::SetSignalReport({}, {});
}

void RunEndingServices::PrepareSignalReport(const errors::ErrorTrap& trap) {
  try {
    const bool journal = dos::StandardErrorIsJournal();
    std::string text;
    for (const Notices::Notice& notice : notices_.Lines()) {
      text += StandardErrorText(notice.severity, notice.line, journal);
    }
    for (const auto* failure : {&trap.Trapped(), &trap.Fatal()}) {
      if (*failure) {
        text += StandardErrorText(
            Severity::kError, FailureLine((*failure)->number, (*failure)->step, (*failure)->detail),
            journal);
      }
    }
    dos::SetSignalReport(text, {});
  } catch (const std::bad_alloc&) {
    // The report stays as it was: the lines so far, and that the run was
    // interrupted.
  }
}

}  // namespace app
