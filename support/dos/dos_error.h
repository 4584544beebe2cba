#pragma once

// A host failure as the program meets it: thrown by the host layer, turned
// into an error number through the tables of the operation that met it.

#include <string_view>

#include "support/dos/common/host_errors.h"

namespace dos {

struct DosError {
  Failure failure;
};

[[noreturn]] void ThrowErrno(int err);
[[noreturn]] void ThrowCode(int code);

// The host's reason for an errno in words, as its own tools give it.
std::string_view HostErrorText(int err);

}  // namespace dos
