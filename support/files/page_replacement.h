#pragma once

// Replacing the page at the end of a run, so that the page is never missing
// and never half written.

#include <string_view>

#include "support/files/channels.h"

namespace files {

// Gives the file `oldName` the name `newName`, with a rename's checks and
// error numbers (the name rules, 55 for a file open on a channel, 76 and 53
// for what is not there), but an existing `newName` is replaced in one step: `oldName` first takes
// its permission bits and, where the process may, its owner and group; a symbolic link stays a link
// and its target is replaced; the existing file keeps its host spelling;
// the directory is asked to go on stable storage after the rename. A
// failure raises its number before the rename and removes nothing: both
// files stay under their names; once the rename is made, the page is
// replaced and nothing more is reported.
void ReplaceByRename(const Channels& channels, std::string_view oldName, std::string_view newName);

}  // namespace files
