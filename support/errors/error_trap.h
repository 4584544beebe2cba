#pragma once

#include <cstdint>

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

  // Records a raised error. True when it is trapped, which sets ErrorStep
  // and InHandler; false when it must end in the fatal report.
  bool Raise(int number);

  void SetInHandler() { inHandler_ = true; }
  void ClearErrorNumber() { errorNumber_ = 0; }

  int ErrorNumber() const { return errorNumber_; }
  std::uint32_t ErrorStep() const { return errorStep_; }
  bool InHandler() const { return inHandler_; }
  std::uint16_t FailurePoint() const { return failurePoint_; }

 private:
  bool installed_ = false;
  bool inHandler_ = false;
  int errorNumber_ = 0;
  std::uint16_t errorStep_ = 0;
  std::uint16_t failurePoint_ = 0;
};

}  // namespace errors
