#pragma once

// Root never lends its rights to whoever may write its working directory.
// In a directory that another user owns, the whole run runs as that user:
// its uid, its primary group and its supplementary groups, and every command
// the run starts with it; whatever that user does to the directory then
// gains nothing that user does not already have. A directory of root's own
// that others may write is not run in at all. A root run in a directory only
// root may write is as it always was.

#include <string>

#include "host/entry_status.h"
#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

enum class RootRun {
  kUnchanged,       // not root, or root in a directory that only root may write
  kAsOwner,         // root in another user's directory: the process is that user now
  kOthersMayWrite,  // root's own directory, which others may write: the run must stop
  kOwnerNotTaken,   // another user's directory whose user could not be become: the run must stop
};

struct RootRights {
  RootRun run = RootRun::kUnchanged;
  // Root started the run: whatever the run is now, every name it follows
  // keeps to root's ground and its user's (host/path_walk.h).
  bool asRoot = false;
  unsigned owner = 0;  // the directory's owner
  // The user the run runs as from now on, where the host has user ids
  // (host::EntryStatus::owner); host::kUnknownOwner where it has none.
  unsigned user = host::kUnknownOwner;
  unsigned mode = 0;      // its permission bits
  bool byAcl = false;     // an access ACL lets others write it
  host::HostError error;  // the host's report of the change of user that failed

  // Why the run must stop, for a person: "writable by others (mode 0777)".
  std::string Reason() const;
};

// Judges the directory of `directory` (held open by the caller) and, for root
// in another user's directory, becomes that user for good: every handle the
// caller left open above the standard ones is closed first (but
// `directory`), and the change is checked to hold, so that the process
// cannot become root again. Meant for
// the start of the program, before any file of the run is opened.
RootRights TakeDirectoryOwnersRights(host::Handle directory);

}  // namespace host
