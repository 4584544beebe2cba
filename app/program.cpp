#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/command_line.h"
#include "app/failure_line.h"
#include "app/notices.h"
#include "app/phases/command_runner.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/run_driver.h"
#include "app/run_ending.h"
#include "app/run_trap.h"
#include "app/screens.h"
#include "app/settings_loading.h"
#include "dos/command_line.h"
#include "host/directories.h"
#include "host/files.h"
#include "host/rights.h"
#include "host/terminal.h"
#include "support/console/console.h"
#include "support/errors/error_numbers.h"
#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace app {
namespace {

// Enough for the failure's exception, the error screen's texts and the
// fatal report.
constexpr std::size_t kReserveSize = 64 * 1024;

void* g_reserve = nullptr;

// The allocation that failed is not tried again with the reserve: that would
// only let the next one fail with nothing left.
void GiveBackReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

// Keeps a little memory back from the start of a run and has the memory's
// running out give it back and raise std::bad_alloc at once: the failure is
// then raised, trapped, shown on the error screen and reported with what
// was kept back, where otherwise not even the failure could be raised.
// False when not even that much memory can be had: the run cannot start.
bool KeepMemoryReserve() {
  g_reserve = std::malloc(kReserveSize);
  if (g_reserve == nullptr) return false;
  std::set_new_handler(GiveBackReserve);
  return true;
}

// Everything a run needs is made inside the run, so that a failure while
// making it ends in the fatal report like any other. Gives the run's exit
// status.
int RunTallyup(std::string_view commandTail, const RunOptions& options,
               const InstallationSettings& settings, const RunDirectory& directory) {
  auto console = console::Console::StartConsole(ScreensNeed(settings), options.Silent());
  errors::ErrorTrap trap;
  files::Channels channels(directory.held.handle());
  CommandRunner commands(*console, directory.held.handle(),
                         directory.rights.run == host::RootRun::kAsOwner);
  RunState state;
  host::WorkingDirectoryLock lock(directory.held.handle());
  files::PageReplacement replacement;
  Notices notices;
  Run run{*console,    trap,     channels, commands,  state,   lock,
          replacement, settings, notices,  directory, options, commandTail};
  return RunUnderTrap(run, RunProgram);
}

}  // namespace

// The line goes straight to standard output (with LF line ends unless that
// is a terminal), the terminal is given back, the key prompt comes as
// always, and standard error gets its line.
int ReportWithoutConsole(int number, bool silent) {
  char line[kFatalReportLineLimit];
  const std::size_t length = FormatFatalReportLine(number, 0, 0, line);
  const std::string_view lineEnd = host::IsTerminal(host::kStandardOutput) ? "\r\n" : "\n";
  host::GiveTerminalBackNow();
  if (!silent) {
    host::WriteIgnoringFailures(host::kStandardOutput, lineEnd);
    host::WriteIgnoringFailures(host::kStandardOutput, std::string_view(line, length));
    host::WriteIgnoringFailures(host::kStandardOutput, lineEnd);
  }
  if (!silent && host::IsTerminal(host::kStandardInput) &&
      host::IsTerminal(host::kStandardOutput)) {
    host::WriteIgnoringFailures(host::kStandardOutput, "\r\nHit any key to return to system");
    host::FlushKeysAndWaitForOne();
    host::WriteIgnoringFailures(host::kStandardOutput, "\r\n");
  }
  char failure[96];
  const int failureLength = std::snprintf(
      failure, sizeof failure, "%s: error %d at step 0: %.*s\n", kProgramName, number,
      static_cast<int>(errors::ErrorMessage(number).size()), errors::ErrorMessage(number).data());
  if (failureLength > 0) {
    host::WriteIgnoringFailures(host::kStandardError, JournalPrefix(Severity::kError));
    host::WriteIgnoringFailures(
        host::kStandardError,
        std::string_view(failure,
                         std::min(sizeof failure - 1, static_cast<std::size_t>(failureLength))));
  }
  return ExitStatusOf(number);
}

int RunTallyupProgram(int argc, char** argv) {
  // Before anything is opened: no file of the run can take a standard
  // handle's number.
  host::MakeStandardHandlesSafe();
  // Names and texts are UTF-8, on the screen and on standard error alike.
  const host::ConsoleCodePage codePage;
  // A closed standard output is a failed write that goes unnoticed, and a
  // file size limit is a full disk: neither is a reason to die.
  host::IgnoreFailureSignals();
  if (!KeepMemoryReserve()) return ReportWithoutConsole(errors::kOutOfMemory);
  bool silent = false;
  try {
    // However a signal ends the run, standard error says so once the
    // terminal is given back.
    host::SetSignalReport({}, std::string(JournalPrefix(Severity::kError)) + kProgramName + ": " +
                                  std::string(errors::kInterruptedText));
    host::ReportOnEndingSignals();
    // The settings are the user's who starts the program: a link on their
    // way is followed only where it is that user's or root's.
    host::GroundRules rules;
    rules.user = host::ProcessUser();
    rules.links = true;
    host::SetGroundRules(rules);
    const InstallationSettings settings = LoadSettings(SettingsFiles());
    CommandLine line = TakeOptions(dos::CommandWords(argc, argv));
    silent = line.options.Silent();
    const std::string tail = dos::CommandTail(argc, argv, line.optionWords);
    // Help, the version and usage mistakes are answered as any Unix tool
    // answers them, in plain text, without a screen or a run.
    if (line.missingDirectory) {
      WriteMissingDirectory(*line.missingDirectory);
      return kUsageStatus;
    }
    switch (TakeRequest(tail)) {
      case Request::ShowHelp:
        WriteHelp(settings);
        return 0;
      case Request::ShowVersion:
        WriteVersion(settings);
        return 0;
      case Request::UsageMistake:
        WriteUsageMistake(TailText(tail));
        return kUsageStatus;
      case Request::ShowUsage:
        if (line.options.Silent()) {
          WriteNoNameGiven();
          return kUsageStatus;
        }
        break;
      case Request::UpdatePage:
        // As after a cd into each: every rule for the working directory
        // then holds for the last one.
        EnterDirectories(line.options);
        break;
    }
    // Before anything of the run is opened: the directory it works in, and
    // for root, the directory owner's rights in place of its own.
    const RunDirectory directory = TakeRunDirectory();
    return RunTallyup(tail, line.options, settings, directory);
  } catch (const SettingsError& error) {
    WriteStandardErrorLine(Severity::kError, SettingsErrorLine(error));
    return kUsageStatus;
  } catch (const std::bad_alloc&) {
    return ReportWithoutConsole(errors::kOutOfMemory, silent);
  } catch (...) {
    return ReportWithoutConsole(errors::kInternalError, silent);
  }
}

}  // namespace app
