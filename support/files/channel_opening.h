#pragma once

// The host side of opening a channel: the open itself with its error
// numbers, and where an append starts writing.

#include <optional>

#include "support/dos/host_files.h"
#include "support/files/channel.h"
#include "support/files/file_names.h"

namespace files {

// What an input channel may be opened on.
enum class Source {
  kAnyFile,      // a file or a device, through links
  kRegularFile,  // a regular file, through links; a device is access denied like a directory
  kNoLink,       // a file or a device whose name is no symbolic link
};

// Runs `call`; a name that it may not follow (dos::NotFollowed: the way
// leaves the run's own ground) is raised as 70, its reason telling where
// and whose.
[[noreturn]] void RaiseNotFollowed(const dos::NotFollowed& refused);
template <typename Call>
auto OnOwnGround(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const dos::NotFollowed& refused) {
    RaiseNotFollowed(refused);
  }
}

// A file open for reading, existing, of the kind `source` allows.
dos::OpenFile OpenForInput(const ResolvedName& name, Source source);

// A file open for reading and writing, never through a link: the program
// appends only to files of its own. A missing file is created, empty, and
// kept open; a file that is denied is tried once more with write access
// alone, which never makes the open succeed.
dos::OpenFile OpenForAppend(const ResolvedName& name);

// A file open for reading and writing, made for it: where nothing stands,
// never through a link, with no other name. Nothing when a regular file has
// the name (it is never opened); a name taken by anything else is access
// denied, as opening it for appending would be.
std::optional<dos::OpenFile> CreateForAppend(const ResolvedName& name);

// Positions a disk file's append channel, its file `size` bytes long, where
// writing starts: at the first byte 1Ah among the file's last 128 bytes,
// else at the end. Nothing after that position is cut off. Throws
// host::DosError.
void SeekWritingPosition(const Channel& channel, std::uint64_t size);

}  // namespace files
