#include <stdio.h>
#include <unistd.h>

#include "host/entry_changes.h"
#include "host/host_handle_posix.h"

namespace host {

HostError RemoveEntry(Handle base, const char* path) {
  if (unlinkat(DescriptorOf(base), path, 0) != 0) return LastHostError();
  return {};
}

HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to) {
  if (renameat(DescriptorOf(fromDirectory), from, DescriptorOf(toDirectory), to) != 0) {
    return LastHostError();
  }
  return {};
}

}  // namespace host
