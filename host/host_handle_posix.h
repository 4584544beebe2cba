#pragma once

// For the POSIX implementations alone: a handle is a file descriptor, and
// the working directory pseudo-handle is AT_FDCWD.

#include <errno.h>
#include <fcntl.h>

#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

static_assert(kWorkingDirectory.value == AT_FDCWD);

inline int DescriptorOf(Handle handle) { return static_cast<int>(handle.value); }
inline Handle HandleOf(int descriptor) { return Handle{descriptor}; }

// The failure the last host call reported.
inline HostError LastHostError() { return HostError{errno}; }

}  // namespace host
