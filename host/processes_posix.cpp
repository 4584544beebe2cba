#include <unistd.h>

#include "host/names.h"
#include "host/posix.h"
#include "host/processes.h"

extern char** environ;

namespace host {

using lean::Text;
using lean::View;

bool CommandLineAsTyped(Text&) { return false; }

bool EnvironmentValue(View prefix, Text& value) {
  for (char** entry = environ; entry && *entry; ++entry) {
    const View text(*entry);
    if (text.starts_with(prefix)) {
      value = text.substr(prefix.size());
      return true;
    }
  }
  return false;
}

HostError ExecutableDirectory(Text& directory) {
  Text path;
  path.append(4096, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return LastHostError();
    // A path that filled the buffer may have been cut short.
    if (static_cast<size_t>(n) < path.size()) {
      Text read(path.data(), static_cast<size_t>(n));
      path = static_cast<Text&&>(read);
      break;
    }
    path.append(path.size(), '\0');
  }
  // The host names its programs by paths; anything else is no place to look
  // for the interpreter.
  if (path.find('/') == Text::npos) return NoSuchEntryError();
  directory = ParentOfHostPath(path);
  return {};
}

HostError ProgramBeside(View name, Text& path) {
  Text directory;
  if (const HostError error = ExecutableDirectory(directory); error.failed()) return error;
  path = JoinHostPath(directory, name);
  return {};
}

bool FindsProgramNames() { return false; }

void EndProcessNow(int status) { _exit(status); }

}  // namespace host
