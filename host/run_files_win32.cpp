#include "host/entry_changes.h"
#include "host/run_files.h"

namespace host {

// The file's owner is not asked: a run on Windows has no other user's
// rights to lend.
void RemoveOwnFile(host::Handle directory, const char* name, const host::FileIdentity* identity,
                   const host::FileIdentity* page) noexcept {
  host::EntryStatus status;
  if (host::StatusAt(directory, name, host::Links::kNotFollowed, status).failed()) return;
  if (status.kind != host::EntryKind::kFile || status.links != 1 || status.readOnly) return;
  if ((identity && status.identity != *identity) || (page && status.identity == *page)) return;
  host::RemoveEntry(directory, name);
}

}  // namespace host
