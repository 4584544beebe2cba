#pragma once

// How a run ends: every channel closed, the run's files and its directory
// given up, the console finished and standard error told, then the exit
// status returned to the trap and on to main. A failure while the run is
// ending is not trapped: it ends in the fatal report.

#include <cstddef>
#include <string>

namespace app {

struct Run;

// The exit statuses that no failure of a run has, since no error number is
// 1, 2 or 3, so that a script can tell them from failures: the page would
// change (--check), as diff and cmp say it; the usage screen or a usage
// mistake; a warning with --strict.
inline constexpr int kWouldChangeStatus = 1;
inline constexpr int kUsageStatus = 2;
inline constexpr int kWarnedStatus = 3;
// The exit status of a fatal report of a failure that carries no number
// (the program's own machinery): that of "Internal error".
inline constexpr int kInternalErrorStatus = 51;

// How a run ends, as its exit status tells it.
enum class Outcome {
  kAsRun,        // 0, or the number of the error the trap caught
  kUsage,        // kUsageStatus
  kWouldChange,  // kWouldChangeStatus
  kWarned,       // kWarnedStatus
};

// Ends the run: ErrorNumber 0, InHandler set, all channels closed, the
// console finished, standard error told. Gives the exit status. A failure
// while closing is raised with InHandler set, so that the trap makes it the
// fatal report.
int EndRun(Run& run, Outcome outcome = Outcome::kAsRun);

// The report of an error that cannot be trapped, then the end of the run.
// Gives that error's status.
int FatalReport(Run& run);

// What standard error is to get if a signal ends the run from here on:
// what the end of the run would write now.
void PrepareSignalReport(const Run& run);

// The exit status that a failure of this number ends a run with.
int ExitStatusOf(int errorNumber);

// The fatal report's one line, without its line ends.
std::string FatalReportLine(int errorNumber, unsigned step, unsigned failurePoint);

// The same line made without taking memory, for a run that has none left.
inline constexpr std::size_t kFatalReportLineLimit = 128;
std::size_t FormatFatalReportLine(int errorNumber, unsigned step, unsigned failurePoint,
                                  char (&line)[kFatalReportLineLimit]);

}  // namespace app
