#include <errno.h>
#include <string.h>

#include "host/errors.h"

namespace host {

lean::View HostErrorText(HostError error) { return lean::View(strerror(error.code)); }

HostError OutOfMemoryError() { return HostError{ENOMEM}; }

HostError NoSuchEntryError() { return HostError{ENOENT}; }

bool HeldElsewhere(HostError) { return false; }

bool OutOfHandles(HostError error) { return error.code == EMFILE || error.code == ENFILE; }

}  // namespace host
