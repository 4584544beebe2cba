#pragma once

// The host's file services as the channels use them: handles, bytes moved,
// names removed and given anew. Every failure is thrown as DosError with the
// host's errno sorted into DOS's codes; read-only files are refused for
// writing and deleting here, also when the process runs as root, because the
// host lets root write where DOS would not.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/dos/common/host_handles.h"

namespace dos {

// What a handle or a path stands for.
struct FileStatus {
  EntryKind kind = EntryKind::kMissing;
  bool characterDevice = false;
  bool symbolicLink = false;  // only from a status that does not follow links
  mode_t permissions = 0;     // the mode's permission bits (07777)
  uid_t owner = 0;
  gid_t group = 0;
  dev_t device = 0;
  std::uint64_t size = 0;
};

// Opens an existing file (never creates it). A directory, a named pipe and
// a socket are access denied, as is write access to a file without the
// owner's write permission, and with `refuseLink` a symbolic link.
int OpenExisting(const std::string& path, Access access, bool refuseLink = false);

// Creates a file that does not exist yet, empty, open for reading and
// writing. An entry of that name that appeared meanwhile, a link among
// them, is access denied: nothing is ever made through a link.
int CreateNew(const std::string& path);

// One host read of at most `size` bytes; 0 at the end of the file.
std::size_t ReadSome(int handle, char* buffer, std::size_t size);

// Writes all `size` bytes unless the disk fills first: then it returns how
// many bytes were stored. A write the host refuses for another reason
// throws.
std::size_t WriteUntilDiskFull(int handle, const char* bytes, std::size_t size);

void SeekTo(int handle, std::uint64_t position);

FileStatus StatusOf(int handle);
// Follows symbolic links when `followLinks`; a missing path gives kMissing.
FileStatus StatusOfPath(const std::string& path, bool followLinks);

// Flushes the file's data to stable storage. A full disk discovered here
// comes back as false (nothing stored for sure); other failures throw.
bool SyncHandle(int handle);

// Closes a handle. A full disk reported only now comes back as false; other
// failures throw. The handle is gone either way.
bool CloseFile(int handle);

// Closes a handle on a path that is being abandoned; failures are of no
// further interest.
void CloseQuietly(int handle) noexcept;

// Refuses, as deleting would, a file without the owner's write permission
// or one in a directory the process may not change; removes nothing.
void CheckRemovable(const std::string& path);
void RemoveFile(const std::string& path);

// Gives `from` the name `to`; an existing `to` is replaced in one step.
void RenameEntry(const std::string& from, const std::string& to);

void SetPermissions(int handle, mode_t permissions);
// Gives the file an owner and group where the process may: returns false
// when the host refused both (an ordinary user cannot give files away).
bool SetOwner(int handle, uid_t owner, gid_t group);

// The path with every symbolic link resolved.
std::string RealPath(const std::string& path);

// Asks the host to put a directory's entries on stable storage (after a
// rename in it). Failures are not reported: the rename has been made and
// every reader sees it; what a failed sync risks is that a crash soon after
// brings back the entry as it was before.
void SyncDirectoryIfPossible(const std::string& directory) noexcept;

}  // namespace dos
