// Where a name really leads: the path walked one component at a time over
// the run's own ground, every link resolved from the directory it stands
// in, the last one included.

#include "host/held_files.h"

namespace host {

host::Walk HoldEntryAt(host::Handle base, lean::View path) {
  return host::WalkPath(base, path, host::LastLink::kFollowed);
}

}  // namespace host
