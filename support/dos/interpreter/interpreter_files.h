#pragma once

// The companion interpreter's own use of the host's files beyond their
// names: its output files, the deletion of files, the identity of
// directories. Kept beside the names so the interpreter links nothing else.
// Written with the C library and POSIX alone, without exceptions: a call
// that fails answers the host's errno.

#include "support/dos/common/host_handles.h"
#include "support/lean/text.h"

namespace dos {

// A file size limit is a full disk, not a reason to die: writes past it
// fail and are reported as such.
void IgnoreFileSizeSignal();

// Opens a host file for the interpreter's output redirection: created with
// the umask's permissions when missing, emptied or appended to otherwise.
// Never through a link: a symbolic link there, or a file with another name
// besides (a hard link), is access denied, and nothing is emptied before
// the checks.
OpenedHandle OpenOutputFile(const lean::Text& hostPath, bool append);

void CloseOutputFile(int handle);

// Removes a host file: 0, or the host's errno.
int RemoveHostFile(const lean::Text& hostPath);

// The file system object a host path names, so that a directory met again
// can be told and another file system seen.
struct ObjectIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const ObjectIdentity&) const = default;
};
struct Identity {
  bool known = false;  // the host could tell
  ObjectIdentity object;
  bool symbolicLink = false;  // without `followLink`: the entry is a link
};
// With `followLink` what a link at the path leads to; otherwise the entry
// itself.
Identity IdentityOf(const lean::Text& hostPath, bool followLink);

// The size in bytes of what a host path names (links followed); 0 when the
// host cannot say.
unsigned long long HostFileSize(const lean::Text& hostPath);

}  // namespace dos
