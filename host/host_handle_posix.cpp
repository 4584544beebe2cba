#include "host/host_handle_posix.h"

#include <unistd.h>

namespace host {

Handle StandardHandle(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return HandleOf(STDIN_FILENO);
    case StandardStream::kOutput:
      return HandleOf(STDOUT_FILENO);
    case StandardStream::kError:
      break;
  }
  return HandleOf(STDERR_FILENO);
}

const char* StandardLineEnd() { return "\n"; }

}  // namespace host
