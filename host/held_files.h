#pragma once

// Files and directories held by handle from the moment a run opens them, so
// that what it later checks, renames or changes is what it opened: whoever
// renames or links names in the directory meanwhile cannot send the run to
// another file. A failure answers the host's error.

#include "host/host_handle.h"
#include "host/path_walk.h"
#include "support/lean/text.h"

namespace host {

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

// Where what `path` under `base` names really stands: the directory that
// holds its entry (held, the caller's to close) and the entry's name, every
// symbolic link on the way resolved, the last one included, each from the
// directory it stands in. The way is the run's own ground: a step the
// ground rules refuse ends the walk with the refusal (path_walk.h).
host::Walk HoldEntryAt(host::Handle base, lean::View path);

// Asks the host to put the directory's entries on stable storage (after a
// rename in it). A failure is not reported: the rename has been made and
// every reader sees it; what a failed sync risks is that a crash soon after
// brings back the entry as it was before.
void SyncHeldDirectory(const DirectoryHandle& directory) noexcept;

// Whether two handles hold the same directory; false when the host cannot
// tell.
bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b) noexcept;

}  // namespace host
