#pragma once

// The host side of opening a channel: the open itself with its error
// numbers, and where an append starts writing.

#include <optional>

#include "support/files/channel.h"
#include "support/files/file_names.h"

namespace files {

// What an input channel may be opened on.
enum class Source {
  kAnyFile,      // a file or a device, through links
  kRegularFile,  // a regular file, through links; a device is access denied like a directory
  kNoLink,       // a file or a device whose name is no symbolic link
};

// A handle open for reading on an existing file that `source` allows.
int OpenForInput(const ResolvedName& name, Source source);

// A handle open for reading and writing, never through a link: the program
// appends only to files of its own. A missing file is created, empty, and
// kept open; a file that is denied is tried once more with write access
// alone, which never makes the open succeed.
int OpenForAppend(const ResolvedName& name);

// A handle open for reading and writing on a file made for it: where nothing
// stands, never through a link, with no other name. Nothing when a regular
// file has the name (it is never opened); a name taken by anything else is
// access denied, as opening it for appending would be.
std::optional<int> CreateForAppend(const ResolvedName& name);

// Positions a disk file's append channel where writing starts: at the first
// byte 1Ah among the file's last 128 bytes, else at the end. Nothing after
// that position is cut off. Throws DosError.
void SeekWritingPosition(const Channel& channel);

}  // namespace files
