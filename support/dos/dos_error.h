#pragma once

// A host failure as the program meets it: the program's host services throw
// it as host::DosError, with the host's report sorted into DOS's terms by the
// one failure table, and the operation that meets it turns it into an error
// number through its own table.

#include "support/dos/common/host_error.h"
#include "support/dos/common/host_failures.h"

namespace dos {

[[noreturn]] void ThrowHostError(host::HostError error);
[[noreturn]] void ThrowCode(int code);

// Throws when `error` is a failure.
inline void ThrowIfFailed(host::HostError error) {
  if (error.failed()) ThrowHostError(error);
}

}  // namespace dos
