// What the host keeps from being removed, beyond what DOS would refuse, and
// when a file was made.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/dos/common/host_handle_posix.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"

namespace dos {
namespace {

[[noreturn]] void ThrowAccessDenied() { ThrowCode(host::kAccessDenied); }

// The file system's own immutable or append-only flag (chattr +i, +a); not
// set where the file system has no such flags. A link has none of its own:
// what counts is the file it leads to.
bool HostForbidsChanges(host::Handle base, const std::string& path) {
  host::OpenRequest request;
  request.expected = host::Expected::kAnything;
  const host::Opened opened = host::OpenFile(base, path.c_str(), request);
  if (!opened.handle.open()) {
    if (host::IsHandleLimit(host::FailureOf(opened.error))) ThrowHostError(opened.error);
    return false;
  }
  int flags = 0;
  const bool known = ioctl(host::DescriptorOf(opened.handle), FS_IOC_GETFLAGS, &flags) == 0;
  CloseQuietly(opened.handle);
  return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

std::optional<host::EntryTime> BirthTimeOf(host::Handle handle) {
  struct statx status {};
  if (statx(host::DescriptorOf(handle), "", AT_EMPTY_PATH, STATX_BTIME, &status) != 0 ||
      (status.stx_mask & STATX_BTIME) == 0) {
    return std::nullopt;
  }
  return host::EntryTime{status.stx_btime.tv_sec, static_cast<long>(status.stx_btime.tv_nsec)};
}

void CheckRemovable(host::Handle base, const std::string& path) {
  host::EntryStatus status;
  ThrowIfFailed(host::StatusAt(base, path.c_str(), host::Links::kFollowed, status));
  if (status.kind == host::EntryKind::kDirectory) ThrowAccessDenied();
  if (status.kind == host::EntryKind::kFile && status.readOnly) ThrowAccessDenied();
  const std::string directory = host::ParentOfHostPath(path);
  if (faccessat(host::DescriptorOf(base), directory.c_str(), W_OK | X_OK, 0) != 0) {
    ThrowHostError(host::LastHostError());
  }
  // The host refuses also root to remove or replace an immutable or
  // append-only file, or an entry of a directory marked so.
  if (HostForbidsChanges(base, path) || HostForbidsChanges(base, directory)) ThrowAccessDenied();
}

}  // namespace dos
