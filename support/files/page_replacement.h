#pragma once

// Replacing the page at the end of a run, so that the page is never missing
// and never half written.

#include <string_view>

#include "support/files/channels.h"

namespace files {

// Every check DeleteFile makes (the name rules, 53 when nothing matches, 55
// for a file open on a channel, 75 for a read-only file); removes nothing.
void CheckDeletable(const Channels& channels, std::string_view name);

// RenameFile's checks and error numbers, but an existing `newName` is
// replaced in one step: `oldName` first takes its permission bits and,
// where the process may, its owner and group; a symbolic link stays a link
// and its target is replaced; the existing file keeps its host spelling;
// the directory is put on stable storage after the rename. On failure
// nothing is removed: both files stay under their names.
void ReplaceByRename(Channels& channels, std::string_view oldName, std::string_view newName);

}  // namespace files
