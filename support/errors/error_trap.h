#pragma once

#include <cstdint>
#include <optional>

#include "support/errors/raise.h"

namespace errors {

// The trap's state for one run: where a failure happened and whether the
// next one may still be trapped.
class ErrorTrap {
 public:
  // The error screen becomes the target of every trapped error.
  void InstallTrap() { installed_ = true; }

  // The run enters the statement of `step`; a failure from here on is
  // reported with that step's number.
  void Enter(std::uint16_t step);

  // The run enters one of the statements that precede step 1 (0 or 1).
  void EnterUnnumbered(int index) { failurePoint_ = static_cast<std::uint16_t>(index + 1); }

  // Records a raised error with what it met. True when it is trapped, which
  // sets ErrorStep and InHandler; false when it must end in the fatal
  // report.
  bool Raise(int number, FailureDetail detail = {});

  void SetInHandler() { inHandler_ = true; }
  void ClearErrorNumber() { errorNumber_ = 0; }

  int ErrorNumber() const { return errorNumber_; }
  std::uint32_t ErrorStep() const { return errorStep_; }
  bool InHandler() const { return inHandler_; }
  std::uint16_t FailurePoint() const { return failurePoint_; }

  // A failure as the end of the run tells it: its number, the step it
  // happened in, and what it met.
  struct Recorded {
    int number = 0;
    std::uint16_t step = 0;
    FailureDetail detail;
  };
  // The failure that was trapped, and the last one that was not.
  const std::optional<Recorded>& Trapped() const { return trapped_; }
  const std::optional<Recorded>& Fatal() const { return fatal_; }

 private:
  bool installed_ = false;
  bool inHandler_ = false;
  int errorNumber_ = 0;
  std::uint16_t errorStep_ = 0;
  std::uint16_t failurePoint_ = 0;
  std::optional<Recorded> trapped_;
  std::optional<Recorded> fatal_;
};

}  // namespace errors
