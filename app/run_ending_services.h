#pragma once

#include "support/errors/run_ending.h"

namespace console {
class Console;
}
namespace dos {
class WorkingDirectoryLock;
}
namespace files {
class Channels;
}

namespace app {

class Notices;

// Ending a run with this run's channels, console, keyboard and notices.
class RunEndingServices : public errors::RunEnding {
 public:
  RunEndingServices(console::Console& console, files::Channels& channels,
                    dos::WorkingDirectoryLock& lock, const Notices& notices)
      : console_(console), channels_(channels), lock_(lock), notices_(notices) {}

  // Closes every channel, then gives the working directory up: the run has
  // nothing more to write, whatever the closing raised.
  void CloseAll() override;
  bool AnyChannelOpen() const override;
  void FinishConsole() override;
  void WriteDirect(std::string_view text) override;
  bool BothHandlesAreConsole() const override;
  void WaitForKey() override;
  void TellStandardError(const errors::ErrorTrap& trap) override;
  // What standard error is to get if a signal ends the run from here on:
  // what TellStandardError would write now.
  void PrepareSignalReport(const errors::ErrorTrap& trap);

 private:
  console::Console& console_;
  files::Channels& channels_;
  dos::WorkingDirectoryLock& lock_;
  const Notices& notices_;
};

}  // namespace app
