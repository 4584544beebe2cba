#include <unistd.h>

#include "support/dos/common/process_exit.h"

namespace host {

void EndProcessNow(int status) { _exit(status); }

}  // namespace host
