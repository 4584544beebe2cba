#include "support/dos/dos_error.h"

namespace dos {

void ThrowErrno(int err) { throw DosError{FailureFromErrno(err)}; }

void ThrowCode(int code) {
  Failure f;
  f.code = code;
  throw DosError{f};
}

}  // namespace dos
