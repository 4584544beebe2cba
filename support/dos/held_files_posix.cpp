// Where a name really leads: the path walked one component at a time over
// the run's own ground, every link resolved from the directory it stands
// in, the last one included.

#include <utility>

#include "support/dos/common/entry_changes.h"
#include "support/dos/common/path_walk.h"
#include "support/dos/dos_error.h"
#include "support/dos/held_files.h"
#include "support/dos/host_files.h"

namespace dos {

HeldEntry HoldEntryAt(host::Handle base, const std::string& path) {
  host::Walk walk = host::WalkPath(base, path, host::LastLink::kFollowed);
  if (walk.refusal.trespass != host::Trespass::kNone) throw NotFollowed{std::move(walk.refusal)};
  ThrowIfFailed(walk.error);
  return HeldEntry{DirectoryHandle(walk.directory), std::string(walk.name)};
}

// No process keeps a name from being replaced here: nothing to try again.
void RenameBetween(const DirectoryHandle& from, const std::string& fromName,
                   const DirectoryHandle& to, const std::string& toName,
                   const std::function<void()>&) {
  ThrowIfFailed(host::RenameEntry(from.handle(), fromName.c_str(), to.handle(), toName.c_str()));
}

}  // namespace dos
