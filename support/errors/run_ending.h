#pragma once

#include <string>
#include <string_view>

namespace errors {

class ErrorTrap;

// What ending a run needs from the rest of the program: the channels, the
// console, the keyboard and standard error. Kept abstract so the error
// machinery stands below the files and the console.
class RunEnding {
 public:
  virtual ~RunEnding() = default;
  // Closes every open channel, writing out what their buffers hold, and
  // gives up what else the run holds (the working directory's lock). May
  // raise; everything is released all the same.
  virtual void CloseAll() = 0;
  virtual bool AnyChannelOpen() const = 0;
  virtual void FinishConsole() = 0;
  // Direct console output: bytes straight to standard output at the
  // console's output position, in whatever colours the screen has there.
  virtual void WriteDirect(std::string_view text) = 0;
  // Standard input and standard output are both the console.
  virtual bool BothHandlesAreConsole() const = 0;
  // A short fixed pause, the keys typed so far discarded, one key awaited.
  virtual void WaitForKey() = 0;
  // Once the screen is given back: the lines the run has for standard
  // error, its notices and then one line for each failure `trap` recorded.
  virtual void TellStandardError(const ErrorTrap& trap) = 0;
};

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

// Thrown once the run is over; main returns its status.
struct RunEnded {
  int status = 0;
};

// Ends the run: ErrorNumber 0, InHandler set, all channels closed, the
// console finished, standard error told. A failure while closing is not
// trapped.
[[noreturn]] void EndRun(ErrorTrap& trap, RunEnding& ending, Outcome outcome = Outcome::kAsRun);

// The report of an error that cannot be trapped, then the end of the run
// with that error's number as its status.
[[noreturn]] void FatalReport(ErrorTrap& trap, RunEnding& ending);

// The exit status that a failure of this number ends a run with.
int ExitStatusOf(int errorNumber);

// The report's one line, without its line ends.
std::string FatalReportLine(int errorNumber, unsigned step, unsigned failurePoint);

// The same line made without taking memory, for a run that has none left.
inline constexpr std::size_t kFatalReportLineLimit = 128;
std::size_t FormatFatalReportLine(int errorNumber, unsigned step, unsigned failurePoint,
                                  char (&line)[kFatalReportLineLimit]);

}  // namespace errors
