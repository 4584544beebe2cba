#include "app/failure_line.h"

#include "support/dos/common/host_error.h"
#include "support/dos/working_directory.h"
#include "support/errors/error_numbers.h"

namespace app {

std::string FailureLine(int number, unsigned step, const errors::FailureDetail& detail) {
  std::string line = std::string(kProgramName) + ": error " + std::to_string(number) + " at step " +
                     std::to_string(step) + ": ";
  if (!detail.dosName.empty()) {
    line += detail.dosName;
    if (!detail.hostPath.empty()) line += " (" + dos::ShownHostPath(detail.hostPath) + ")";
    line += ": ";
  }
  line += detail.hostError.failed() ? std::string_view(host::HostErrorText(detail.hostError))
                                    : errors::ErrorMessage(number);
  return line;
}

}  // namespace app
