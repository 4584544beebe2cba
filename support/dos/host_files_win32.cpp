// What the host keeps from being removed, beyond what DOS would refuse, and
// when a file was made.

#include <windows.h>

#include "support/dos/common/host_handle_win32.h"
#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"

namespace dos {

// Windows has a creation time, but gives a file made under a name removed
// moments before the removed file's own (file system tunneling): every
// listing made after a delete would seem older than its pass.
std::optional<host::EntryTime> BirthTimeOf(host::Handle) { return std::nullopt; }

void CheckRemovable(host::Handle base, const std::string& path) {
  host::EntryStatus status;
  ThrowIfFailed(host::StatusAt(base, path.c_str(), host::Links::kFollowed, status));
  if (status.kind == host::EntryKind::kDirectory ||
      (status.kind == host::EntryKind::kFile && status.readOnly)) {
    ThrowCode(host::kAccessDenied);
  }
  // The right to remove the entry itself (a link, not what it leads to).
  // Another process that holds it without sharing its deletion keeps it
  // only for as long as it holds it: the replacement waits for that.
  std::wstring wide;
  host::HostError error;
  if (!host::WidePathUnder(base, path.c_str(), wide, error)) ThrowHostError(error);
  const HANDLE entry =
      CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return;
    ThrowHostError(host::LastHostError());
  }
  CloseHandle(entry);
}

}  // namespace dos
