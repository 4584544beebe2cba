#include "support/errors/raise.h"

#include <new>
#include <utility>

#include "dos/failures.h"

namespace errors {

void RaiseError(int number) { throw RaisedError(number); }

void RaiseError(int number, FailureDetail detail) { throw RaisedError(number, std::move(detail)); }

void RaiseError(int number, Cause cause, std::string_view why) {
  RaisedError error(number);
  error.detail.cause = cause;
  error.detail.why = why;
  throw error;
}

void RaiseHostFailure(int number, const dos::Failure& failure, std::string_view dosName,
                      std::string_view hostPath) {
  RaisedError error(number);
  error.detail.hostError = failure.hostError;
  if (dos::IsHandleLimit(failure)) error.detail.cause = Cause::kHandleLimit;
  NameFile(error, dosName, hostPath);
  throw error;
}

void NameFile(RaisedError& error, std::string_view dosName, std::string_view hostPath) noexcept {
  if (!error.detail.dosName.empty() || dosName.empty()) return;
  try {
    error.detail.dosName = dosName;
    error.detail.hostPath = hostPath;
  } catch (const std::bad_alloc&) {
    error.detail.dosName.clear();
    error.detail.hostPath.clear();
  }
}

}  // namespace errors
