#pragma once

// A host failure as the program meets it: thrown by the host layer, turned
// into an error number through the tables of the operation that met it.

#include "support/dos/common/host_errors.h"

namespace dos {

struct DosError {
  Failure failure;
};

[[noreturn]] void ThrowErrno(int err);
[[noreturn]] void ThrowCode(int code);

}  // namespace dos
