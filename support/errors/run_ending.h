#pragma once

#include <string>
#include <string_view>

namespace errors {

// What ending a run needs from the rest of the program: the channels, the
// console and the keyboard. Kept abstract so the error machinery stands
// below the files and the console.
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
};

// Thrown by EndRun once the run is over; main returns 0 when it sees it.
struct RunEnded {};

// Ends the run: ErrorNumber 0, InHandler set, all channels closed, the
// console finished. A failure while closing is not trapped.
class ErrorTrap;
[[noreturn]] void EndRun(ErrorTrap& trap, RunEnding& ending);

// The report of an error that cannot be trapped, then the end of the run.
[[noreturn]] void FatalReport(ErrorTrap& trap, RunEnding& ending);

// The report's one line, without its line ends.
std::string FatalReportLine(int errorNumber, unsigned step, unsigned failurePoint);

// The same line made without taking memory, for a run that has none left.
inline constexpr std::size_t kFatalReportLineLimit = 128;
std::size_t FormatFatalReportLine(int errorNumber, unsigned step, unsigned failurePoint,
                                  char (&line)[kFatalReportLineLimit]);

}  // namespace errors
