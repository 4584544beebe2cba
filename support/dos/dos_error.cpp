#include "support/dos/dos_error.h"

#include <cstring>

namespace dos {

void ThrowErrno(int err) { throw DosError{FailureFromErrno(err)}; }

void ThrowCode(int code) {
  Failure f;
  f.code = code;
  throw DosError{f};
}

std::string_view HostErrorText(int err) { return std::strerror(err); }

}  // namespace dos
