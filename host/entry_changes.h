#pragma once

// Removing and renaming entries, the names relative to held directories (or
// to the working directory, kWorkingDirectory). A failure answers the host's
// error.

#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

// Removes the file (never a directory) that `path` names under `base`; a
// link is removed, not what it leads to.
HostError RemoveEntry(Handle base, const char* path);

// Gives the entry `from` of one directory the name `to` in another, in one
// step; an entry already called `to` is replaced. On Windows, an entry that
// another process holds open is replaced where the host allows it (a
// rename with POSIX semantics, which readers that share deletion go on
// reading through); where it does not, a sharing violation.
HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to);

}  // namespace host
