#include "support/errors/error_trap.h"

#include "support/errors/error_numbers.h"
#include "support/errors/step_table.h"

namespace errors {

void ErrorTrap::Enter(std::uint16_t step) {
  failurePoint_ = static_cast<std::uint16_t>(StatementStart(step) + 1);
}

bool ErrorTrap::Raise(int number) {
  errorNumber_ = number;
  if (!IsNumbered(number) || !installed_ || inHandler_) return false;
  errorStep_ = FindStep(failurePoint_);
  inHandler_ = true;
  return true;
}

}  // namespace errors
