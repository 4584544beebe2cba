#include "support/errors/error_trap.h"

#include <utility>

#include "support/errors/error_numbers.h"
#include "support/errors/step_table.h"

namespace errors {

void ErrorTrap::Enter(std::uint16_t step) {
  failurePoint_ = static_cast<std::uint16_t>(StatementStart(step) + 1);
}

bool ErrorTrap::Raise(int number, FailureDetail detail) {
  errorNumber_ = number;
  const std::uint16_t step = FindStep(failurePoint_);
  if (!IsNumbered(number) || !installed_ || inHandler_) {
    fatal_.emplace(Recorded{number, step, std::move(detail)});
    return false;
  }
  errorStep_ = step;
  inHandler_ = true;
  trapped_.emplace(Recorded{number, step, std::move(detail)});
  return true;
}

}  // namespace errors
