#include <windows.h>

#include "support/dos/common/entry_changes.h"
#include "support/dos/common/host_handle_win32.h"

namespace host {

HostError RemoveEntry(Handle base, const char* path) {
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path, wide, error)) return error;
  if (!DeleteFileW(wide.c_str())) return LastHostError();
  return {};
}

// The new name takes the old one's place in one step, and the step is on
// the disk before the call returns.
HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to) {
  std::wstring source;
  std::wstring target;
  HostError error;
  if (!WidePathUnder(fromDirectory, from, source, error) ||
      !WidePathUnder(toDirectory, to, target, error)) {
    return error;
  }
  if (!MoveFileExW(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastHostError();
  }
  return {};
}

}  // namespace host
