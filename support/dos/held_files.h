#pragma once

// Files and directories held by handle from the moment a run opens them, so
// that what it later checks, renames or changes is what it opened: whoever
// renames or links names in the directory meanwhile cannot send the run to
// another file. Failures are thrown as host::DosError.

#include <functional>
#include <optional>
#include <string>

#include "support/dos/common/entry_status.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_handle.h"

namespace dos {

// A directory, held open.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  explicit DirectoryHandle(host::Handle handle) : handle_(handle) {}
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = host::kNoHandle;
  }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  bool held() const { return handle_.open(); }
  host::Handle handle() const { return handle_; }

 private:
  host::Handle handle_;
};

// The directory at `path` under `base` (links followed: it is the directory
// itself that is held from now on), held to name entries by.
DirectoryHandle OpenDirectoryAt(host::Handle base, const std::string& path);

// Where what `path` under `base` names really stands: the directory that
// holds its entry and the entry's name, every symbolic link on the way
// resolved, the last one included, each from the directory it stands in.
// The way is the run's own ground: a step the ground rules refuse throws
// NotFollowed (host_files.h).
struct HeldEntry {
  DirectoryHandle directory;
  std::string name;
};
HeldEntry HoldEntryAt(host::Handle base, const std::string& path);

// What stands under `name` in the directory, a link not followed (a link
// is an entry of its own); nothing when the name is free.
std::optional<host::EntryStatus> StatusIn(const DirectoryHandle& directory,
                                          const std::string& name);

// Opens the file `name` of the directory, never through a link.
host::Handle OpenFileIn(const DirectoryHandle& directory, const std::string& name,
                        host::Access access);

// Gives `fromName` of one directory the name `toName` in another, in one
// step; an existing `toName` is replaced. On Windows, a `toName` that another
// process holds, and so keeps from being replaced, is tried again for a few
// seconds, with waits that grow, `beforeTryingAgain` (where given) run
// before each new try (it throws to stop); then a sharing violation.
void RenameBetween(const DirectoryHandle& from, const std::string& fromName,
                   const DirectoryHandle& to, const std::string& toName,
                   const std::function<void()>& beforeTryingAgain = {});

// Asks the host to put the directory's entries on stable storage (after a
// rename in it). A failure is not reported: the rename has been made and
// every reader sees it; what a failed sync risks is that a crash soon after
// brings back the entry as it was before.
void SyncHeldDirectory(const DirectoryHandle& directory) noexcept;

// Whether two handles hold the same directory; false when the host cannot
// tell.
bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b) noexcept;

}  // namespace dos
