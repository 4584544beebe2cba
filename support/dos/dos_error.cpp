#include "support/dos/dos_error.h"

namespace dos {

void ThrowHostError(host::HostError error) { throw host::DosError{host::FailureOf(error)}; }

void ThrowCode(int code) { throw host::DosError{host::FailureWithCode(code)}; }

}  // namespace dos
