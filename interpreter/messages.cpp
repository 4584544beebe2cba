#include "interpreter/messages.h"

#include "support/dos/common/host_errors.h"

namespace tallycmd {

View MessageOfHostError(int error) {
  const dos::Failure failure = dos::FailureFromErrno(error);
  switch (failure.code) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      return kFileNotFound;
    case dos::kAccessDenied:
      return failure.noDirectoryEntry ? kDiskFull : kAccessDenied;
    case dos::kInsufficientMemory:
      return kOutOfMemory;
    default:
      return kGeneralFailure;
  }
}

View MessageOfWriteError(int error) {
  return dos::FailureFromErrno(error).diskFull ? kDiskFull : kWriteFailure;
}

}  // namespace tallycmd
