#pragma once

// The host side of opening a channel: the open itself with its error
// numbers, and where an append starts writing.

#include "support/files/channel.h"
#include "support/files/file_names.h"

namespace files {

// A handle open for reading on an existing file; with `refuseLink` a
// symbolic link is access denied.
int OpenForInput(const ResolvedName& name, bool refuseLink);

// A handle open for reading and writing, never through a link: the program
// appends only to files of its own. A missing file is created, empty, and
// kept open; a file that is denied is tried once more with write access
// alone, which never makes the open succeed.
int OpenForAppend(const ResolvedName& name);

// Positions a disk file's append channel where writing starts: at the first
// byte 1Ah among the file's last 128 bytes, else at the end. Nothing after
// that position is cut off. Throws DosError.
void SeekWritingPosition(const Channel& channel);

}  // namespace files
