#include <windows.h>

#include "host/process_exit.h"

namespace host {

// Not ExitProcess alone: that runs the libraries' own ends first. The
// process never comes back from its own termination; ExitProcess only
// tells the compiler so.
void EndProcessNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace host
