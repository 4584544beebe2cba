#include <unistd.h>

#include "host/process_exit.h"

namespace host {

void EndProcessNow(int status) { _exit(status); }

}  // namespace host
