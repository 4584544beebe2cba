#pragma once

// Files and directories held by handle from the moment a run opens them, so
// that what it later checks, renames or changes is what it opened: whoever
// renames or links names in the directory meanwhile cannot send the run to
// another file. Failures are thrown as DosError.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/dos/common/host_handles.h"

namespace dos {

// Which file it is, and whether it is as it was.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  // The change time, which no user can set: a rewrite of the same size
  // with the modification time put back still moves it.
  std::int64_t changedSeconds = 0;
  long changedNanoseconds = 0;

  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(int handle);

// A directory, held open.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  explicit DirectoryHandle(int handle) : handle_(handle) {}
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  bool held() const { return handle_ >= 0; }
  int handle() const { return handle_; }

 private:
  int handle_ = -1;
};

// The directory at `path` under `base` (links followed: it is the directory
// itself that is held from now on).
DirectoryHandle OpenDirectoryAt(int base, const std::string& path);

// Where what `path` under `base` names really stands: the directory that
// holds its entry and the entry's name, every symbolic link on the way
// resolved, the last one included, each from the directory it stands in.
struct HeldEntry {
  DirectoryHandle directory;
  std::string name;
};
HeldEntry HoldEntryAt(int base, const std::string& path);

// What stands under `name` in the directory, a link not followed (a link
// is an entry of its own); nothing when the name is free.
std::optional<FileIdentity> IdentityIn(const DirectoryHandle& directory, const std::string& name);
// Whether it is a regular file.
bool IsFileIn(const DirectoryHandle& directory, const std::string& name);

// Opens the file `name` of the directory, never through a link.
int OpenFileIn(const DirectoryHandle& directory, const std::string& name, Access access);

// Gives `fromName` of one directory the name `toName` in another, in one
// step; an existing `toName` is replaced.
void RenameBetween(const DirectoryHandle& from, const std::string& fromName,
                   const DirectoryHandle& to, const std::string& toName);

// Asks the host to put the directory's entries on stable storage (after a
// rename in it). A failure is not reported: the rename has been made and
// every reader sees it; what a failed sync risks is that a crash soon after
// brings back the entry as it was before.
void SyncHeldDirectory(const DirectoryHandle& directory) noexcept;

// Whether two handles hold the same directory.
bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b);

}  // namespace dos
