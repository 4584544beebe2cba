// Where a name really leads: the path walked one component at a time over
// the run's own ground, every link resolved from the directory it stands
// in, the last one included.

#include "support/dos/held_files.h"

namespace dos {

host::Walk HoldEntryAt(host::Handle base, lean::View path) {
  return host::WalkPath(base, path, host::LastLink::kFollowed);
}

}  // namespace dos
