#pragma once

// The companion interpreter's own use of the host's files beyond their
// names: its output files, the deletion of files, the identity of
// directories. Kept beside the names so the interpreter links nothing else.

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// A file size limit is a full disk, not a reason to die: writes past it
// fail and are reported as such.
void IgnoreFileSizeSignal();

// Opens a host file for the interpreter's output redirection: created with
// the umask's permissions when missing, emptied or appended to otherwise.
// Never through a link: a symbolic link there, or a file with another name
// besides (a hard link), is access denied, and nothing is emptied before
// the checks. Returns the handle; throws DosError.
int OpenOutputFile(const std::string& hostPath, bool append);

void CloseOutputFile(int handle);

// Removes a host file; throws DosError.
void RemoveHostFile(const std::string& hostPath);

// The file system object a host path names (links followed), so that a
// directory met again through a symbolic link can be told.
struct ObjectIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const ObjectIdentity&) const = default;
};
std::optional<ObjectIdentity> IdentityOf(const std::string& hostPath);

// What a directory entry is itself, a symbolic link not followed.
struct EntryIdentity {
  ObjectIdentity object;
  bool symbolicLink = false;
};
std::optional<EntryIdentity> OwnIdentityOf(const std::string& hostPath);

// The size in bytes of what a host path names (links followed); 0 when the
// host cannot say.
unsigned long long HostFileSize(const std::string& hostPath);

}  // namespace dos
